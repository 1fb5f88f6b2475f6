#include "Socket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ndi_layer
{

namespace
{

// An unconnected stream socket and the address of path; -1 when the path does not fit an
// address or no socket can be had.
int OpenUnixSocket(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.data(), path.size());
    return socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

using Clock = std::chrono::steady_clock;

// Waits for events on fd (if not -1) or for wakeFd to become readable, up to the deadline or
// the given slice, whichever comes first. False when woken or past the deadline.
bool WaitFor(int fd, short events, int wakeFd, Clock::time_point deadline, std::chrono::milliseconds slice)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return false;
    pollfd waiting[2] = {{wakeFd, POLLIN, 0}, {fd, events, 0}};
    const int timeout = static_cast<int>(std::min(left, slice).count());
    if (poll(waiting, 2, timeout) < 0 && errno != EINTR)
        return false;
    return waiting[0].revents == 0;
}

// One non-blocking send whose first byte carries the descriptor.
ssize_t SendWithDescriptor(int fd, const char* bytes, size_t size, int descriptor)
{
    iovec data{const_cast<char*>(bytes), size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    header->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(header), &descriptor, sizeof descriptor);
    return sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

int ListenUnix(const std::string& path)
{
    sockaddr_un address;
    const int fd = OpenUnixSocket(path, address);
    if (fd < 0)
        return -1;
    unlink(path.c_str());
    // The socket file takes its mode from the umask when bound; nobody can connect before the
    // listen, by which time it is the user's alone.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        close(fd);
        return -1;
    }
    if (chmod(path.c_str(), 0600) != 0 || listen(fd, 64) != 0)
    {
        unlink(path.c_str());
        close(fd);
        return -1;
    }
    return fd;
}

int ConnectUnix(const std::string& path, std::chrono::milliseconds timeout, int wakeFd)
{
    // A listener whose queue is full makes a Unix connect fail with EAGAIN rather than wait,
    // so it is tried again every few milliseconds.
    constexpr auto kFullQueueRetry = std::chrono::milliseconds(20);
    sockaddr_un address;
    const int fd = OpenUnixSocket(path, address);
    if (fd < 0)
        return -1;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
    {
        close(fd);
        return -1;
    }
    const auto deadline = Clock::now() + timeout;
    for (;;)
    {
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 || errno == EISCONN)
            break;
        if (errno == EAGAIN)
        {
            if (WaitFor(-1, 0, wakeFd, deadline, kFullQueueRetry))
                continue;
        }
        else if (errno == EINTR || errno == EINPROGRESS || errno == EALREADY)
        {
            // The connection goes on in the background; its outcome is the socket's error.
            if (WaitFor(fd, POLLOUT, wakeFd, deadline, timeout))
            {
                int error = 0;
                socklen_t length = sizeof error;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                {
                    pollfd done{fd, POLLOUT, 0};
                    if (poll(&done, 1, 0) == 1 && (done.revents & POLLOUT))
                        break;
                    continue;  // still in progress: wait on
                }
            }
        }
        close(fd);
        return -1;
    }
    if (fcntl(fd, F_SETFL, flags) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

bool HasListener(const std::string& path)
{
    sockaddr_un address;
    const int fd = OpenUnixSocket(path, address);
    if (fd < 0 || fcntl(fd, F_SETFL, O_NONBLOCK) != 0)
    {
        CloseSocket(fd);
        return true;
    }
    const bool refused = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
                         (errno == ECONNREFUSED || errno == ENOENT);
    close(fd);
    return !refused;
}

int AcceptConnection(int listener)
{
    for (;;)
    {
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

pid_t PeerProcessOfThisUser(int fd)
{
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer || peer.uid != geteuid())
        return -1;
    return peer.pid;
}

bool WriteAll(int fd, const void* data, size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t sent = send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

TryWriteResult TryWriteWhole(int fd, const void* data, size_t size)
{
    ssize_t sent;
    do
        sent = send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    while (sent < 0 && errno == EINTR);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return TryWriteResult::WouldBlock;
    return sent >= 0 && static_cast<size_t>(sent) == size ? TryWriteResult::Written : TryWriteResult::Failed;
}

bool WriteAllWithin(int fd, const void* data, size_t size, std::chrono::milliseconds stallLimit, int descriptor)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0)
    {
        const ssize_t sent = descriptor >= 0 ? SendWithDescriptor(fd, bytes, size, descriptor)
                                             : send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0)
            descriptor = -1;
        if (sent < 0)
        {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN || !WaitFor(fd, POLLOUT, -1, Clock::now() + stallLimit, stallLimit))
                return false;
            pollfd writable{fd, POLLOUT, 0};
            if (poll(&writable, 1, 0) != 1 || !(writable.revents & POLLOUT))
                return false;  // no room came within the limit, or the peer hung up
            continue;
        }
        bytes += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

bool ReadExact(int fd, void* data, size_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0)
    {
        const ssize_t got = read(fd, bytes, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool SkipExact(int fd, size_t size)
{
    char scratch[16384];
    while (size > 0)
    {
        const size_t part = size < sizeof scratch ? size : sizeof scratch;
        if (!ReadExact(fd, scratch, part))
            return false;
        size -= part;
    }
    return true;
}

bool WaitReadable(int fd)
{
    pollfd readable{fd, POLLIN, 0};
    for (;;)
    {
        if (poll(&readable, 1, -1) == 1)
            return true;  // data, end of stream or an error: the read that follows tells which
        if (errno != EINTR)
            return false;
    }
}

void ShutdownSocket(int fd)
{
    if (fd >= 0)
        shutdown(fd, SHUT_RDWR);
}

void CloseSocket(int fd)
{
    if (fd >= 0)
        close(fd);
}

}  // namespace ndi_layer
