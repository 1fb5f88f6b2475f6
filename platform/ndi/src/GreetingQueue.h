// Accepted sockets whose receivers have not greeted yet. They cost a descriptor each and no
// thread: the sender's accept thread reads their greetings as the bytes come. At most
// kMaxWaiting wait, the oldest giving way to a newcomer, and none for longer than
// kGreetingTimeout, so peers that connect and say nothing can neither pile up nor keep a
// receiver that greets at once from being served.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "NDIlib.h"
#include "Wire.h"

namespace ndi_layer
{

class GreetingQueue
{
public:
    static constexpr size_t kMaxWaiting = 64;
    static constexpr std::chrono::seconds kGreetingTimeout{5};

    struct Greeted
    {
        int fd;
        NDIlib_recv_bandwidth_e bandwidth;
        bool sharedVideo;  // the receiver takes pictures in shared memory
        bool releaseArea;  // and gives their buffers back in a release area
    };

    GreetingQueue() = default;
    ~GreetingQueue();  // closes the sockets still waiting
    GreetingQueue(const GreetingQueue&) = delete;
    GreetingQueue& operator=(const GreetingQueue&) = delete;

    // Takes over a freshly accepted socket.
    void Add(int fd);
    // Appends one entry per waiting socket, in the order that Collect expects.
    void AppendPollFds(std::vector<pollfd>& fds) const;
    // After a poll of the entries that AppendPollFds made, starting at polled[first]: reads
    // what came, closes the sockets that broke the protocol, hung up or waited too long, and
    // hands over those whose greeting is complete and sound.
    std::vector<Greeted> Collect(const std::vector<pollfd>& polled, size_t first);

private:
    static constexpr size_t kGreetingBytes = sizeof(MessageHeader) + sizeof(HelloBody);
    struct Waiting
    {
        int fd;
        std::chrono::steady_clock::time_point since;
        uint8_t bytes[kGreetingBytes];
        size_t got;
    };
    enum class Progress
    {
        Waiting,
        Greeted,
        Failed,
    };
    static Progress ReadSome(Waiting& waiting);

    std::deque<Waiting> waiting_;  // oldest first
};

}  // namespace ndi_layer
