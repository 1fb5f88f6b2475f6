/*
 * Holds accepted sockets until each has sent a complete, valid hello message. The accept thread
 * calls AppendPollFds, polls, then passes the result to Collect with the index of the first
 * appended entry. Collect reads available bytes without blocking through ReadSome, hands greeted
 * sockets over, closes failed or expired ones, and keeps the rest in order. Collect matches
 * entries to waiting sockets by position, so the queue must not change between the two calls.
 */
#include "GreetingQueue.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>

#include "Socket.h"

namespace ndi_layer
{

GreetingQueue::~GreetingQueue()
{
    for (const auto& waiting : waiting_)
        CloseSocket(waiting.fd);
}

void GreetingQueue::Add(int fd)
{
    // Full: the oldest is closed to make room, so a 65th socket pushes out the first.
    if (waiting_.size() >= kMaxWaiting)
    {
        CloseSocket(waiting_.front().fd);
        waiting_.pop_front();
    }
    waiting_.push_back({fd, std::chrono::steady_clock::now(), {}, 0});
}

void GreetingQueue::AppendPollFds(std::vector<pollfd>& fds) const
{
    for (const auto& waiting : waiting_)
        fds.push_back({waiting.fd, POLLIN, 0});
}

GreetingQueue::Progress GreetingQueue::ReadSome(Waiting& waiting)
{
    // Only the greeting is read here: whatever follows it is the connection's.
    const ssize_t got = recv(waiting.fd, waiting.bytes + waiting.got, kGreetingBytes - waiting.got, MSG_DONTWAIT);
    // Readiness without bytes, or an interrupted call, just waits for the next poll.
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return Progress::Waiting;
    // Zero means the peer hung up; any other error fails the greeting too.
    if (got <= 0)
        return Progress::Failed;
    waiting.got += static_cast<size_t>(got);
    // The greeting may arrive in pieces; got accumulates across calls until it reaches
    // kGreetingBytes.
    if (waiting.got < kGreetingBytes)
        return Progress::Waiting;
    MessageHeader header;
    HelloBody hello;
    // Copied out because the byte buffer has no alignment for these structs.
    std::memcpy(&header, waiting.bytes, sizeof header);
    std::memcpy(&hello, waiting.bytes + sizeof header, sizeof hello);
    const bool sound = IsValidHeader(header) && header.type == static_cast<uint32_t>(MessageType::Hello) &&
                       CheckHello(hello, header.bodyBytes);
    return sound ? Progress::Greeted : Progress::Failed;
}

std::vector<GreetingQueue::Greeted> GreetingQueue::Collect(const std::vector<pollfd>& polled, size_t first)
{
    std::vector<Greeted> greeted;
    const auto expired = std::chrono::steady_clock::now() - kGreetingTimeout;
    std::deque<Waiting> still;
    for (size_t i = 0; i < waiting_.size(); ++i)
    {
        Waiting& waiting = waiting_[i];
        // Nonzero revents includes hang-ups and errors, which ReadSome then reports as Failed.
        const bool ready = first + i < polled.size() && polled[first + i].revents != 0;
        const Progress progress = ready ? ReadSome(waiting) : Progress::Waiting;
        if (progress == Progress::Greeted)
        {
            HelloBody hello;
            // Greeted is checked first, so a greeting completed after the timeout is still served.
            std::memcpy(&hello, waiting.bytes + sizeof(MessageHeader), sizeof hello);
            greeted.push_back({waiting.fd, static_cast<NDIlib_recv_bandwidth_e>(hello.bandwidth),
                               (hello.features & kFeatureSharedVideo) != 0,
                               (hello.features & kFeatureReleaseArea) != 0});
        }
        else if (progress == Progress::Failed || waiting.since < expired)
        {
            CloseSocket(waiting.fd);
        }
        else
        {
            still.push_back(waiting);
        }
    }
    // Entries kept stay oldest first, matching the order AppendPollFds will use next time.
    waiting_.swap(still);
    return greeted;
}

}  // namespace ndi_layer
