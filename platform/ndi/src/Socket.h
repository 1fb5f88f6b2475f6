// Unix stream socket helpers. Reads block; connects and the writes that must never hang take a
// time limit. Writes never raise SIGPIPE; a peer that went away shows up as a failed call.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <sys/types.h>

namespace ndi_layer
{

// Listening socket bound at path (an existing file there is replaced), which only this user
// may connect to whatever the umask; -1 on failure.
int ListenUnix(const std::string& path);
// Connected socket to the listener at path; -1 on failure. Waits for a listener whose queue
// is full (a stopped process), for an interrupted connect to complete, and no longer than
// timeout; gives up at once when wakeFd (if not -1) becomes readable.
int ConnectUnix(const std::string& path, std::chrono::milliseconds timeout = std::chrono::seconds(2), int wakeFd = -1);
// True unless the socket file at path is known to have no listener (a dead process's socket).
bool HasListener(const std::string& path);
// Accepted connection, or -1.
int AcceptConnection(int listener);
// The process at the other end of a connected socket when it runs as this process's user;
// -1 for a peer of another user (or when its credentials cannot be had).
pid_t PeerProcessOfThisUser(int fd);

bool WriteAll(int fd, const void* data, size_t size);
// Writes everything, failing when the peer takes no byte for stallLimit: a peer that stops
// reading can neither hold the writer nor the locks it holds. A descriptor other than -1 goes
// along with the first byte.
bool WriteAllWithin(int fd, const void* data, size_t size, std::chrono::milliseconds stallLimit, int descriptor = -1);
enum class TryWriteResult
{
    Written,     // every byte went
    WouldBlock,  // no byte went: the socket has no room now
    Failed,      // an error, or only part went and the stream is out of step
};
// One write that never waits. A stream socket takes a small message whole or not at all.
TryWriteResult TryWriteWhole(int fd, const void* data, size_t size);
// Fills the whole buffer; false on end of stream or error.
bool ReadExact(int fd, void* data, size_t size);
// Reads and drops size bytes.
bool SkipExact(int fd, size_t size);
// Waits until the socket has something to read, its peer is gone or it was shut down; false on
// an error. A thread blocked in a read of a Unix stream socket also wakes, to no purpose, each
// time the peer takes in bytes that were written to it; one that waits here does not.
bool WaitReadable(int fd);

// Wakes every thread blocked on the socket; the descriptor stays open until closed.
void ShutdownSocket(int fd);
void CloseSocket(int fd);

}  // namespace ndi_layer
