// Blocking Unix stream socket helpers. Writes never raise SIGPIPE; a peer that went away shows
// up as a failed call.
#pragma once

#include <cstddef>
#include <string>

namespace ndi_layer
{

// Listening socket bound at path (an existing file there is replaced); -1 on failure.
int ListenUnix(const std::string& path);
// Connected socket to the listener at path; -1 on failure.
int ConnectUnix(const std::string& path);
// Accepted connection, or -1.
int AcceptConnection(int listener);

bool WriteAll(int fd, const void* data, size_t size);
// Fills the whole buffer; false on end of stream or error.
bool ReadExact(int fd, void* data, size_t size);
// Reads and drops size bytes.
bool SkipExact(int fd, size_t size);

// Wakes every thread blocked on the socket; the descriptor stays open until closed.
void ShutdownSocket(int fd);
void CloseSocket(int fd);

}  // namespace ndi_layer
