// Peers and conditions that try to make the transport spend without bound or hang: silent
// connections, receivers that never read, senders that never read or stopped, and a process
// out of descriptors or threads. Each time the process goes on, a sound peer is still served,
// and descriptors and threads stay bounded.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <future>
#include <thread>

#include "GreetingQueue.h"
#include "NDIlib.h"
#include "FakeSenderEndpoint.h"
#include "NdiTestSupport.h"
#include "Receiver.h"
#include "Registry.h"
#include "Sender.h"
#include "SenderConnection.h"
#include "Socket.h"
#include "Wire.h"

namespace ndi_layer
{
namespace
{

using namespace std::chrono_literals;
using ndi_test::CreateReceiver;
using ndi_test::CreateSender;
using ndi_test::FullSourceName;

size_t CountEntries(const char* folder)
{
    size_t count = 0;
    if (DIR* dir = opendir(folder))
    {
        while (const dirent* item = readdir(dir))
            count += item->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}

size_t OpenDescriptors()
{
    return CountEntries("/proc/self/fd");
}

size_t Threads()
{
    return CountEntries("/proc/self/task");
}

void SendPicture(NDIlib_send_instance_t sender, int width, int height)
{
    std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 2, 0x80);
    NDIlib_video_frame_v2_t frame;
    frame.xres = width;
    frame.yres = height;
    frame.p_data = picture.data();
    NDIlib_send_send_video_v2(sender, &frame);
}

// Sends small pictures until the receiver captures one; false after the time-out.
bool IsServed(NDIlib_send_instance_t sender, NDIlib_recv_instance_t receiver, std::chrono::seconds timeout = 30s)
{
    return ndi_test::WaitUntil(
        [&] {
            SendPicture(sender, 64, 8);
            NDIlib_video_frame_v2_t frame;
            if (NDIlib_recv_capture_v3(receiver, &frame, nullptr, nullptr, 50) != NDIlib_frame_type_video)
                return false;
            NDIlib_recv_free_video_v2(receiver, &frame);
            return true;
        },
        timeout);
}

// A raw connection that greets the sender as a receiver would, then does what the test says.
int GreetedPeer(const std::string& address, NDIlib_recv_bandwidth_e bandwidth = NDIlib_recv_bandwidth_highest)
{
    const int fd = ConnectUnix(address);
    const auto hello = EncodeHello(bandwidth);
    if (fd >= 0 && !WriteAll(fd, hello->data(), hello->size()))
    {
        CloseSocket(fd);
        return -1;
    }
    return fd;
}

// True once the peer's end shows that the other side closed.
bool HungUp(int fd)
{
    pollfd waiting{fd, POLLIN | POLLRDHUP, 0};
    return poll(&waiting, 1, 0) == 1 && (waiting.revents & (POLLHUP | POLLRDHUP));
}

std::string AddressOf(NDIlib_send_instance_t sender)
{
    return NDIlib_send_get_source_name(sender)->p_url_address;
}

TEST(HostilePeer, SilentConnectionsCostNoThreadsAndKeepNoReceiverOut)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("besieged");
    ASSERT_TRUE(sender);
    const size_t threadsBefore = Threads();
    const size_t descriptorsBefore = OpenDescriptors();
    constexpr size_t kSilent = 1000;
    std::vector<int> silent;
    for (size_t i = 0; i < kSilent; ++i)
    {
        const int fd = ConnectUnix(AddressOf(sender), 20s);
        ASSERT_GE(fd, 0) << i;
        silent.push_back(fd);
    }
    // The sender keeps only the newest few waiting for a greeting: its own descriptors for them
    // are bounded, and none has a thread.
    ASSERT_TRUE(ndi_test::WaitUntil(
        [&] { return OpenDescriptors() <= descriptorsBefore + kSilent + GreetingQueue::kMaxWaiting; }));
    EXPECT_LE(Threads(), threadsBefore);
    // All but the newest few are hung up on.
    EXPECT_TRUE(ndi_test::WaitUntil([&] {
        return static_cast<size_t>(std::count_if(silent.begin(), silent.end(), HungUp)) >=
               kSilent - GreetingQueue::kMaxWaiting;
    }));

    NDIlib_recv_instance_t receiver = CreateReceiver(FullSourceName("besieged"));
    EXPECT_TRUE(IsServed(sender, receiver));
    NDIlib_recv_destroy(receiver);
    for (int fd : silent)
        CloseSocket(fd);
    NDIlib_send_destroy(sender);
}

TEST(HostilePeer, ReceiversThatNeverReadAreDroppedAndBounded)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("unread");
    ASSERT_TRUE(sender);
    const size_t threadsBefore = Threads();
    std::vector<int> peers;
    for (int i = 0; i < 100; ++i)
    {
        const int fd = GreetedPeer(AddressOf(sender));
        ASSERT_GE(fd, 0);
        peers.push_back(fd);
    }
    // As many as one process may have.
    ASSERT_TRUE(ndi_test::WaitUntil([&] {
        return NDIlib_send_get_no_connections(sender, 0) ==
               static_cast<int>(Sender::kMaxConnections - Sender::kKeptForNewProcesses);
    }));
    // Full pictures fill every connection's socket; none of the peers takes a byte.
    std::atomic<bool> stop{false};
    std::atomic<int> mostConnections{0};
    std::thread sending([&] {
        while (!stop)
        {
            SendPicture(sender, 1920, 1080);
            mostConnections = std::max(mostConnections.load(), NDIlib_send_get_no_connections(sender, 0));
        }
    });
    EXPECT_LE(Threads(), threadsBefore + 1 + 2 * Sender::kMaxConnections);
    // Each is dropped once it has taken nothing for the stall limit, and with it what it held.
    EXPECT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 0) == 0; }));
    EXPECT_TRUE(ndi_test::WaitUntil([&] { return Threads() <= threadsBefore + 1; }));
    stop = true;
    sending.join();
    EXPECT_LE(mostConnections.load(), static_cast<int>(Sender::kMaxConnections));
    // A dropped connection's socket closes as its last holder lets it go, a moment after the count.
    EXPECT_TRUE(ndi_test::WaitUntil([&] { return std::all_of(peers.begin(), peers.end(), HungUp); }));

    NDIlib_recv_instance_t receiver = CreateReceiver(FullSourceName("unread"));
    EXPECT_TRUE(IsServed(sender, receiver));
    NDIlib_recv_destroy(receiver);
    for (int fd : peers)
        CloseSocket(fd);
    NDIlib_send_destroy(sender);
}

TEST(HostilePeer, ProcessesThatTakeEveryConnectionTheyCanKeepNoOtherProgramOut)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("crowded");
    ASSERT_TRUE(sender);
    const std::string address = AddressOf(sender);
    // Peers that ask for metadata alone are sent no pictures, so none of them is ever dropped.
    constexpr int kTries = 100;
    std::vector<int> taken;
    for (int i = 0; i < kTries; ++i)
        taken.push_back(GreetedPeer(address, NDIlib_recv_bandwidth_metadata_only));
    ASSERT_TRUE(ndi_test::WaitUntil([&] {
        return std::count_if(taken.begin(), taken.end(), HungUp) ==
               kTries - static_cast<int>(Sender::kMaxConnections - Sender::kKeptForNewProcesses);
    }));
    // A second process that takes all it can: its connects and greetings are prepared before
    // the fork, as its child may make system calls only.
    std::vector<sockaddr_un> target(1);
    target[0].sun_family = AF_UNIX;
    std::strncpy(target[0].sun_path, address.c_str(), sizeof target[0].sun_path - 1);
    const auto hello = EncodeHello(NDIlib_recv_bandwidth_metadata_only);
    const pid_t second = fork();
    if (second == 0)
    {
        for (int i = 0; i < kTries; ++i)
        {
            const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            if (connect(fd, reinterpret_cast<const sockaddr*>(target.data()), sizeof target[0]) == 0)
                send(fd, hello->data(), hello->size(), MSG_NOSIGNAL);
        }
        pause();
        _exit(0);
    }
    // Another program still gets pictures.
    ndi_test::ToolProcess sink("ndi-sink", {"-s", FullSourceName("crowded"), "--frames", "5", "--timeout", "30"});
    EXPECT_TRUE(ndi_test::WaitUntil(
        [&] {
            SendPicture(sender, 64, 8);
            return !sink.Running();
        },
        60s));
    EXPECT_EQ(sink.Wait(20s), 0) << sink.Output();
    kill(second, SIGKILL);
    waitpid(second, nullptr, 0);
    for (int fd : taken)
        CloseSocket(fd);
    NDIlib_send_destroy(sender);
}

TEST(HostilePeer, ASenderThatStopsReadingHoldsUpNoWriter)
{
    ndi_test::ScopedRegistry registry;
    ndi_test::FakeSenderEndpoint sender(registry.Folder(), "deaf", "deaf.sock");
    ASSERT_TRUE(sender.Ready());
    NDIlib_recv_instance_t receiver = CreateReceiver(sender.FullName());
    const int deaf = sender.AcceptGreeted();
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_recv_get_no_connections(receiver) == 1; }));

    // Metadata fills the socket; tally is written meanwhile from another thread. Neither may
    // hang: once the sender has taken nothing for a while, it is disconnected.
    const std::string text(kMaxMetadataBytes, 'm');
    NDIlib_metadata_frame_t metadata;
    metadata.p_data = const_cast<char*>(text.c_str());
    auto metadataWriter = std::async(std::launch::async, [&] {
        while (NDIlib_recv_send_metadata(receiver, &metadata))
        {}
    });
    auto tallyWriter = std::async(std::launch::async, [&] {
        for (int i = 0; i < 50; ++i)
        {
            NDIlib_tally_t tally;
            tally.on_program = i % 2 == 0;
            NDIlib_recv_set_tally(receiver, &tally);
        }
    });
    EXPECT_EQ(metadataWriter.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(tallyWriter.wait_for(60s), std::future_status::ready);

    // The receiver comes back, greets, and what it sends next arrives.
    const int again = sender.AcceptGreeted();
    const std::string greeting = "<back/>";
    metadata.p_data = const_cast<char*>(greeting.c_str());
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_recv_send_metadata(receiver, &metadata); }));
    std::string arrived;
    for (MessageHeader header; arrived.empty() && ReadBody(again, header);)
    {
        if (header.type != static_cast<uint32_t>(MessageType::Metadata))
        {
            ASSERT_TRUE(SkipExact(again, header.bodyBytes));
            continue;
        }
        MetadataBody body;
        std::vector<char> text;
        ASSERT_TRUE(ReadBody(again, body) && ReadText(again, body.textBytes, text));
        arrived.assign(text.data(), body.textBytes);
    }
    EXPECT_EQ(arrived, greeting);
    NDIlib_recv_destroy(receiver);
    CloseSocket(again);
    CloseSocket(deaf);
}

TEST(HostilePeer, AReceiverOfAStoppedSourceWithAFullQueueCanBeDestroyed)
{
    ndi_test::ScopedRegistry registry;
    ndi_test::ToolProcess source("ndi-testsrc", {"-n", "frozen", "--width", "64", "--height", "36"});
    ASSERT_NE(source.WaitForLine("ready", 60s), "");
    const auto entry = FindLiveSource(registry.Folder(), FullSourceName("frozen"));
    ASSERT_TRUE(entry);
    source.Signal(SIGSTOP);
    // Fill the stopped process's listen queue, so that a connect to it cannot complete.
    std::vector<int> queued;
    for (int i = 0; i < 1000; ++i)
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, entry->address.c_str(), sizeof address.sun_path - 1);
        const bool full = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == EAGAIN;
        queued.push_back(fd);
        if (full)
            break;
    }
    ASSERT_LT(queued.size(), 1000u) << "the listen queue never filled";

    std::vector<NDIlib_recv_instance_t> receivers;
    for (int i = 0; i < 4; ++i)
        receivers.push_back(CreateReceiver(FullSourceName("frozen")));
    // Lets the receivers reach their connect; destroying them must end it whenever it happens.
    std::this_thread::sleep_for(300ms);
    auto destroying = std::async(std::launch::async, [&] {
        for (auto receiver : receivers)
            NDIlib_recv_destroy(receiver);
    });
    EXPECT_EQ(destroying.wait_for(60s), std::future_status::ready);

    for (int fd : queued)
        CloseSocket(fd);
    source.Signal(SIGCONT);
    NDIlib_recv_instance_t receiver = CreateReceiver(FullSourceName("frozen"));
    EXPECT_TRUE(ndi_test::WaitUntil([&] {
        NDIlib_video_frame_v2_t frame;
        if (NDIlib_recv_capture_v3(receiver, &frame, nullptr, nullptr, 100) != NDIlib_frame_type_video)
            return false;
        NDIlib_recv_free_video_v2(receiver, &frame);
        return true;
    })) << "the source, running again, serves a new receiver";
    NDIlib_recv_destroy(receiver);
}

// The death tests below change limits of the whole process, so they run in a child of their
// own, which reports what went wrong by its exit code.
class HostilePeerDeathTest : public testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

int ProcessCpuMilliseconds()
{
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return static_cast<int>(used.tv_sec * 1000 + used.tv_nsec / 1'000'000);
}

// Runs out of descriptors while connections wait to be accepted; 0 when the sender rests and
// then serves again.
int OutOfDescriptors()
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t sender = CreateSender("starved");
    if (!sender)
        return 10;
    // The other process says when its connections are made, so that the second measured is one
    // in which they wait, however late a busy machine runs it. The pipe is made before the
    // limit and kept open until the end, so that no descriptor comes free meanwhile.
    int connected[2];
    if (pipe(connected) != 0)
        return 15;
    // Connections from another process wait in the listen queue while this one has no
    // descriptor left to accept them with: the limit is the lowest free descriptor number.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    const int lowestFree = dup(0);
    close(lowestFree);
    const rlimit lowered{static_cast<rlim_t>(lowestFree), limit.rlim_max};
    if (setrlimit(RLIMIT_NOFILE, &lowered) != 0)
        return 11;
    const std::string address = AddressOf(sender);
    const pid_t peers = fork();
    if (peers == 0)
    {
        rlimit roomy{limit.rlim_cur, limit.rlim_max};
        setrlimit(RLIMIT_NOFILE, &roomy);
        for (int i = 0; i < 20; ++i)
            ConnectUnix(address);
        const char made = 1;
        if (write(connected[1], &made, 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    pollfd made{connected[0], POLLIN, 0};
    char byte = 0;
    const bool waiting = poll(&made, 1, 60'000) == 1 && read(connected[0], &byte, 1) == 1;
    // Without a rest between tries, the accept thread would spin on the readable listener.
    const int cpuBefore = ProcessCpuMilliseconds();
    std::this_thread::sleep_for(1s);
    const int cpuUsed = ProcessCpuMilliseconds() - cpuBefore;
    kill(peers, SIGKILL);
    close(connected[0]);
    close(connected[1]);
    if (!waiting)
        return 16;
    if (cpuUsed > 250)
        return 12;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 13;
    NDIlib_recv_instance_t receiver = CreateReceiver(FullSourceName("starved"));
    const bool served = IsServed(sender, receiver);
    NDIlib_recv_destroy(receiver);
    NDIlib_send_destroy(sender);
    return served ? 0 : 14;
}

TEST_F(HostilePeerDeathTest, OutOfDescriptorsTheSenderRestsAndRecovers)
{
    EXPECT_EXIT(std::_Exit(OutOfDescriptors()), testing::ExitedWithCode(0), "");
}

// Makes every thread start fail, as an exhausted system would; 0 when every creation fails
// cleanly, the sender drops the receivers it cannot serve, and all works again after.
int OutOfThreads()
{
    constexpr uid_t kNobody = 65534;
    ndi_test::ScopedRegistry registry;
    // The limit on threads binds only a user without privileges; the registry is that user's.
    if (chown(registry.Folder().c_str(), kNobody, kNobody) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
        return 20;
    NDIlib_send_instance_t sender = CreateSender("threadless");
    if (!sender)
        return 21;
    rlimit limit{};
    getrlimit(RLIMIT_NPROC, &limit);
    const rlimit none{1, limit.rlim_max};
    if (setrlimit(RLIMIT_NPROC, &none) != 0)
        return 22;
    NDIlib_send_instance_t another = CreateSender("another");
    NDIlib_recv_instance_t failed = CreateReceiver(FullSourceName("threadless"));
    const int peer = GreetedPeer(AddressOf(sender));
    const bool dropped = peer >= 0 && ndi_test::WaitUntil([&] { return HungUp(peer); });
    const int connections = NDIlib_send_get_no_connections(sender, 0);
    if (setrlimit(RLIMIT_NPROC, &limit) != 0)
        return 23;
    if (another || failed)
        return 24;
    if (!dropped || connections != 0)
        return 25;
    CloseSocket(peer);
    NDIlib_recv_instance_t receiver = CreateReceiver(FullSourceName("threadless"));
    const bool served = receiver && IsServed(sender, receiver);
    NDIlib_recv_destroy(receiver);
    NDIlib_send_destroy(sender);
    return served ? 0 : 26;
}

TEST_F(HostilePeerDeathTest, WithoutThreadsCreationFailsAndTheSenderGoesOn)
{
    EXPECT_EXIT(std::_Exit(OutOfThreads()), testing::ExitedWithCode(0), "");
}

TEST(HostilePeer, ASenderWithoutItsWakeUpPipeIsNotCreatedAndLeavesNothing)
{
    ndi_test::ScopedRegistry registry;
    const size_t descriptorsBefore = OpenDescriptors();
    setenv("NDI_LAYER_FAIL", "pipe", 1);
    EXPECT_EQ(CreateSender("pipeless"), nullptr);
    unsetenv("NDI_LAYER_FAIL");
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
    EXPECT_EQ(CountEntries(registry.Folder().c_str()), 0u);
    NDIlib_send_instance_t sender = CreateSender("pipeless");
    EXPECT_TRUE(sender) << "the name is free";
    NDIlib_send_destroy(sender);
}

}  // namespace
}  // namespace ndi_layer
