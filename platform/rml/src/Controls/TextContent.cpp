/*
 * UTF-8 helpers for the text controls: collecting an element's text, stepping and counting code
 * points by skipping continuation bytes (top bits 10), trimming text to one line, finding word
 * runs, and scrolling a one-line view to keep the caret visible. Every offset is a byte offset
 * into the string.
 */
#include "TextContent.h"

#include <algorithm>

#include "Rml/ElementText.h"

namespace Rml
{

String TextContent(const Element& element)
{
    // A text node yields its own text; any other element concatenates its descendants' text
    // depth-first.
    if (auto* text = dynamic_cast<const ElementText*>(&element))
        return text->GetText();
    String content;
    for (int i = 0; i < element.GetNumChildren(); ++i)
        content += TextContent(*element.GetChild(i));
    return content;
}

size_t PreviousCodePoint(const String& text, size_t offset)
{
    if (offset == 0)
        return 0;
    --offset;
    // Backs over continuation bytes. For example, in "aé" (bytes 61 C3 A9), `PreviousCodePoint(3)`
    // passes A9 and returns 1, the start of "é".
    while (offset > 0 && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
        --offset;
    return offset;
}

size_t NextCodePoint(const String& text, size_t offset)
{
    if (offset >= text.size())
        return text.size();
    ++offset;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
        ++offset;
    return offset;
}

namespace
{

bool ContinuesSequence(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

size_t CodePointCount(std::string_view text)
{
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !ContinuesSequence(c); }));
}

size_t CodePointPrefixBytes(std::string_view text, size_t count)
{
    for (size_t offset = 0; offset < text.size(); ++offset)
    {
        // Returns the byte offset where code point number `count` starts. For "aé b" with count 2,
        // that is byte 3.
        if (!ContinuesSequence(text[offset]) && count-- == 0)
            return offset;
    }
    return text.size();
}

String OneLineText(std::string_view text, size_t max_code_points)
{
    String line;
    for (char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes are dropped before counting, so they do not use up the limit.
        if (byte < 0x20 || byte == 0x7F)
            continue;
        // Only lead bytes count, so a multi-byte character is kept whole or not at all. Example:
        // "a\tbc" with a limit of 2 gives "ab".
        if (!ContinuesSequence(c) && max_code_points-- == 0)
            break;
        line += c;
    }
    return line;
}

namespace
{

enum class CharacterKind
{
    Blank,
    Word,
    Punctuation
};

CharacterKind KindAt(const String& text, size_t offset)
{
    const auto c = static_cast<unsigned char>(text[offset]);
    // Every byte from 0x80 counts as a word character, so all bytes of a multi-byte character
    // share one kind.
    if (c >= 0x80 || c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return CharacterKind::Word;
    return c == ' ' || c == '\t' ? CharacterKind::Blank : CharacterKind::Punctuation;
}

}  // namespace

std::pair<size_t, size_t> WordAround(const String& text, size_t offset)
{
    if (text.empty())
        return {0, 0};
    offset = std::min(offset, text.size());
    // At or past the end, the character before `offset` picks the kind. For "foo bar", offset 4
    // gives the run [4, 7) and offset 7 gives the same run.
    size_t inside = offset < text.size() ? offset : PreviousCodePoint(text, offset);
    const CharacterKind kind = KindAt(text, inside);
    size_t start = inside, end = NextCodePoint(text, inside);
    while (start > 0 && KindAt(text, PreviousCodePoint(text, start)) == kind)
        start = PreviousCodePoint(text, start);
    while (end < text.size() && KindAt(text, end) == kind)
        end = NextCodePoint(text, end);
    return {start, end};
}

float ScrollToShowCaret(float scroll, float caret_x, float text_width, float view_width)
{
    constexpr float caret_width = 1.0f;
    if (caret_x < scroll)
        scroll = caret_x;
    else if (caret_x + caret_width > scroll + view_width)
        scroll = caret_x + caret_width - view_width;
    // Example: view 100, text 300 and caret at 250 from scroll 0 give 251 − 100 = 151, which is
    // within the upper bound of 201.
    return std::clamp(scroll, 0.0f, std::max(0.0f, text_width + caret_width - view_width));
}

}  // namespace Rml
