/*
 * Reads a receiver's socket with recvmsg, so that descriptors passed as SCM_RIGHTS are collected
 * along with the bytes. Read loops until the buffer is full and queues every received descriptor
 * in arrival order. TakeDescriptor hands them out oldest first, and the destructor closes those
 * never taken.
 */
#include "InboundStream.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace ndi_layer
{

InboundStream::~InboundStream()
{
    for (int descriptor : descriptors_)
        close(descriptor);
}

bool InboundStream::Read(void* data, size_t size)
{
    char* bytes = static_cast<char*>(data);
    while (size > 0)
    {
        iovec part{bytes, size};
        // Room for four descriptors per message; more set MSG_CTRUNC and make Read fail.
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 4)];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        // MSG_CMSG_CLOEXEC marks received descriptors close-on-exec from the start.
        const ssize_t got = recvmsg(fd_, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
        {
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS)
                continue;
            const size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i)
            {
                int descriptor;
                // memcpy because CMSG_DATA gives no int alignment.
                std::memcpy(&descriptor, CMSG_DATA(header) + i * sizeof(int), sizeof descriptor);
                descriptors_.push_back(descriptor);
            }
        }
        // Descriptors are queued before this check, so on failure they are still closed by the
        // destructor; a third held descriptor fails the read.
        if ((message.msg_flags & MSG_CTRUNC) || descriptors_.size() > kMaxHeldDescriptors)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool InboundStream::ReadText(size_t bytes, std::vector<char>& text)
{
    // The vector is bytes + 1 long and zero-filled, so after reading 5 bytes element 5 is still
    // the terminator.
    text.assign(bytes + 1, '\0');
    return Read(text.data(), bytes);
}

int InboundStream::TakeDescriptor()
{
    if (descriptors_.empty())
        return -1;
    const int descriptor = descriptors_.front();
    descriptors_.pop_front();
    return descriptor;
}

}  // namespace ndi_layer
