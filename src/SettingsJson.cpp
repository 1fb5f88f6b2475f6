/*
 * Converts multiview settings records to and from JSON objects through nlohmann::json. The key
 * readers return nothing for an absent key and throw SettingsFormatError for a value of the wrong
 * type. from_json applies them field by field and falls back to defaults for absent keys.
 * ReadVevizeror builds the record from "Layout" before handing it to from_json. Reading also
 * accepts "id", "RenderDevice" and "NdiLowQuality", which to_json never writes.
 */
#include "SettingsJson.h"

#include "SourceNames.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace multiviewer
{
namespace
{

using Json = nlohmann::json;

const Json* Find(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// [[noreturn]] lets callers go on without a return after calling this. The key is quoted in the
// message, so Fail("Sources", "is not an array") gives "\"Sources\" is not an array".
[[noreturn]] void Fail(const char* key, const char* what)
{
    throw SettingsFormatError(std::string("\"") + key + "\" " + what);
}

// Unsigned is tested before integer because nlohmann reports unsigned values as integers too, and
// reading them as int64_t would wrap values above its maximum. Fractions are cut toward zero, so
// -2.7 gives -2.
int32_t ToInteger(const Json& value, const char* key)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    double number = 0;
    if (value.is_number_unsigned())
        number = static_cast<double>(value.get<uint64_t>());
    else if (value.is_number_integer())
        number = static_cast<double>(value.get<int64_t>());
    else if (value.is_number_float())
        number = std::trunc(value.get<double>());
    else
        Fail(key, "is not a number");
    // Written as a negated conjunction so that NaN, which fails every comparison, counts as out of
    // range. 3000000000 also fails here instead of wrapping.
    if (!(number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max()))
        Fail(key, "is out of range");
    return static_cast<int32_t>(number);
}

// The same six keys that ReadSource reads back.
Json ToJson(const SourceSettings& source)
{
    return Json{{"SourceName", source.SourceName},
                {"CustomSourceName", source.CustomSourceName},
                {"CustomAudioSourceName", source.CustomAudioSourceName},
                {"ShowAudioMeter", source.ShowAudioMeter},
                {"ShowSourceName", source.ShowSourceName},
                {"ShowTallyIndicator", source.ShowTallyIndicator}};
}

// An absent key throws "is missing"; a value that is present but not a boolean throws from
// ReadBoolean.
bool RequiredBoolean(const Json& object, const char* key)
{
    std::optional<bool> value = ReadBoolean(object, key);
    if (!value)
        Fail(key, "is missing");
    return *value;
}

// Only SourceName and the three Show flags are required; the two custom names default to empty.
SourceSettings ReadSource(const Json& object)
{
    if (!object.is_object())
        throw SettingsFormatError("a source is not an object");
    std::optional<std::string> name = ReadString(object, "SourceName");
    if (!name)
        Fail("SourceName", "is missing");
    // Older files name the 24-hour clock tile just "CLOCK".
    if (*name == "CLOCK")
        name = ClockSourceNames[1];
    return SourceSettings(*name, ReadString(object, "CustomSourceName").value_or(""),
                          ReadString(object, "CustomAudioSourceName").value_or(""),
                          RequiredBoolean(object, "ShowAudioMeter"), RequiredBoolean(object, "ShowSourceName"),
                          RequiredBoolean(object, "ShowTallyIndicator"));
}

}  // namespace

std::optional<int32_t> ReadInteger(const Json& object, const char* key)
{
    const Json* value = Find(object, key);
    return value ? std::optional<int32_t>(ToInteger(*value, key)) : std::nullopt;
}

std::optional<bool> ReadBoolean(const Json& object, const char* key)
{
    const Json* value = Find(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_boolean())
        Fail(key, "is not true or false");
    return value->get<bool>();
}

std::optional<std::string> ReadString(const Json& object, const char* key)
{
    const Json* value = Find(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        Fail(key, "is not a string");
    return value->get<std::string>();
}

// Sources are written in cell order, so reading the file back puts each source into the same cell.
void to_json(Json& json, const VevizerorSettings& record)
{
    Json sources = Json::array();
    for (const SourceSettings& source : record.Sources)
        sources.push_back(ToJson(source));
    json = Json{{"Layout", record.Layout},
                {"Name", record.Name},
                {"RecordingDirectory", record.RecordingDirectory},
                {"Sources", std::move(sources)},
                {"SynchronizedRecording", record.SynchronizedRecording},
                {"ShowAnalytics", record.ShowAnalytics},
                {"NdiOutput", record.NdiOutput},
                {"NdiMode", record.NdiMode},
                {"VevizerorResolution", record.VevizerorResolution},
                {"AudioSource", record.AudioSource}};
}

// Every field read here is overwritten, with its default when the key is absent, so earlier values
// do not survive. Layout is not read, and the number of cells is fixed before this runs. A throw
// partway through leaves the fields already assigned changed.
void from_json(const Json& json, VevizerorSettings& record)
{
    if (!json.is_object())
        throw SettingsFormatError("a multiview is not an object");
    record.id = ReadInteger(json, "id").value_or(-1);
    record.Name = ReadString(json, "Name").value_or("");
    record.RecordingDirectory = ReadString(json, "RecordingDirectory").value_or("");
    record.SynchronizedRecording = ReadBoolean(json, "SynchronizedRecording").value_or(false);
    record.ShowAnalytics = ReadBoolean(json, "ShowAnalytics").value_or(false);
    record.NdiOutput = ReadBoolean(json, "NdiOutput").value_or(false);
    record.NdiMode = ReadInteger(json, "NdiMode").value_or(1);
    // The older switch between low and full quality wins over the receive mode.
    if (std::optional<bool> lowQuality = ReadBoolean(json, "NdiLowQuality"))
        record.NdiMode = *lowQuality ? 1 : 0;
    record.VevizerorResolution = ReadInteger(json, "VevizerorResolution").value_or(13);
    record.RenderDevice = ReadInteger(json, "RenderDevice").value_or(0);

    if (const Json* sources = Find(json, "Sources"))
    {
        if (!sources->is_array())
            Fail("Sources", "is not an array");
        // With 4 cells and 6 source objects, only the first 4 are read. With 2 objects, cells 2
        // and 3 keep their current value.
        const size_t count = std::min(sources->size(), record.Sources.size());
        for (size_t k = 0; k < count; ++k)
            record.Sources[k] = ReadSource((*sources)[k]);
    }
    record.AudioSource = ReadString(json, "AudioSource").value_or("");
}

// The object check is repeated here so that a non-object fails with the same message before
// "Layout" is read for the constructor.
VevizerorSettings ReadVevizeror(const Json& json)
{
    if (!json.is_object())
        throw SettingsFormatError("a multiview is not an object");
    VevizerorSettings record(ReadInteger(json, "Layout").value_or(0));
    from_json(json, record);
    return record;
}

std::string ToCompactText(const Json& json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace multiviewer
