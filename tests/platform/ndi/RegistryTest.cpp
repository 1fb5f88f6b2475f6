// Announcing sources in the registry folder: exclusive names, and entries that vanish with
// their sender.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "NdiTestSupport.h"
#include "Registry.h"

namespace ndi_layer
{
namespace
{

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
    EXPECT_FALSE(SourceRegistration::Claim(registry.Folder(), {cam.name, "/elsewhere"}));
    const auto found = FindLiveSource(registry.Folder(), cam.name);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->address, cam.address);

    first.reset();
    EXPECT_TRUE(ListLiveSources(registry.Folder()).empty());
    EXPECT_TRUE(SourceRegistration::Claim(registry.Folder(), cam));
}

TEST(Registry, ListsLiveSourcesSortedWithAnyBytesInTheirNames)
{
    ndi_test::ScopedRegistry registry;
    auto b = SourceRegistration::Claim(registry.Folder(), {"HOST (b/../x)", "/s1"});
    auto a = SourceRegistration::Claim(registry.Folder(), {"HOST (a \xC3\xA9%)", "/s2"});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Names(ListLiveSources(registry.Folder())),
              (std::vector<std::string>{"HOST (a \xC3\xA9%)", "HOST (b/../x)"}));
    EXPECT_EQ(EntryFileName("x/y").find('/'), std::string::npos);
}

TEST(Registry, AnEntryOfADeadSenderIsNeitherListedNorBlocking)
{
    ndi_test::ScopedRegistry registry;
    const SourceEntry cam{"HOST (crashed)", registry.Folder() + "/gone.sock"};
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // Claims the name and dies without cleaning up, as a crashed sender would.
        auto registration = SourceRegistration::Claim(registry.Folder(), cam);
        raise(SIGKILL);
        _exit(registration ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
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
    ASSERT_EQ(link((registry.Folder() + "/" + EntryFileName("HOST (real)")).c_str(), planted.c_str()), 0);
    EXPECT_EQ(Names(ListLiveSources(registry.Folder())), std::vector<std::string>{"HOST (real)"});
    EXPECT_FALSE(FindLiveSource(registry.Folder(), "HOST (fake)"));
}

}  // namespace
}  // namespace ndi_layer
