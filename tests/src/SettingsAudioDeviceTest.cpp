// The settings as the audio output's device setting: read and forgotten from the audio thread,
// written to the file by the main thread.
#include <gtest/gtest.h>

#include <SDL.h>

#include "FileText.h"
#include "SdlAudioSink.h"
#include "Settings.h"
#include "TempFolder.h"

#include <atomic>
#include <filesystem>
#include <thread>

namespace multiviewer
{
namespace
{

TEST(SettingsAudioDevice, ForgetsOnlyTheFailedDeviceAndLeavesTheSaveToTheMainThread)
{
    CTempFolder folder;
    CSettings settings(folder.Path());
    settings.AudioPlaybackDevice = "Speakers";
    settings.ForgetAudioPlaybackDevice("Headphones");  // the user chose another device meanwhile
    EXPECT_EQ(settings.GetAudioPlaybackDevice(), "Speakers");
    settings.ForgetAudioPlaybackDevice("Speakers");
    EXPECT_EQ(settings.GetAudioPlaybackDevice(), "");

    EXPECT_FALSE(std::filesystem::exists(folder.File("settings.json")));
    EXPECT_TRUE(settings.SaveIfRequested());
    EXPECT_NE(ReadTextFile(folder.File("settings.json")).find(R"("AudioPlaybackDevice":"")"), std::string::npos);
    EXPECT_FALSE(settings.SaveIfRequested());
}

// A sink opened on another thread while the main thread changes the slots and saves; the
// forgotten device reaches the file through the main thread.
TEST(SettingsAudioDevice, SinkOnAnotherThreadBesideTheMainThreadsSaves)
{
    CTempFolder folder;
    CSettings settings(folder.Path());
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    settings.AudioPlaybackDevice = "No Such Speakers";

    std::atomic<bool> opened = false;
    std::thread audio([&] {
        CSdlAudioSink sink(2, 48000, settings);
        EXPECT_NE(sink.GetDevice(), 0u);
        opened = true;
    });
    for (int turn = 0; !opened || turn < 10; ++turn)
    {
        settings.Vevizerors[turn % 6].Name = "slot " + std::to_string(turn);
        settings.Save();
        settings.SaveIfRequested();
    }
    audio.join();
    settings.SaveIfRequested();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    EXPECT_NE(ReadTextFile(folder.File("settings.json")).find(R"("AudioPlaybackDevice":"")"), std::string::npos);
}

}  // namespace
}  // namespace multiviewer
