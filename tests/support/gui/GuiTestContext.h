#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

// Every GUI test runs against a real X server and OpenGL: a private Xvfb (software rendering
// through Mesa) started once per test process, SDL's x11 video driver on it and SDL's dummy
// audio driver.
void UseXvfbDisplay();
// The same with a screen of another size, for a process that needs one (a 4K screenshot); the
// first call of the process decides, and a later call that asks another size throws.
void UseXvfbDisplay(int width, int height);
// The display's name (":N"); starts it at the default size when no call did yet.
std::string XvfbDisplayName();

// Width and height of the Xvfb screen unless the process asked for another.
constexpr int XvfbScreenWidth = 1920;
constexpr int XvfbScreenHeight = 1080;

// The test process's window, made by CreateSdlWindow on the Xvfb display, with its GL context
// current and GL::Init done; shared by every test of the process.
SDL_Window* GlTestWindow();
constexpr int GlTestWindowWidth = 1280;
constexpr int GlTestWindowHeight = 720;

// Makes the test window's context current again after a test made another one current.
void MakeGlTestContextCurrent();

// RGBA rows of the framebuffer region, top row first (x, y in window pixels, y downwards).
std::vector<uint8_t> ReadPixelsTopDown(int x, int y, int width, int height);
// Writes RGBA rows (top row first) as a PNG file, creating its folder.
void SavePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

// Mesa's software GL driver keeps allocations reachable only from its own static data. Once a
// process has closed its last GL window the driver is unloaded, and LeakSanitizer then reports
// those allocations with frames in no module, which no suppression can name. Tests whose
// process (or a program they start) closes its window keep the driver loaded instead.
// The driver's path, empty when the build did not find it.
std::string SoftwareGlDriverPath();
// Loads the driver into this process for good.
void KeepSoftwareGlDriverLoaded();

// Base of tests that draw: the shared window and context, cleared to transparent black.
class CGlTest : public ::testing::Test
{
protected:
    void SetUp() override;
    SDL_Window* Window() const { return m_window; }

private:
    SDL_Window* m_window = nullptr;
};
