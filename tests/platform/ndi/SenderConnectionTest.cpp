// One sender connection over a socket pair whose far end the test reads itself, so that the
// writer thread can be held on a picture the socket cannot take whole.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "SenderConnection.h"
#include "Socket.h"

namespace ndi_layer
{
namespace
{

class QuietOwner : public ConnectionOwner
{
public:
    void OnConnectionChanged() override {}
    void OnReceiverMetadata(std::string, int64_t) override {}
};

EncodedMessage Block(uint8_t value, size_t bytes)
{
    return std::make_shared<const std::vector<uint8_t>>(bytes, value);
}

// The bytes that came as runs of one value each: every block sent shows as one run.
using Runs = std::vector<std::pair<uint8_t, size_t>>;

// Reads until the bytes end with a whole run of `last` of `lastBytes`; stops early when the
// connection ends or stays silent for a minute, which only a broken connection does.
Runs ReadRunsUntil(int fd, uint8_t last, size_t lastBytes)
{
    Runs runs;
    std::vector<uint8_t> chunk(64 * 1024);
    while (runs.empty() || runs.back().first != last || runs.back().second < lastBytes)
    {
        pollfd readable{fd, POLLIN, 0};
        if (poll(&readable, 1, 60'000) != 1)
            break;
        const ssize_t got = read(fd, chunk.data(), chunk.size());
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i)
        {
            if (runs.empty() || runs.back().first != chunk[size_t(i)])
                runs.emplace_back(chunk[size_t(i)], 0);
            ++runs.back().second;
        }
    }
    return runs;
}

TEST(SenderConnection, PicturesOfferedWhileTheWriterIsBusyGoOutInOrderUpToTheBound)
{
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const int receiverEnd = ends[1];
    // A small socket buffer, so that the first picture cannot fit whatever the system's default.
    const int bufferBytes = 64 * 1024;
    ASSERT_EQ(setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes), 0);
    constexpr size_t kLarge = 1024 * 1024, kSmall = 16;
    constexpr uint8_t kMarker = 0xEE;
    // One more picture waits than the connection keeps.
    constexpr uint8_t kNewest = 1 + SenderConnection::kMaxQueuedPictures + 1;
    QuietOwner owner;
    Runs runs;
    {
        SenderConnection connection(ends[0], owner, NDIlib_recv_bandwidth_highest, false);
        connection.OfferVideo(Block(1, kLarge));
        // Once bytes arrive the writer thread has taken the first picture, and it cannot finish
        // it before this end reads: what is offered now waits.
        pollfd readable{receiverEnd, POLLIN, 0};
        ASSERT_EQ(poll(&readable, 1, 60'000), 1);
        for (uint8_t picture = 2; picture <= kNewest; ++picture)
            connection.OfferVideo(Block(picture, kSmall));
        connection.QueueMessage(Block(kMarker, kSmall));
        runs = ReadRunsUntil(receiverEnd, kMarker, kSmall);
    }
    CloseSocket(receiverEnd);

    // The oldest waiting picture made room for the newest; the rest went out, in order.
    Runs expected{{1, kLarge}};
    for (uint8_t picture = 3; picture <= kNewest; ++picture)
        expected.emplace_back(picture, kSmall);
    expected.emplace_back(kMarker, kSmall);
    EXPECT_EQ(runs, expected);
}

}  // namespace
}  // namespace ndi_layer
