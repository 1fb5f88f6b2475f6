#pragma once

namespace multiviewer
{

// The program's version, as the command line and the overview show it.
inline constexpr const char* kProgramVersion = "2.8";

}  // namespace multiviewer
