// Announcing sources in the registry folder: exclusive names, and entries that vanish with
// their sender.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "Environment.h"
#include "NdiTestSupport.h"
#include "Registry.h"
#include "Socket.h"
#include "TempFolder.h"

namespace ndi_layer
{
namespace
{

// Keeps the entries' order, so comparisons of the result also test the order ListLiveSources
// returns.
std::vector<std::string> Names(const std::vector<SourceEntry>& entries)
{
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.name);
    return names;
}

TEST(Registry, ANameIsHeldUntilItsRegistrationEnds)
{
    ndi_test::ScopedRegistry registry;
    const SourceEntry cam{"HOST (cam)", registry.Folder() + "/a.sock"};
    auto first = SourceRegistration::Claim(registry.Folder(), cam);
    ASSERT_TRUE(first);
    // While the first registration is held, the same name is refused even with a different
    // address.
    EXPECT_FALSE(SourceRegistration::Claim(registry.Folder(), {cam.name, "/elsewhere"}));
    const auto found = FindLiveSource(registry.Folder(), cam.name);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->address, cam.address);

    // Destroying the registration releases the name, so it is no longer listed and can be claimed
    // again.
    first.reset();
    EXPECT_TRUE(ListLiveSources(registry.Folder()).empty());
    EXPECT_TRUE(SourceRegistration::Claim(registry.Folder(), cam));
}

TEST(Registry, ListsLiveSourcesSortedWithAnyBytesInTheirNames)
{
    ndi_test::ScopedRegistry registry;
    // The names contain a slash, "..", UTF-8 bytes and '%', which must not turn into paths. The
    // expected list is in byte order.
    auto b = SourceRegistration::Claim(registry.Folder(), {"HOST (b/../x)", "/s1"});
    auto a = SourceRegistration::Claim(registry.Folder(), {"HOST (a \xC3\xA9%)", "/s2"});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Names(ListLiveSources(registry.Folder())),
              (std::vector<std::string>{"HOST (a \xC3\xA9%)", "HOST (b/../x)"}));
    // EntryFileName keeps '/' out of file names, so no name can reach outside the folder.
    EXPECT_EQ(EntryFileName("x/y").find('/'), std::string::npos);
}

TEST(Registry, AnEntryOfADeadSenderIsNeitherListedNorBlocking)
{
    ndi_test::ScopedRegistry registry;
    const SourceEntry cam{"HOST (crashed)", registry.Folder() + "/gone.sock"};
    // Forking lets a process really die while its registration is never destroyed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Claims the name and dies without cleaning up, as a crashed sender would.
        auto registration = SourceRegistration::Claim(registry.Folder(), cam);
        // SIGKILL skips destructors; _exit is reached only if raise returns.
        raise(SIGKILL);
        _exit(registration ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The file remains, so the checks below show that liveness is judged by more than whether the
    // file exists.
    ASSERT_EQ(access((registry.Folder() + "/" + EntryFileName(cam.name)).c_str(), F_OK), 0)
        << "the dead sender's file is still there";

    EXPECT_TRUE(ListLiveSources(registry.Folder()).empty());
    EXPECT_FALSE(FindLiveSource(registry.Folder(), cam.name));
    EXPECT_TRUE(SourceRegistration::Claim(registry.Folder(), cam)) << "the stale name is reusable";
}

TEST(Registry, AFilePlantedUnderAnotherSourcesNameIsIgnored)
{
    ndi_test::ScopedRegistry registry;
    auto real = SourceRegistration::Claim(registry.Folder(), {"HOST (real)", "/real.sock"});
    ASSERT_TRUE(real);
    // A copy of a live entry under a different file name would pose as a second source.
    const std::string planted = registry.Folder() + "/" + EntryFileName("HOST (fake)");
    // A hard link has the same content as the real entry, so the registry must check that a file's
    // name matches the name stored inside it.
    ASSERT_EQ(link((registry.Folder() + "/" + EntryFileName("HOST (real)")).c_str(), planted.c_str()), 0);
    EXPECT_EQ(Names(ListLiveSources(registry.Folder())), std::vector<std::string>{"HOST (real)"});
    EXPECT_FALSE(FindLiveSource(registry.Folder(), "HOST (fake)"));
}

std::vector<std::string> FolderFiles(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        files.push_back(item.path().filename().string());
    // Sorted so that comparisons do not depend on directory order.
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadFile(const std::string& path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    // A file that cannot be opened yields an empty string.
    for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(got));
    close(fd);
    return text;
}

// Leaves the entry as a killed sender would: its file, with no lock on it.
void PlantStaleEntry(const std::string& folder, const SourceEntry& entry)
{
    const std::string path = folder + "/" + EntryFileName(entry.name);
    std::string text;
    {
        // The registration writes the genuine entry text and removes its file when the scope ends;
        // the O_EXCL open below fails if that file was not removed.
        auto registration = SourceRegistration::Claim(folder, entry);
        ASSERT_TRUE(registration);
        text = ReadFile(path);
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
}

// Runs the code in a child that dies without cleaning up, as a crashed sender would.
void InCrashingChild(const std::function<void()>& code)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The child exits with 3 only if raise fails to kill it.
        code();
        raise(SIGKILL);
        _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(Registry, WhatIsNotAnEntryFileUnderAnEntryNameBlocksNobody)
{
    // A named pipe would block an open for ever; links, folders and sockets are not entries.
    const std::function<void(const std::string&, const std::string&)> plants[] = {
        [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
        [](const std::string& path, const std::string&) { ASSERT_EQ(mkdir(path.c_str(), 0700), 0); },
        [](const std::string& path, const std::string& live) { ASSERT_EQ(symlink(live.c_str(), path.c_str()), 0); },
        [](const std::string& path, const std::string&) {
            // Closing the listener leaves a socket file at the entry's path.
            const int listener = ListenUnix(path);
            ASSERT_GE(listener, 0);
            close(listener);
        },
    };
    for (size_t kind = 0; kind < std::size(plants); ++kind)
    {
        // A fresh registry for each kind, so planted objects do not accumulate across iterations.
        ndi_test::ScopedRegistry registry;
        auto real = SourceRegistration::Claim(registry.Folder(), {"HOST (real)", "/real.sock"});
        ASSERT_TRUE(real);
        const std::string plantedName = ndi_test::FullSourceName("planted");
        plants[kind](registry.Folder() + "/" + EntryFileName(plantedName),
                     registry.Folder() + "/" + EntryFileName("HOST (real)"));

        EXPECT_EQ(Names(ListLiveSources(registry.Folder())), std::vector<std::string>{"HOST (real)"}) << kind;
        EXPECT_FALSE(FindLiveSource(registry.Folder(), plantedName)) << kind;
        // The planted object occupies the entry file name, so claiming the name fails even though
        // the name is not listed.
        EXPECT_FALSE(SourceRegistration::Claim(registry.Folder(), {plantedName, "/p.sock"})) << kind;
        // The library's own calls go on too: a sender of that name falls back, a receiver of it
        // waits, and both can be destroyed.
        EXPECT_EQ(ndi_test::CreateSender("planted"), nullptr) << kind;
        NDIlib_recv_instance_t receiver = ndi_test::CreateReceiver(plantedName);
        ASSERT_TRUE(receiver);
        NDIlib_recv_destroy(receiver);
        // A different name is unaffected by the planted object.
        NDIlib_send_instance_t other = ndi_test::CreateSender("planted_1");
        EXPECT_TRUE(other) << kind;
        NDIlib_send_destroy(other);
    }
}

TEST(Registry, AStaleEntryIsReplacedWhileAReaderPollsIt)
{
    ndi_test::ScopedRegistry registry;
    const SourceEntry cam{"HOST (restarted)", registry.Folder() + "/gone.sock"};
    // A receiver waiting for the source looks its name up over and over.
    std::atomic<bool> stop{false};
    // Lookups race against the delete-and-recreate of the stale file in the loop below.
    std::thread reader([&] {
        while (!stop)
        {
            FindLiveSource(registry.Folder(), cam.name);
            ListLiveSources(registry.Folder());
        }
    });
    int refused = 0;
    for (int round = 0; round < 500; ++round)
    {
        PlantStaleEntry(registry.Folder(), cam);
        // The temporary registration is destroyed at the end of this statement, which releases the
        // name so the next round's PlantStaleEntry can claim it.
        refused += SourceRegistration::Claim(registry.Folder(), cam) ? 0 : 1;
    }
    stop = true;
    reader.join();
    EXPECT_EQ(refused, 0);
}

TEST(Registry, AStaleEntryNamingALiveSendersSocketLeavesThatSocket)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_send_instance_t live = ndi_test::CreateSender("live");
    ASSERT_TRUE(live);
    const std::string liveSocket = NDIlib_send_get_source_name(live)->p_url_address;
    // A crashed sender whose entry names the socket now in use by another sender, as when the
    // dead one's address was handed out again.
    PlantStaleEntry(registry.Folder(), {ndi_test::FullSourceName("crashed"), liveSocket});
    // The stale entry is not listed, even though the socket it names is alive.
    ASSERT_EQ(Names(ListLiveSources(registry.Folder())), std::vector<std::string>{ndi_test::FullSourceName("live")});

    NDIlib_send_instance_t successor = ndi_test::CreateSender("crashed");
    ASSERT_TRUE(successor) << "the stale name is taken over";
    struct stat info
    {};
    // Taking over the stale name must not remove the socket that entry names, because the live
    // sender owns it.
    EXPECT_EQ(lstat(liveSocket.c_str(), &info), 0) << "the live sender's socket stays";
    NDIlib_recv_instance_t receiver = ndi_test::CreateReceiver(ndi_test::FullSourceName("live"));
    // A connection count of one shows the live sender still accepts connections.
    EXPECT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(live, 100) == 1; }))
        << "and the live source is still served";
    NDIlib_recv_destroy(receiver);
    NDIlib_send_destroy(successor);
    NDIlib_send_destroy(live);
}

TEST(Registry, NamesOfAnyLengthAndContentAreStoredWhole)
{
    ndi_test::ScopedRegistry registry;
    // 27 Japanese characters: 81 bytes, 243 once escaped.
    std::string japanese;
    for (int i = 0; i < 27; ++i)
        japanese += "\xE6\x98\xA0";
    // The long names, including 5000 '%' characters, escape to more than 255 bytes, so
    // EntryFileName must shorten them and still keep the first two distinct.
    const std::vector<std::string> names = {
        "HOST (" + std::string(300, 'x') + ")",
        "HOST (" + std::string(300, 'x') + "y)",  // differs only past the escaped limit
        "HOST (" + japanese + ")",
        "HOST (two\nlines\n)",
        "HOST (\n)",
        "HOST (" + std::string(5000, '%') + ")",
    };
    std::vector<std::unique_ptr<SourceRegistration>> held;
    for (size_t i = 0; i < names.size(); ++i)
    {
        held.push_back(SourceRegistration::Claim(registry.Folder(), {names[i], "/s" + std::to_string(i)}));
        ASSERT_TRUE(held.back()) << i;
        // 255 bytes is the usual limit for a single file name.
        EXPECT_LE(EntryFileName(names[i]).size(), 255u) << i;
        const auto found = FindLiveSource(registry.Folder(), names[i]);
        ASSERT_TRUE(found) << i;
        EXPECT_EQ(found->name, names[i]);
        EXPECT_EQ(found->address, "/s" + std::to_string(i));
        // Each registration is still held, so claiming the name again is refused.
        EXPECT_FALSE(SourceRegistration::Claim(registry.Folder(), {names[i], "/other"})) << i;
    }
    // std::sort orders std::string by bytes, the order the registry is expected to list in.
    auto sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Names(ListLiveSources(registry.Folder())), sorted);

    // And through the library, from a sender to a receiver.
    NDIlib_send_instance_t sender = ndi_test::CreateSender(("multi\nview " + japanese).c_str());
    ASSERT_TRUE(sender);
    NDIlib_recv_instance_t receiver = ndi_test::CreateReceiver(ndi_test::FullSourceName("multi\nview " + japanese));
    EXPECT_TRUE(ndi_test::WaitUntil([&] { return NDIlib_send_get_no_connections(sender, 100) == 1; }));
    NDIlib_recv_destroy(receiver);
    NDIlib_send_destroy(sender);
}

TEST(Registry, DeadSendersLeaveNoFilesOnceFound)
{
    ndi_test::ScopedRegistry registry;
    // Forked before this process has threads of its own to copy.
    for (int i = 0; i < 20; ++i)
        InCrashingChild([i] { (void)ndi_test::CreateSender(("killed " + std::to_string(i)).c_str()); });
    // SIGKILL skipped every child's cleanup, so 20 children leave 2 files each.
    ASSERT_EQ(FolderFiles(registry.Folder()).size(), 40u) << "an entry and a socket each";
    NDIlib_send_instance_t live = ndi_test::CreateSender("survivor");
    ASSERT_TRUE(live);
    auto liveFiles = FolderFiles(registry.Folder());
    // Keeps only the survivor's entry and socket file names; the size check confirms both exist.
    std::erase_if(liveFiles, [&](const std::string& file) {
        return file != EntryFileName(ndi_test::FullSourceName("survivor")) &&
               file != std::filesystem::path(NDIlib_send_get_source_name(live)->p_url_address).filename().string();
    });
    ASSERT_EQ(liveFiles.size(), 2u);

    // Listing treats dead entries as gone, and the next line checks it also removed the dead
    // children's files.
    EXPECT_EQ(Names(ListLiveSources(registry.Folder())),
              std::vector<std::string>{ndi_test::FullSourceName("survivor")});
    EXPECT_EQ(FolderFiles(registry.Folder()), liveFiles);
    NDIlib_send_destroy(live);
    // Destroying the last sender removes its entry and its socket.
    EXPECT_EQ(FolderFiles(registry.Folder()), std::vector<std::string>{});
}

// A refused folder is named with why, and how to choose another, for the program to show.
TEST(Registry, OnlyAPrivateFolderOfThisUserIsUsed)
{
    CTempFolder base;
    const std::string privateFolder = base.Path() + "/private";
    ASSERT_EQ(mkdir(privateFolder.c_str(), 0700), 0);
    struct Case
    {
        const char* what;
        std::function<void(const std::string&)> make;
        std::string why;
    };
    const Case refused[] = {
        {"a link to a private folder",
         [&](const std::string& path) { ASSERT_EQ(symlink(privateFolder.c_str(), path.c_str()), 0); },
         "it is a symbolic link"},
        {"a folder of another user",
         [](const std::string& path) {
             ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
             // Changing ownership to another user id normally requires privilege, so this case
             // depends on the test's rights.
             ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
         },
         "it belongs to user id 65534, not to this user (user id " + std::to_string(geteuid()) + ")"},
        {"a folder its group may write to",
         [](const std::string& path) {
             ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
             // 0770 gives the group write permission.
             ASSERT_EQ(chmod(path.c_str(), 0770), 0);
         },
         "other users may write to it"},
        {"a folder others may write to",
         [](const std::string& path) {
             ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
             // 0733 gives other users write and search permission.
             ASSERT_EQ(chmod(path.c_str(), 0733), 0);
         },
         "other users may write to it"},
        {"a file",
         [](const std::string& path) { ASSERT_EQ(close(open(path.c_str(), O_CREAT | O_WRONLY, 0600)), 0); },
         "it is not a folder"},
        {"a folder that cannot be made",
         [](const std::string& path) { std::filesystem::remove(std::filesystem::path(path).parent_path()); },
         "it cannot be created (No such file or directory)"},
    };
    // Without NDI_LAYER_DIR, the folder is looked up under XDG_RUNTIME_DIR.
    unsetenv("NDI_LAYER_DIR");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = runtime ? runtime : "";
    int index = 0;
    for (const auto& c : refused)
    {
        // The folder under the user's runtime folder, where a finder looks without NDI_LAYER_DIR.
        const std::string runtimeFolder = base.Path() + "/runtime" + std::to_string(index++);
        ASSERT_EQ(mkdir(runtimeFolder.c_str(), 0700), 0);
        setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
        c.make(runtimeFolder + "/ndi-layer");
        // A refused folder makes RegistryFolder return "", and creating a sender or a finder then
        // fails.
        EXPECT_EQ(RegistryFolder(), "") << c.what;
        EXPECT_EQ(ndi_test::CreateSender("trusting"), nullptr) << c.what;
        EXPECT_EQ(NDIlib_find_create_v2(nullptr), nullptr) << c.what;
        const std::string problem = NDIlib_layer_registry_problem();
        EXPECT_NE(problem.find("the registry folder " + runtimeFolder + "/ndi-layer is refused: " + c.why),
                  std::string::npos)
            << c.what << ": " << problem;
        EXPECT_NE(problem.find("choose another with NDI_LAYER_DIR"), std::string::npos) << c.what << ": " << problem;
    }
    // Checks the symlink case: nothing was created in the private folder through the link.
    EXPECT_EQ(FolderFiles(privateFolder), std::vector<std::string>{}) << "nothing went through the link";

    // A missing folder is made private; one that is already private is used as it is.
    const std::string fresh = base.Path() + "/fresh";
    ASSERT_EQ(mkdir(fresh.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", fresh.c_str(), 1);
    // The missing folder is created with mode 0700, as the lstat below confirms.
    EXPECT_EQ(RegistryFolder(), fresh + "/ndi-layer");
    EXPECT_STREQ(NDIlib_layer_registry_problem(), "");
    struct stat info
    {};
    ASSERT_EQ(lstat((fresh + "/ndi-layer").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A second call finds the folder existing and private, and returns the same path.
    EXPECT_EQ(RegistryFolder(), fresh + "/ndi-layer");
    // Others may look in, as long as they cannot write.
    ASSERT_EQ(chmod((fresh + "/ndi-layer").c_str(), 0755), 0);
    EXPECT_EQ(RegistryFolder(), fresh + "/ndi-layer");
    // Restores the runtime folder setting saved above, or unsets it if there was none.
    if (runtime)
        setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace ndi_layer
