#pragma once

#include <string>
#include <vector>

namespace multiviewer
{

class CNdiFinder;

// The full names of the network sources a cell can show, in the finder's map order: every source
// except those that multiviews publish themselves (names holding the retransmit marker), narrowed
// to the names whose upper-case form contains upperFilter (all of them when it is empty). The map
// is read under the finder's shared lock, which is held only while the names are copied, so the
// discovery thread is never kept waiting for the caller's further work.
std::vector<std::string> CopyNetworkSourceNames(CNdiFinder& finder, const std::string& upperFilter);

}  // namespace multiviewer
