/*
 * Caps a name for display at kShownNameBytes bytes using Utf8Prefix, adding an ellipsis when cut.
 */
#include "ShownName.h"

#include "Utf8.h"

namespace multiviewer
{

std::string ShownName(std::string_view name)
{
    if (name.size() <= kShownNameBytes)
        return std::string(name);
    return std::string(Utf8Prefix(name, kShownNameBytes)) + "\u2026";
}

}  // namespace multiviewer
