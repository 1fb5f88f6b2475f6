/*
 * Maps a stored text to what a length-limited edit field shows, and maps an unedited field back to
 * the whole stored text.
 */
#include "FieldText.h"

#include <Rml/Element.h>

namespace multiviewer
{

std::string FieldText(const Rml::Element& field, std::string_view stored)
{
    // A missing or negative maxlength means no limit.
    const int maxLength = field.GetAttribute<int>("maxlength", -1);
    if (maxLength < 0)
        return std::string(stored);
    size_t characters = 0;
    for (size_t offset = 0; offset < stored.size(); ++offset)
    {
        // For maxlength 2 and the text "aéb", the third character starts at byte 3, so the first
        // three bytes, "aé", are kept.
        const bool continues = (static_cast<unsigned char>(stored[offset]) & 0xC0) == 0x80;
        if (!continues && characters++ == static_cast<size_t>(maxLength))
            return std::string(stored.substr(0, offset));
    }
    return std::string(stored);
}

std::string FieldValue(const Rml::Element& field, const std::string& stored)
{
    const std::string value = field.GetAttribute<Rml::String>("value", stored);
    // An untouched field, whose value still equals the shown prefix, maps back to the full stored
    // text.
    return value == FieldText(field, stored) ? stored : value;
}

}  // namespace multiviewer
