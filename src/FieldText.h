#pragma once

#include <string>
#include <string_view>

namespace Rml
{
class Element;
}

namespace multiviewer
{

// Stored texts (names, folders) in the dialogs' edit fields. A field takes at most its
// "maxlength" characters while a stored text, read from the settings file, may be longer; the
// field shows all it can of the text, and a field the user left as it was filled stands for the
// whole stored text, so that opening and closing a dialog never cuts what was stored.

// What the field shows of the stored text: all of it up to the field's "maxlength" characters
// (counted as the text input counts them: each byte that does not continue a UTF-8 sequence
// starts one), else its first that many characters. All of it when the field has no limit.
std::string FieldText(const Rml::Element& field, std::string_view stored);

// The text the field stands for: the stored text while the field holds FieldText of it, else
// the field's value.
std::string FieldValue(const Rml::Element& field, const std::string& stored);

}  // namespace multiviewer
