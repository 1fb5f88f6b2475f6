/*
 * Tests SDL window creation, display listing and audio-device listing on an Xvfb display. Each
 * test creates its own window through CreateSdlWindow inside ShowWindowWatched and records the GL
 * context current afterwards, and TearDown deletes that context and destroys the window.
 * DrawableSizes subscribes to the global dispatcher for DrawableSize messages while it lives, so
 * it must be constructed before Create to capture the size published when the window opens.
 */
#include "GuiTestContext.h"
#include "LogLines.h"
#include "MessageDispatcher.h"
#include "SdlHelpers.h"
#include "WindowWatchdog.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace multiviewer;

namespace
{

// Collects every DrawableSize message published while it exists, in order.
struct DrawableSizes
{
    std::vector<DrawableSizeMessage> received;

    DrawableSizes() { CMessageDispatcher::Global().Subscribe(DrawableSize, this, &DrawableSizes::Record); }
    // Unsubscribing in the destructor keeps the dispatcher from calling into a destroyed object.
    ~DrawableSizes() { CMessageDispatcher::Global().UnsubscribeAll(this); }

    // Static callback for the dispatcher: self is the object passed to Subscribe, and the message
    // is copied into received.
    static void Record(void* self, const MessageHeader* message)
    {
        static_cast<DrawableSizes*>(self)->received.push_back(*static_cast<const DrawableSizeMessage*>(message));
    }
};

// A window of its own beside the shared test window, closed again with its context.
class SdlWindowTest : public ::testing::Test
{
protected:
    // The Xvfb display must be selected before any window is created.
    void SetUp() override { UseXvfbDisplay(); }

    SDL_Window* Create(int width, int height, bool maximised, int display)
    {
        ShowWindowWatched(XvfbDisplayName(), [&] {
            m_window = CreateSdlWindow(width, height, "window test", false, maximised, false, display);
        });
        // The context is taken from SDL afterwards, relying on CreateSdlWindow leaving it current,
        // which the first test checks.
        m_context = SDL_GL_GetCurrentContext();
        return m_window;
    }

    void TearDown() override
    {
        // The context is deleted before the window it was created for.
        SDL_GL_DeleteContext(m_context);
        SDL_DestroyWindow(m_window);
    }

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
};

TEST_F(SdlWindowTest, OpensABorderlessGLWindowAndPublishesItsDrawableSize)
{
    DrawableSizes sizes;
    SDL_Window* window = Create(320, 240, false, -1);
    ASSERT_NE(window, nullptr);
    // Exactly one size message is expected, published during creation.
    ASSERT_EQ(sizes.received.size(), 1u);
    EXPECT_EQ(sizes.received[0].width, 320);
    EXPECT_EQ(sizes.received[0].height, 240);
    const Uint32 flags = SDL_GetWindowFlags(window);
    EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_NE(m_context, nullptr);
    EXPECT_EQ(SDL_GL_GetCurrentWindow(), window);
    EXPECT_EQ(SDL_GL_GetSwapInterval(), 0);
    EXPECT_EQ(std::string(SDL_GetCurrentAudioDriver()), "dummy");
}

TEST_F(SdlWindowTest, AMaximisedWindowTakesTheChosenDisplaysModeAtItsCorner)
{
    DrawableSizes sizes;
    // Display 7 does not exist; the last display (Xvfb has one) is chosen.
    SDL_Window* window = Create(320, 240, true, 7);
    ASSERT_EQ(sizes.received.size(), 1u);
    EXPECT_EQ(sizes.received[0].width, XvfbScreenWidth);
    EXPECT_EQ(sizes.received[0].height, XvfbScreenHeight);
    int x = -1;
    int y = -1;
    // An out-of-range index also resolves to the last display here, whose corner is the origin.
    GetDisplayPosition(7, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    SDL_GetWindowPosition(window, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

TEST_F(SdlWindowTest, ListsAndLogsTheDisplays)
{
    // A window is created first so SDL is started for the display query.
    Create(64, 64, false, 0);
    CLogLines log;
    const auto displays = GetDisplays();
    ASSERT_EQ(displays.size(), 1u);
    const std::vector<std::string> lines = log.Lines();
    // One heading line plus one indented, numbered line per display.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "INFO Detected Displays:");
    EXPECT_EQ(lines[1], "INFO   0: " + displays.at(0));
}

// With nothing to play on (here the audio subsystem is down) the list says so instead of ending
// at its heading.
TEST_F(SdlWindowTest, ListsAndLogsTheAudioPlaybackDevicesOrSaysThereAreNone)
{
    Create(64, 64, false, 0);
    {
        CLogLines log;
        const auto devices = GetAudioPlaybackDevices();
        // The list matches SDL's count of playback devices, since index 0 selects non-capture
        // devices.
        ASSERT_EQ(devices.size(), static_cast<size_t>(SDL_GetNumAudioDevices(0)));
        ASSERT_FALSE(devices.empty());
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), devices.size() + 1);
        EXPECT_EQ(lines[0], "INFO Detected Audio Playback Devices:");
        EXPECT_EQ(lines[1], "INFO   0: " + devices.at(0));
    }
    // Started once for the window and maybe before; each start is ended.
    for (int starts = 0; SDL_WasInit(SDL_INIT_AUDIO) != 0 && starts < 8; ++starts)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    CLogLines log;
    // With audio down the list is empty and the log adds "(none)" under the heading.
    EXPECT_TRUE(GetAudioPlaybackDevices().empty());
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"INFO Detected Audio Playback Devices:", "INFO   (none)"}));
}

}  // namespace
