#pragma once

#include <string>

namespace process
{

// Where Process looks for a program it is given by name, for messages that say why one could
// not be started: "at <path>" for a name that holds a slash, else the folders searched, those of
// PATH or, while PATH is not set, the system's default path.
std::string DescribeProgramLookup(const std::string& program);

}  // namespace process
