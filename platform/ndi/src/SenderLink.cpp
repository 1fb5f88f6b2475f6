#include "SenderLink.h"

#include "Socket.h"

namespace ndi_layer
{

uint64_t SenderLink::Attach(int fd)
{
    std::lock_guard lock(mutex_);
    fd_ = fd;
    return ++connection_;
}

void SenderLink::Detach()
{
    std::lock_guard lock(mutex_);
    fd_ = -1;
}

bool SenderLink::Write(uint64_t connection, const std::vector<uint8_t>& message)
{
    std::lock_guard lock(mutex_);
    return connection == connection_ && WriteLocked(message);
}

bool SenderLink::Write(const std::vector<uint8_t>& message)
{
    std::lock_guard lock(mutex_);
    return WriteLocked(message);
}

bool SenderLink::WriteLocked(const std::vector<uint8_t>& message)
{
    if (fd_ < 0)
        return false;
    if (WriteAllWithin(fd_, message.data(), message.size(), stallLimit_))
        return true;
    // Part of a message may have gone: the stream is out of step, so the connection ends and
    // the receiver connects afresh.
    ShutdownSocket(fd_);
    fd_ = -1;
    return false;
}

}  // namespace ndi_layer
