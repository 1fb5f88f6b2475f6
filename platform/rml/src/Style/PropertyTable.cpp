/*
 * Keeps one row per property id, holding its name, two flags and the style text of its initial
 * value, and converts between names and ids by row position.
 */
#include <array>

#include "PropertyId.h"

namespace Rml
{
namespace
{

using Id = PropertyId;

// Row i must describe the PropertyId whose value is i, because GetPropertyInfo indexes by the id
// and FindProperty turns the row index back into an id. Inserting or reordering a row without
// changing the enum to match shifts every property after it. The array length is property_count,
// so more rows than that will not compile. The last field is the initial value written as style
// text; cursor and font-family have an empty one.
constexpr std::array<PropertyInfo, property_count> infos = {{
    {"display", false, true, "inline"},
    {"position", false, true, "static"},
    {"left", false, true, "auto"},
    {"top", false, true, "auto"},
    {"right", false, true, "auto"},
    {"bottom", false, true, "auto"},
    {"width", false, true, "auto"},
    {"height", false, true, "auto"},
    {"min-width", false, true, "0px"},
    {"max-width", false, true, "none"},
    {"min-height", false, true, "0px"},
    {"max-height", false, true, "none"},
    {"margin-top", false, true, "0px"},
    {"margin-right", false, true, "0px"},
    {"margin-bottom", false, true, "0px"},
    {"margin-left", false, true, "0px"},
    {"padding-top", false, true, "0px"},
    {"padding-right", false, true, "0px"},
    {"padding-bottom", false, true, "0px"},
    {"padding-left", false, true, "0px"},
    {"border-top-width", false, true, "0px"},
    {"border-right-width", false, true, "0px"},
    {"border-bottom-width", false, true, "0px"},
    {"border-left-width", false, true, "0px"},
    {"border-top-color", false, false, "black"},
    {"border-right-color", false, false, "black"},
    {"border-bottom-color", false, false, "black"},
    {"border-left-color", false, false, "black"},
    {"box-sizing", false, true, "content-box"},
    {"background-color", false, false, "transparent"},
    {"color", true, false, "white"},
    {"opacity", false, false, "1"},
    {"visibility", true, false, "visible"},
    {"font-size", true, true, "12px"},
    {"line-height", true, true, "1.2"},
    {"text-align", true, true, "left"},
    {"white-space", true, true, "normal"},
    {"text-transform", true, true, "none"},
    {"text-overflow", false, true, "clip"},
    {"vertical-align", false, true, "baseline"},
    {"z-index", false, false, "auto"},
    {"overflow-x", false, true, "visible"},
    {"overflow-y", false, true, "visible"},
    {"flex-direction", false, true, "row"},
    {"flex-wrap", false, true, "nowrap"},
    {"justify-content", false, true, "flex-start"},
    {"align-items", false, true, "stretch"},
    {"align-self", false, true, "auto"},
    {"align-content", false, true, "stretch"},
    {"flex-grow", false, true, "0"},
    {"flex-shrink", false, true, "1"},
    {"flex-basis", false, true, "auto"},
    {"row-gap", false, true, "0px"},
    {"column-gap", false, true, "0px"},
    {"transform", false, false, "none"},
    {"transform-origin-x", false, false, "50%"},
    {"transform-origin-y", false, false, "50%"},
    {"cursor", true, false, ""},
    {"drag", false, false, "none"},
    {"transition", false, false, "none"},
    {"animation", false, false, "none"},
    {"border-top-left-radius", false, false, "0px"},
    {"border-top-right-radius", false, false, "0px"},
    {"border-bottom-right-radius", false, false, "0px"},
    {"border-bottom-left-radius", false, false, "0px"},
    {"box-shadow", false, false, "none"},
    {"decorator", false, false, "none"},
    {"image-color", false, false, "white"},
    {"font-family", true, true, ""},
    {"font-weight", true, true, "normal"},
    {"font-style", true, true, "normal"},
}};

}  // namespace

const PropertyInfo& GetPropertyInfo(PropertyId id)
{
    // There is no range check, so id must be below property_count.
    return infos[static_cast<size_t>(id)];
}

bool FindProperty(std::string_view name, PropertyId& id)
{
    // This is a linear scan with an exact, case-sensitive comparison. For example, "top" is row 3,
    // so id becomes the PropertyId with value 3. When nothing matches, id is left as it was and
    // the result is false.
    for (size_t i = 0; i < infos.size(); ++i)
        if (name == infos[i].name)
        {
            id = static_cast<PropertyId>(i);
            return true;
        }
    return false;
}

}  // namespace Rml
