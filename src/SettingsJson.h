#pragma once

#include "VevizerorSettings.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace multiviewer
{

// A value of the wrong JSON type, out of range, or a required key that is missing.
class SettingsFormatError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Readers of one key of a JSON object: nothing when the key is absent, SettingsFormatError when
// its value has the wrong type. An integer accepts any number (a fraction is cut toward zero)
// and true or false as 1 or 0; a boolean only true or false; a string only a string.
std::optional<int32_t> ReadInteger(const nlohmann::json& object, const char* key);
std::optional<bool> ReadBoolean(const nlohmann::json& object, const char* key);
std::optional<std::string> ReadString(const nlohmann::json& object, const char* key);

// The multiview object of a record: its stored fields only.
void to_json(nlohmann::json& json, const VevizerorSettings& record);

// Fills a record already built for the object's layout from a multiview object; cells without
// a source object stay empty, source objects beyond the cells are ignored. Throws
// SettingsFormatError when the object is not an object or a value does not fit its key.
void from_json(const nlohmann::json& json, VevizerorSettings& record);

// A record built for the object's "Layout" (0 when absent) and filled by from_json.
VevizerorSettings ReadVevizeror(const nlohmann::json& json);

// Compact text: no blanks, no line breaks, keys in byte order. Bytes that are not valid UTF-8
// (names come from the network) are written as U+FFFD instead of failing.
std::string ToCompactText(const nlohmann::json& json);

}  // namespace multiviewer
