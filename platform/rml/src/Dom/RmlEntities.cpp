/*
 * Converts between raw text and RML's entity-escaped form. DecodeEntities scans for "&" and
 * resolves the five named XML entities, nbsp, and decimal or hex numeric references, writing code
 * points through AppendUtf8. Anything else is copied through and flagged. AppendEscaped and
 * EscapeRml go the other way and escape the five markup characters.
 */
#include "RmlEntities.h"

#include "Rml/Core.h"

namespace Rml
{
namespace
{

// Accepts 1 to 8 digits after the optional x, so the accumulator stays within 0xFFFFFFFF and never
// wraps. It rejects 0, surrogates and values past U+10FFFF. Example: "x41" selects base 16, then
// digits 4 and 1 give 0x41.
bool ParseNumericReference(std::string_view body, uint32_t& code_point)
{
    // body is what stands between "&#" and ";".
    int base = 10;
    if (!body.empty() && (body[0] == 'x' || body[0] == 'X'))
    {
        base = 16;
        body.remove_prefix(1);
    }
    if (body.empty() || body.size() > 8)
        return false;
    uint32_t value = 0;
    for (char c : body)
    {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    code_point = value;
    return true;
}

}  // namespace

// Example: U+00A0 is below 0x800, so it takes two bytes: 0xC0|(0xA0>>6) = 0xC2 and
// 0x80|(0xA0&0x3F) = 0xA0.
void AppendUtf8(String& out, uint32_t cp)
{
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800)
    {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        // Surrogate code points have no UTF-8 form, so nothing is written for them.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            return;
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    else if (cp <= 0x10FFFF)
    {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// malformed is only ever set to true and never cleared. The caller must initialise it, and one
// flag can collect the results of several calls.
String DecodeEntities(std::string_view text, bool& malformed)
{
    String out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        size_t amp = text.find('&', i);
        if (amp == std::string_view::npos)
        {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        // Entity names are short; a ";" further away means this "&" starts none.
        size_t semicolon = text.find(';', amp + 1);
        // The body excludes the "&" and the ";". If the ";" lies more than 12 characters past the
        // "&", the body is empty and falls to the unknown branch. Example: in "&#x1F600;" the ";"
        // is 8 past the "&", so the body is "#x1F600", which decodes to four UTF-8 bytes.
        std::string_view body = semicolon == std::string_view::npos || semicolon - amp > 12
                                    ? std::string_view()
                                    : text.substr(amp + 1, semicolon - amp - 1);
        uint32_t code_point = 0;
        bool known = true;
        if (body == "lt")
            out += '<';
        else if (body == "gt")
            out += '>';
        else if (body == "amp")
            out += '&';
        else if (body == "quot")
            out += '"';
        else if (body == "apos")
            out += '\'';
        else if (body == "nbsp")
            AppendUtf8(out, 0xA0);
        else if (!body.empty() && body[0] == '#' && ParseNumericReference(body.substr(1), code_point))
            AppendUtf8(out, code_point);
        else
            known = false;
        // An unknown reference writes only the "&" and resumes right after it, so the rest of the
        // would-be name is copied as plain text on the next pass. A "&" with no ";" after it is
        // flagged the same way.
        if (known)
            i = semicolon + 1;
        else
        {
            malformed = true;
            out += '&';
            i = amp + 1;
        }
    }
    return out;
}

void AppendEscaped(String& out, std::string_view text)
{
    for (char c : text)
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            // The apostrophe is written as a numeric reference, and DecodeEntities turns "&#39;"
            // back into "'" through its numeric branch.
            out += "&#39;";
            break;
        default:
            out += c;
        }
}

String EscapeRml(const String& text)
{
    String out;
    // Reserves the input length, which is the least the output can take, since escaping only
    // lengthens text.
    out.reserve(text.size());
    AppendEscaped(out, text);
    return out;
}

}  // namespace Rml
