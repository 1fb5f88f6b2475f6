// One sender connection over a socket pair whose far end the test reads itself, so that the
// writer thread can be held on a picture the socket cannot take whole.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "NdiTestSupport.h"
#include "SenderConnection.h"
#include "Socket.h"
#include "VideoPool.h"
#include "Wire.h"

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

// A connection whose far end this test reads, with a socket buffer too small for kLarge bytes
// whatever the system's default.
class HeldWriter : public ::testing::Test
{
protected:
    static constexpr size_t kLarge = 1024 * 1024, kSmall = 16;
    static constexpr uint8_t kLargeValue = 1, kMarker = 0xEE;

    HeldWriter()
    {
        int ends[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        const int bufferBytes = 64 * 1024;
        EXPECT_EQ(setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes), 0);
        senderEnd = ends[0];
        receiverEnd = ends[1];
    }
    ~HeldWriter() override { CloseSocket(receiverEnd); }

    // Offers a picture the socket cannot take whole and waits until bytes of it arrive: the
    // writer thread has then taken it and cannot finish it before this end reads, so whatever
    // is offered next waits.
    void HoldTheWriter(SenderConnection& connection)
    {
        connection.OfferVideo(Block(kLargeValue, kLarge));
        pollfd readable{receiverEnd, POLLIN, 0};
        ASSERT_EQ(poll(&readable, 1, 60'000), 1);
    }

    QuietOwner owner;
    int senderEnd = -1;  // the connection's
    int receiverEnd = -1;
};

TEST_F(HeldWriter, PicturesOfferedMeanwhileGoOutInOrderUpToTheBound)
{
    // One more picture waits than the connection keeps.
    constexpr uint8_t kNewest = 1 + SenderConnection::kMaxQueuedPictures + 1;
    Runs runs;
    {
        SenderConnection connection(senderEnd, owner, NDIlib_recv_bandwidth_highest, false, false);
        HoldTheWriter(connection);
        for (uint8_t picture = 2; picture <= kNewest; ++picture)
            connection.OfferVideo(Block(picture, kSmall));
        connection.QueueMessage(Block(kMarker, kSmall));
        runs = ReadRunsUntil(receiverEnd, kMarker, kSmall);
    }

    // The oldest waiting picture made room for the newest; the rest went out, in order.
    Runs expected{{kLargeValue, kLarge}};
    for (uint8_t picture = 3; picture <= kNewest; ++picture)
        expected.emplace_back(picture, kSmall);
    expected.emplace_back(kMarker, kSmall);
    EXPECT_EQ(runs, expected);
}

TEST_F(HeldWriter, SharedPicturesWaitingAndHeldStayWithinTheBufferBound)
{
    const auto pool = VideoPool::Create(1, 64);
    ASSERT_TRUE(pool);
    constexpr uint32_t kGivenNothingBack = SenderConnection::kMaxHeldBuffers - 2;
    SenderConnection connection(senderEnd, owner, NDIlib_recv_bandwidth_highest, true, false);
    // Pictures this end reads and never gives back.
    for (uint32_t index = 0; index < kGivenNothingBack; ++index)
    {
        const auto value = static_cast<uint8_t>(0xA0 + index);
        connection.OfferSharedVideo(Block(value, kSmall), pool, index, index);
        const Runs runs = ReadRunsUntil(receiverEnd, value, kSmall);
        ASSERT_FALSE(runs.empty());
        ASSERT_EQ(runs.back(), std::make_pair(value, kSmall));
    }
    HoldTheWriter(connection);
    for (uint32_t index = kGivenNothingBack; index < kGivenNothingBack + 4; ++index)
        connection.OfferSharedVideo(Block(static_cast<uint8_t>(0xB0 + index), kSmall), pool, index, index);
    EXPECT_EQ(connection.HeldBuffers(), SenderConnection::kMaxHeldBuffers) << "the newest two wait";

    const uint8_t newest = 0xB0 + kGivenNothingBack + 3;
    EXPECT_EQ(ReadRunsUntil(receiverEnd, newest, kSmall),
              (Runs{{kLargeValue, kLarge}, {newest - 1, kSmall}, {newest, kSmall}}));
    // Holding all it may, the receiver is sent nothing more: of the pictures offered meanwhile
    // only the newest waits, and it goes once a buffer comes back.
    const uint32_t next = kGivenNothingBack + 4;
    connection.OfferSharedVideo(Block(0xCC, kSmall), pool, next, next);
    connection.OfferSharedVideo(Block(0xCD, kSmall), pool, next + 1, next + 1);
    EXPECT_EQ(connection.HeldBuffers(), SenderConnection::kMaxHeldBuffers + 1);
    const auto release = EncodeRelease(pool->Id(), 0);
    ASSERT_TRUE(WriteAll(receiverEnd, release->data(), release->size()));
    EXPECT_EQ(ReadRunsUntil(receiverEnd, 0xCD, kSmall), (Runs{{0xCD, kSmall}}));
    EXPECT_FALSE(connection.IsClosed());
}

}  // namespace
}  // namespace ndi_layer
