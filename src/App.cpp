#include "App.h"

#include <SDL.h>
#include <easylogging++.h>

#include <stdexcept>

#include "FramePacer.h"
#include "GLHelpers.h"
#include "NdiFinder.h"
#include "ProgramData.h"
#include "RecordingHandler.h"
#include "RestartSchedule.h"
#include "SdlHelpers.h"
#include "Settings.h"
#include "Utils.h"

namespace multiviewer
{

CApp* AppInstance = nullptr;

namespace
{

constexpr const char* kWindowTitle = "Quorvex Vevizeror";

}  // namespace

CApp::CApp() : CApp(*CSettings::Instance()) {}

CApp::CApp(CSettings& settings, AppSeams seams)
    : m_settings(settings), m_seams(std::move(seams)), m_renderDevice(settings.RenderDevice),
      // Until the program has its GUI context, a GPU compositor's picture goes to its NDI output only.
      m_slots(settings, m_seams.MakeCompositor ? m_seams.MakeCompositor : RenderDeviceCompositorFactory({}))
{}

CApp::~CApp()
{
    if (AppInstance == this)
        AppInstance = nullptr;
}

std::time_t CApp::Now() const
{
    return m_seams.Now ? m_seams.Now() : std::time(nullptr);
}

void CApp::Init()
{
    AppInstance = this;

    InstallProgramData();

    m_scale = GetDesktopScale();
    CreateWindow();
    GL::Init();

    // Composing on the GPU needs the CUDA device set-up, which this build does not have.
    if (m_renderDevice != 0)
    {
        LOG(WARNING) << "GPU compositing is not available in this build; composing on the CPU";
        m_renderDevice = 0;
    }
    ActiveRenderDevice = m_renderDevice;

    m_displays = multiviewer::GetDisplays();
    m_audioPlaybackDevices = multiviewer::GetAudioPlaybackDevices();

    CNdiFinder::Instance();
    ReportMissingParts();
    // The views that listen to recording events come with the views themselves.
    CRecordingHandler::Instance()->Init(&m_settings.Vevizerors, {});
    CUtils::Instance();
    InitNextRestart();
    StartAllVevizerors();
}

void CApp::CreateWindow()
{
    WindowPlacement& placement = m_settings.Window;
    int width = placement.Right - placement.Left;
    int height = placement.Bottom - placement.Top;
    if (width <= 0 || height <= 0)
    {
        // A stored empty window would fail every start: fall back to the default size.
        LOG(WARNING) << "Stored window size " << width << "x" << height << " is empty; using 1280x720";
        placement = WindowPlacement{placement.Left, placement.Top, placement.Left + 1280, placement.Top + 720};
        width = 1280;
        height = 720;
    }
    m_window = CreateSdlWindow(width, height, kWindowTitle, false, m_settings.FullScreen, false, m_settings.Display);
    if (m_settings.FullScreen)
    {
        SDL_SetWindowResizable(m_window, SDL_TRUE);
        SDL_MaximizeWindow(m_window);
        SDL_SetWindowResizable(m_window, SDL_FALSE);
    }
    else
    {
        SDL_SetWindowPosition(m_window, placement.Left, placement.Top);
    }
}

void CApp::ReportMissingParts()
{
    LOG(WARNING) << "This build has no GUI context and no views yet: the window stays empty";
}

void CApp::InitNextRestart()
{
    m_nextRestart = NextRestartTime(m_settings.RestartSchedule, Now());
}

void CApp::StartAllVevizerors()
{
    m_slots.StartAll();
}

void CApp::DestroyTransmitters()
{
    m_slots.DestroyTransmitters();
}

bool CApp::SetVevizeror(int slot, const VevizerorSettings& record)
{
    return m_slots.SetVevizeror(slot, record);
}

bool CApp::ApplyVevizeror(int slot, const VevizerorSettings& previous)
{
    return m_slots.ApplyVevizeror(slot, previous);
}

VevizerorSettings& CApp::GetVevizerorSettings(int slot)
{
    return m_slots.GetVevizerorSettings(slot);
}

CMultiTransmitter* CApp::GetTransmitter(int slot)
{
    return m_slots.GetTransmitter(slot);
}

void CApp::Run(bool noCrashHandler)
{
    CFramePacer pacer(m_seams.Clock ? *m_seams.Clock : SystemClock());
    bool restartDue = false;
    while (!QuitRequested)
    {
        if (IsRestartDue(m_nextRestart, Now()))
        {
            LOG(INFO) << "Restarting";
            QuitRequested = true;
            restartDue = true;
        }
        pacer.WaitForNextTurn();
        // Saves that other threads asked for (the audio output forgetting a device).
        m_settings.SaveIfRequested();
        ProcessSdlEvents();
    }
    Shutdown(restartDue, noCrashHandler);
}

void CApp::Shutdown(bool restartDue, bool noCrashHandler)
{
    SaveWindowPlacement();
    m_slots.DestroyTransmitters();
    m_settings.SaveIfRequested();
    // Everything that uses SDL is gone before SDL goes.
    if (m_window)
    {
        SDL_GL_DeleteContext(SDL_GL_GetCurrentContext());
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
    SDL_Quit();
    if (restartDue)
    {
        const std::string arguments = noCrashHandler ? "--no-crash-handler" : "";
        if (m_seams.Restart)
            m_seams.Restart(arguments);
        else
            CUtils::Instance()->RestartProgram(arguments);
    }
}

void CApp::SaveWindowPlacement()
{
    if (!m_window || m_settings.FullScreen)
        return;
    // A minimised window has no placement worth keeping: the next start would open it off screen
    // or empty.
    if (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED))
        return;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_GetWindowPosition(m_window, &x, &y);
    SDL_GetWindowSize(m_window, &width, &height);
    if (width <= 0 || height <= 0)
        return;
    m_settings.Window = WindowPlacement{x, y, x + width, y + height};
    m_settings.Save();
}

void CApp::SetMaximised(bool maximise)
{
    if (!m_window)
        return;
    SDL_SetWindowResizable(m_window, SDL_TRUE);
    if (maximise)
    {
        SaveWindowPlacement();
        SDL_MaximizeWindow(m_window);
    }
    else
    {
        const WindowPlacement& placement = m_settings.Window;
        SDL_RestoreWindow(m_window);
        SDL_SetWindowSize(m_window, placement.Right - placement.Left, placement.Bottom - placement.Top);
        SDL_SetWindowPosition(m_window, placement.Left, placement.Top);
    }
    SDL_SetWindowResizable(m_window, SDL_FALSE);
    m_settings.FullScreen = maximise;
    m_settings.Save();
}

}  // namespace multiviewer
