#include "Socket.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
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

}  // namespace

int ListenUnix(const std::string& path)
{
    sockaddr_un address;
    const int fd = OpenUnixSocket(path, address);
    if (fd < 0)
        return -1;
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 64) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

int ConnectUnix(const std::string& path)
{
    sockaddr_un address;
    const int fd = OpenUnixSocket(path, address);
    if (fd < 0)
        return -1;
    while (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    {
        if (errno == EINTR)
            continue;
        close(fd);
        return -1;
    }
    return fd;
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
