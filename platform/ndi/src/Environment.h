// Process environment of the transport: where sources are announced, this machine's name, the
// switches that make creation calls fail for tests, and the clock of timecodes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ndi_layer
{

// The registry folder (NDI_LAYER_DIR, else $XDG_RUNTIME_DIR/ndi-layer, else
// /run/user/<uid>/ndi-layer when the system made that folder for this user, else
// /tmp/ndi-layer-<uid>), created when missing and kept private to the user (mode 0700). Empty
// when unusable, including when it is not a real folder of this user that only this user may
// write to: whoever could write there could fake sources, remove entries or take over sockets.
// A refused folder is named on standard error, with why and how to choose another.
std::string RegistryFolder();

// Why RegistryFolder refused the folder at its last call, naming the folder and how to choose
// another; empty when that call found it usable.
std::string RegistryProblem();

// True when NDI_LAYER_FAIL names this operation (a comma-separated list).
bool FailureRequested(std::string_view operation);

// Writes the problem to standard error the first time it is reported in this process.
void ReportProblemOnce(const std::string& problem);

// The host name in upper case, as it prefixes every source name.
std::string HostName();

// Now, in 100 ns ticks since 1970.
int64_t NowTicks();

}  // namespace ndi_layer
