#include "TextContent.h"

#include "Rml/ElementText.h"

namespace Rml
{

String TextContent(const Element& element)
{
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

}  // namespace Rml
