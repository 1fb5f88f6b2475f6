#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace multiviewer
{

// Names come from users and files and can be of any length, while a view shows at most a line of
// one. The views lay out only a bounded start of a name, so that a huge stored name costs what a
// long one does; the stored value itself is never cut.
inline constexpr std::size_t kShownNameBytes = 256;

// The name as a view shows it: whole when it has at most kShownNameBytes bytes, else its start of
// at most that many bytes, cut at a character boundary and followed by "…".
std::string ShownName(std::string_view name);

}  // namespace multiviewer
