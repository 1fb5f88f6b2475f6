// Finding sources across processes, exclusive names, vanishing senders and the failure switches.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <future>

#include "NDIlib.h"
#include "NdiTestSupport.h"

namespace
{

using namespace std::chrono_literals;
using ndi_test::CreateSender;
using ndi_test::FullSourceName;
using ndi_test::ToolProcess;

// Copies the finder's current list into strings; a count of 0 gives an empty vector.
std::vector<std::string> CurrentNames(NDIlib_find_instance_t finder)
{
    uint32_t count = 0;
    const NDIlib_source_t* sources = NDIlib_find_get_current_sources(finder, &count);
    std::vector<std::string> names;
    for (uint32_t i = 0; i < count; ++i)
        names.push_back(sources[i].p_ndi_name);
    return names;
}

// Linear search over a fresh copy of the current names.
bool Lists(NDIlib_find_instance_t finder, const std::string& name)
{
    const auto names = CurrentNames(finder);
    return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(Discovery, ProcessesSeeEachOtherAndAKilledSenderDisappears)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_find_create_t settings;
    NDIlib_find_instance_t finder = NDIlib_find_create_v2(&settings);
    ASSERT_TRUE(finder);
    // A fresh registry starts with nothing listed.
    EXPECT_TRUE(CurrentNames(finder).empty());

    // The clock starts before the tool process is launched, so the printed time includes its
    // start-up.
    const auto started = std::chrono::steady_clock::now();
    ToolProcess source("ndi-testsrc", {"-n", "remote", "--width", "64", "--height", "8"});
    const std::string remote = FullSourceName("remote");
    // Each attempt waits up to 100 ms for a change before checking, so the loop polls within
    // WaitUntil's deadline.
    ASSERT_TRUE(ndi_test::WaitUntil([&] {
        NDIlib_find_wait_for_sources(finder, 100);
        return Lists(finder, remote);
    }));
    // Process start-up included; the sanitizer build is slow, so this is reported, not asserted.
    std::printf(
        "remote source seen after %lld ms\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()));

    // The other direction: a sink process lists this process's sender.
    NDIlib_send_instance_t local = CreateSender("local");
    ASSERT_TRUE(local);
    // The sink process is expected to find this process's sender and exit with 0; its output is
    // printed on failure.
    ToolProcess lister("ndi-sink", {"--list", "--expect", FullSourceName("local"), "--wait", "20"});
    EXPECT_EQ(lister.Wait(30s), 0) << lister.Output();

    // SIGKILL leaves the sender no chance to unregister, so the source has to vanish through
    // discovery alone.
    source.Signal(SIGKILL);
    EXPECT_TRUE(ndi_test::WaitUntil([&] {
        NDIlib_find_wait_for_sources(finder, 100);
        return !Lists(finder, remote);
    })) << "a killed sender's source must vanish";
    // Losing the remote source must not drop this process's own sender.
    EXPECT_TRUE(Lists(finder, FullSourceName("local")));
    NDIlib_send_destroy(local);
    NDIlib_find_destroy(finder);
}

TEST(Discovery, WaitReturnsAsSoonAsTheSourcesChange)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_find_instance_t finder = NDIlib_find_create_v2(nullptr);
    ASSERT_TRUE(finder);
    // With a zero time-out and no change since creation, the wait returns false at once.
    EXPECT_FALSE(NDIlib_find_wait_for_sources(finder, 0));
    // The wait runs on another thread, so the sender created on this thread is the change it
    // should end on.
    auto waiting = std::async(std::launch::async, [&] {
        const auto start = std::chrono::steady_clock::now();
        const bool changed = NDIlib_find_wait_for_sources(finder, 60000);
        return std::make_pair(changed, std::chrono::steady_clock::now() - start);
    });
    NDIlib_send_instance_t sender = CreateSender("appears");
    ASSERT_TRUE(sender);
    // get blocks until the waiting thread returns.
    const auto [changed, waited] = waiting.get();
    EXPECT_TRUE(changed);
    EXPECT_LT(waited, 60s) << "the wait must end with the change, not the time-out";
    EXPECT_EQ(CurrentNames(finder), std::vector<std::string>{FullSourceName("appears")});
    // The earlier wait took that change, so an immediate check reports none.
    EXPECT_FALSE(NDIlib_find_wait_for_sources(finder, 0)) << "nothing changed since";
    NDIlib_send_destroy(sender);
    // Destroying the sender is itself a change that ends the wait.
    EXPECT_TRUE(NDIlib_find_wait_for_sources(finder, 60000));
    EXPECT_TRUE(CurrentNames(finder).empty());
    NDIlib_find_destroy(finder);
}

TEST(Discovery, ATakenNameIsRefusedInThisAndOtherProcesses)
{
    ndi_test::ScopedRegistry registry;
    ToolProcess first("ndi-testsrc", {"-n", "cam", "--width", "64", "--height", "8"});
    // Waiting for the tool's ready line ensures the name is taken before anything else tries it.
    ASSERT_NE(first.WaitForLine("ready", 60s), "");
    EXPECT_EQ(CreateSender("cam"), nullptr);
    ToolProcess second("ndi-testsrc", {"-n", "cam", "--width", "64", "--height", "8"});
    // The second tool process is expected to fail its creation and exit with code 1.
    EXPECT_EQ(second.Wait(60s), 1);

    // A distinct name is accepted once; a second creation with it is refused, and so is an empty
    // name.
    NDIlib_send_instance_t other = CreateSender("cam_1");
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(CreateSender("cam_1"), nullptr);
    NDIlib_send_destroy(other);
    EXPECT_EQ(CreateSender(""), nullptr);
}

TEST(Discovery, FailureSwitchesMakeEachCreationFail)
{
    ndi_test::ScopedRegistry registry;
    NDIlib_recv_create_v3_t receiverSettings;
    receiverSettings.source_to_connect_to.p_ndi_name = "HOST (x)";
    NDIlib_send_create_t senderSettings;
    senderSettings.p_ndi_name = "x";
    struct Case
    {
        const char* switches;
        bool initialize, finder, sender, receiver;
    };
    // Each switch should fail only the creation it names, with a comma joining two switches and an
    // empty string failing none. Under "initialize", NDIlib_initialize returns false while finder,
    // sender and receiver are still created.
    const Case cases[] = {{"", true, true, true, true},          {"initialize", false, true, true, true},
                          {"finder", true, false, true, true},   {"sender", true, true, false, true},
                          {"receiver", true, true, true, false}, {"finder,receiver", true, false, true, false}};
    for (const auto& c : cases)
    {
        // Overwrite is on, so each case replaces the previous case's switches.
        setenv("NDI_LAYER_FAIL", c.switches, 1);
        EXPECT_EQ(NDIlib_initialize(), c.initialize) << c.switches;
        NDIlib_find_instance_t finder = NDIlib_find_create_v2(nullptr);
        NDIlib_send_instance_t sender = NDIlib_send_create_v2(&senderSettings);
        NDIlib_recv_instance_t receiver = NDIlib_recv_create_v4(&receiverSettings);
        EXPECT_EQ(finder != nullptr, c.finder) << c.switches;
        EXPECT_EQ(sender != nullptr, c.sender) << c.switches;
        EXPECT_EQ(receiver != nullptr, c.receiver) << c.switches;
        // The destroy calls receive the handle even when the switch made creation fail and it is
        // null.
        NDIlib_recv_destroy(receiver);
        NDIlib_send_destroy(sender);
        NDIlib_find_destroy(finder);
    }
    // Clearing the variable keeps the switches from reaching later tests in this process.
    unsetenv("NDI_LAYER_FAIL");
}

}  // namespace
