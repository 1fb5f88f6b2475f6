/*
 * Escapes text for the log one character at a time. EscapeNextForLog writes one character's escape
 * into a fixed-size piece without allocating, and EscapeForLog appends pieces and steps by the
 * bytes each one consumed.
 */
#include "LogEscape.h"

#include <cstring>

#include "Utf8.h"

namespace multiviewer
{
namespace
{

void Append(LogEscapePiece& piece, std::string_view bytes)
{
    // At most two four-byte hex escapes are written, which fits kCapacity.
    std::memcpy(piece.text + piece.size, bytes.data(), bytes.size());
    piece.size += bytes.size();
}

void AppendHexEscape(LogEscapePiece& piece, unsigned char byte)
{
    static constexpr char kHex[] = "0123456789abcdef";
    // For example, byte 0x1B becomes "\x1b".
    const char escape[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    Append(piece, {escape, sizeof escape});
}

// A two-byte sequence of U+0080 to U+009F: terminals read some of them as the start of a control
// sequence.
bool IsC1Control(std::string_view sequence)
{
    return sequence.size() == 2 && static_cast<unsigned char>(sequence[0]) == 0xC2 &&
           static_cast<unsigned char>(sequence[1]) <= 0x9F;
}

}  // namespace

LogEscapePiece EscapeNextForLog(std::string_view text, std::size_t at)
{
    const auto byte = static_cast<unsigned char>(text[at]);
    const std::size_t length = Utf8SequenceLength(text, at);
    // A byte that starts no valid sequence consumes only itself, so escaping picks up again at the
    // very next byte.
    const std::string_view sequence = text.substr(at, length == 0 ? 1 : length);
    LogEscapePiece piece;
    piece.consumed = sequence.size();
    if (byte == '\\')
        Append(piece, "\\\\");
    else if (byte == '\n')
        Append(piece, "\\n");
    else if (byte == '\r')
        Append(piece, "\\r");
    else if (byte == '\t')
        Append(piece, "\\t");
    else if (byte < 0x20 || byte == 0x7F || length == 0 || IsC1Control(sequence))
    {
        for (const char part : sequence)
            AppendHexEscape(piece, static_cast<unsigned char>(part));
    }
    else
        Append(piece, sequence);
    return piece;
}

std::string EscapeForLog(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();)
    {
        const LogEscapePiece piece = EscapeNextForLog(text, at);
        out.append(piece.text, piece.size);
        at += piece.consumed;
    }
    return out;
}

}  // namespace multiviewer
