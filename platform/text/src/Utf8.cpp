#include "Utf8.h"

namespace multiviewer
{
namespace
{

constexpr char32_t kReplacement = 0xFFFD;

struct SequenceStart
{
    int length;               // bytes of the whole sequence; 0 for a byte that starts none
    unsigned char low, high;  // allowed range of the second byte
    char32_t bits;            // payload bits of the first byte
};

// The well-formed byte sequences of Unicode's table 3-7, by first byte.
SequenceStart Classify(unsigned char first)
{
    if (first < 0x80)
        return {1, 0, 0, first};
    if (first < 0xC2)
        return {0, 0, 0, 0};
    if (first < 0xE0)
        return {2, 0x80, 0xBF, first & 0x1Fu};
    if (first == 0xE0)
        return {3, 0xA0, 0xBF, 0};
    if (first == 0xED)
        return {3, 0x80, 0x9F, 0xD};
    if (first < 0xF0)
        return {3, 0x80, 0xBF, first & 0x0Fu};
    if (first == 0xF0)
        return {4, 0x90, 0xBF, 0};
    if (first < 0xF4)
        return {4, 0x80, 0xBF, first & 0x07u};
    if (first == 0xF4)
        return {4, 0x80, 0x8F, 4};
    return {0, 0, 0, 0};
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text)
{
    std::u32string codePoints;
    codePoints.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const SequenceStart start = Classify(static_cast<unsigned char>(text[i]));
        if (start.length == 0)
        {
            codePoints.push_back(kReplacement);
            ++i;
            continue;
        }
        char32_t value = start.bits;
        std::size_t used = 1;
        for (; used < static_cast<std::size_t>(start.length) && i + used < text.size(); ++used)
        {
            const auto byte = static_cast<unsigned char>(text[i + used]);
            const unsigned char low = used == 1 ? start.low : 0x80;
            const unsigned char high = used == 1 ? start.high : 0xBF;
            if (byte < low || byte > high)
                break;
            value = value << 6 | (byte & 0x3Fu);
        }
        // A sequence cut short yields one replacement for the bytes it used.
        codePoints.push_back(used == static_cast<std::size_t>(start.length) ? value : kReplacement);
        i += used;
    }
    return codePoints;
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t at)
{
    const SequenceStart start = Classify(static_cast<unsigned char>(text[at]));
    const auto length = static_cast<std::size_t>(start.length);
    if (length == 0 || text.size() - at < length)
        return 0;
    for (std::size_t used = 1; used < length; ++used)
    {
        const auto byte = static_cast<unsigned char>(text[at + used]);
        if (byte < (used == 1 ? start.low : 0x80) || byte > (used == 1 ? start.high : 0xBF))
            return 0;
    }
    return length;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    // Continuation bytes (10xxxxxx) never start a character; at most three of them go.
    for (int stepped = 0; end > 0 && stepped < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++stepped)
        --end;
    return text.substr(0, end);
}

}  // namespace multiviewer
