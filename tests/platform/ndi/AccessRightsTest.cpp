// Who may reach a source: the registry folder and the sockets in it are the user's alone
// whatever the umask, and either end hangs up on a peer of another user, should the files have
// been opened up by hand. Other users are played by a child process that runs as nobody.
#include <gtest/gtest.h>

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "NDIlib.h"
#include "NdiTestSupport.h"
#include "Socket.h"
#include "TempFolder.h"
#include "Wire.h"

namespace ndi_layer
{
namespace
{

using namespace std::chrono_literals;
using ndi_test::FullSourceName;

constexpr uid_t kNobody = 65534;
constexpr int kPollMs = 20000;

// What the other user's end saw, as its exit code.
enum Outcome : int
{
    kHungUpOn = 0,            // the connection ended before a byte came
    kGotBytes = 1,            // it was greeted or served
    kRefusedByTheFolder = 2,  // it could not even reach the socket
    kNothingHappened = 3,
};

sockaddr_un UnixAddress(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Whether a connected socket ends before or after a byte comes.
int FirstByteOrEnd(int fd)
{
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, kPollMs) != 1)
        return kNothingHappened;
    char byte;
    return read(fd, &byte, 1) > 0 ? kGotBytes : kHungUpOn;
}

// Runs play in a child process as nobody and returns its exit code (-1 when it did not end);
// meanwhile runs in this process until then. play makes system calls only: the child of a
// process with threads may do no more.
int AsAnotherUser(const std::function<int()>& play, const std::function<void()>& meanwhile)
{
    const pid_t child = fork();
    if (child == 0)
    {
        if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(100);
        _exit(play());
    }
    int status = 0;
    const bool ended = ndi_test::WaitUntil(
        [&] {
            meanwhile();
            return waitpid(child, &status, WNOHANG) == child;
        },
        60s);
    if (!ended)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Umask
{
public:
    explicit Umask(mode_t mask) : before_(umask(mask)) {}
    ~Umask() { umask(before_); }

private:
    const mode_t before_;
};

mode_t ModeOf(const std::string& path)
{
    struct stat info
    {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

void SendPicture(NDIlib_send_instance_t sender)
{
    std::vector<uint8_t> picture(64 * 8 * 2, 0x80);
    NDIlib_video_frame_v2_t frame;
    frame.xres = 64;
    frame.yres = 8;
    frame.p_data = picture.data();
    NDIlib_send_send_video_v2(sender, &frame);
}

TEST(AccessRights, ASenderServesItsOwnUserAloneWhateverTheUmask)
{
    const Umask openToAll(0);
    ndi_test::ScopedRegistry registry;
    ASSERT_EQ(chmod(registry.Folder().c_str(), 0755), 0) << "as a folder made earlier may be";
    NDIlib_send_instance_t sender = ndi_test::CreateSender("private");
    ASSERT_TRUE(sender);
    const std::string path = NDIlib_send_get_source_name(sender)->p_url_address;
    EXPECT_EQ(ModeOf(registry.Folder()), 0700u);
    EXPECT_EQ(ModeOf(path), 0600u);

    const sockaddr_un address = UnixAddress(path);
    const auto hello = EncodeHello(NDIlib_recv_bandwidth_highest);
    const auto connectAndGreet = [&] {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            return errno == EACCES ? kRefusedByTheFolder : 10;
        send(fd, hello->data(), hello->size(), MSG_NOSIGNAL);
        return FirstByteOrEnd(fd);
    };
    const auto sendPictures = [&] { SendPicture(sender); };
    EXPECT_EQ(AsAnotherUser(connectAndGreet, sendPictures), kRefusedByTheFolder);
    // Opened up by hand, the files let the other user connect; the sender hangs up on it.
    ASSERT_EQ(chmod(registry.Folder().c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    EXPECT_EQ(AsAnotherUser(connectAndGreet, sendPictures), kHungUpOn);

    NDIlib_recv_instance_t receiver = ndi_test::CreateReceiver(FullSourceName("private"));
    EXPECT_TRUE(ndi_test::WaitUntil([&] {
        SendPicture(sender);
        NDIlib_video_frame_v2_t frame;
        if (NDIlib_recv_capture_v3(receiver, &frame, nullptr, nullptr, 50) != NDIlib_frame_type_video)
            return false;
        NDIlib_recv_free_video_v2(receiver, &frame);
        return true;
    })) << "the sender's own user is served";
    NDIlib_recv_destroy(receiver);
    NDIlib_send_destroy(sender);
}

TEST(AccessRights, AReceiverGreetsNoSenderOfAnotherUser)
{
    CTempFolder folder;
    ASSERT_EQ(chown(folder.Path().c_str(), kNobody, kNobody), 0);
    const std::string path = folder.File("other.sock");
    const sockaddr_un address = UnixAddress(path);
    const auto listenForAGreeting = [&] {
        const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener, 4) != 0)
            return 10;
        pollfd waiting{listener, POLLIN, 0};
        if (poll(&waiting, 1, kPollMs) != 1)
            return static_cast<int>(kNothingHappened);
        return FirstByteOrEnd(accept(listener, nullptr, nullptr));
    };
    NDIlib_recv_instance_t receiver = nullptr;
    const auto connectReceiver = [&] {
        if (!receiver)
        {
            NDIlib_recv_create_v3_t settings;
            settings.source_to_connect_to.p_url_address = path.c_str();
            receiver = NDIlib_recv_create_v4(&settings);
        }
    };
    EXPECT_EQ(AsAnotherUser(listenForAGreeting, connectReceiver), kHungUpOn);
    NDIlib_recv_destroy(receiver);
}

}  // namespace
}  // namespace ndi_layer
