#include "App.h"

#include <Rml/ElementDocument.h>
#include <SDL.h>
#include <easylogging++.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "Cuda.h"
#include "FramePacer.h"
#include "GLHelpers.h"
#include "GuiFonts.h"
#include "IntervalTimer.h"
#include "NdiFinder.h"
#include "ProgramData.h"
#include "RecordingHandler.h"
#include "RestartSchedule.h"
#include "Rocket.h"
#include "RocketRenderInterface.h"
#include "RocketRenderInterfaceShader.h"
#include "SdlMonitorOutput.h"
#include "SdlEventPump.h"
#include "SdlHelpers.h"
#include "Settings.h"
#include "Utils.h"
#include "ViewEditVevizerorer.h"
#include "ViewFullscreen.h"
#include "ViewMessagebox.h"
#include "ViewOverview.h"
#include "ViewResize.h"
#include "ViewSessionManager.h"
#include "ViewTitlebar.h"
#include "WindowPlacementFit.h"

namespace multiviewer
{

CApp* AppInstance = nullptr;

namespace
{

constexpr const char* kWindowTitle = "Quorvex Vevizeror";
constexpr WindowPlacement kDefaultPlacement{};
constexpr ScreenRectangle kDefaultWindow{kDefaultPlacement.Left, kDefaultPlacement.Top, kDefaultPlacement.Right,
                                         kDefaultPlacement.Bottom};

// The bounds of every display SDL knows of.
std::vector<ScreenRectangle> DisplayBounds()
{
    std::vector<ScreenRectangle> displays;
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i)
    {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) == 0)
            displays.push_back({bounds.x, bounds.y, int64_t{bounds.x} + bounds.w, int64_t{bounds.y} + bounds.h});
    }
    return displays;
}

}  // namespace

CApp::CApp() : CApp(*CSettings::Instance()) {}

CApp::CApp(CSettings& settings, AppSeams seams)
    : m_settings(settings), m_seams(std::move(seams)), m_renderDevice(settings.RenderDevice),
      m_slots(settings, m_seams.MakeCompositor ? m_seams.MakeCompositor : RenderDeviceCompositorFactory([this] {
                  return VideoTextureOverrides();
              }))
{}

CApp::~CApp()
{
    // After a start-up that failed part way, Run never tore anything down.
    m_slots.DestroyTransmitters();
    DestroyGui();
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

    InstallProgramData(m_seams.ExtraAssetFolder);

    m_scale = GetDesktopScale();
    CreateWindow();
    GL::Init();
    // Before the first receiver exists: the receiver cache takes its mode from it.
    ChooseRenderDevice();

    m_displays = m_seams.Displays ? *m_seams.Displays : multiviewer::GetDisplays();
    m_audioPlaybackDevices =
        m_seams.AudioPlaybackDevices ? *m_seams.AudioPlaybackDevices : multiviewer::GetAudioPlaybackDevices();

    m_rocket = std::make_unique<CRocket>(m_window, GuiFontFaces(), nullptr);
    CNdiFinder::Instance();
    CreateViews();
    GlobalSdlEventPump().SetFrontSignature([this] { return FrontSignature(); });
    ShowResizeHandle(!m_settings.FullScreen);
    // Screens that listen to recording events hear them in this order: the full-screen view,
    // then the overview.
    std::vector<IRecordingSink*> sinks;
    for (CView* view : {static_cast<CView*>(m_fullscreen.get()), m_overview.get()})
    {
        if (auto* sink = dynamic_cast<IRecordingSink*>(view))
            sinks.push_back(sink);
    }
    CRecordingHandler::Instance()->Init(&m_settings.Vevizerors, std::move(sinks));
    CUtils::Instance();
    InitNextRestart();
    StartAllVevizerors();
    if (m_settings.SavesRefused())
        CViewMessagebox::Open("Error",
                              "The settings file " + m_settings.SettingsFilePath() +
                                  " cannot be read, and no copy of it can be kept aside. It is left as it is, and "
                                  "changes are not saved. Move it away to save settings again.",
                              {"ok"}, 0, [](int) {});
}

IVideoTextureOverrides* CApp::VideoTextureOverrides() const
{
    return m_rocket ? dynamic_cast<CRocketRenderInterfaceShader*>(m_rocket->GetRenderInterface()) : nullptr;
}

void CApp::ChooseRenderDevice()
{
    // A machine without a GPU composes on the CPU as a matter of course: CUDA's errors while it
    // looks for a device concern only a user who chose the GPU.
    bool cudaReady = false;
    if (m_settings.RenderDevice != 0 || CCuda::AnyDevicePresent())
        cudaReady = CCuda::Instance()->Init(0, nullptr, false, false);
    else
        LOG(INFO) << "no CUDA device; composing on the CPU";
    if (cudaReady)
        m_renderDevices[1] = "GPU (CUDA)";
    m_renderDevice = multiviewer::ChooseRenderDevice(m_settings.RenderDevice, cudaReady);
    ActiveRenderDevice = m_renderDevice;
}

void CApp::CreateViews()
{
    // Both show their documents themselves; the title bar never joins the shown views.
    m_titlebar = std::make_unique<CViewTitlebar>();
    m_resizeHandle = std::make_unique<CViewResize>();
    m_sourceEditor = std::make_unique<CViewEditVevizerorer>();
    m_fullscreen = std::make_unique<CViewFullscreen>(m_seams.Seconds ? m_seams.Seconds : GetSeconds,
                                                     m_seams.MonitorOutputs ? m_seams.MonitorOutputs
                                                                            : SdlMonitorOutputs(m_settings));
    m_overview = std::make_unique<CViewOverview>();
    m_sessionManager = std::make_unique<CViewSessionManager>();
}

void CApp::CreateWindow()
{
    WindowPlacement& placement = m_settings.Window;
    ScreenRectangle wanted{placement.Left, placement.Top, placement.Right, placement.Bottom};
    if (wanted.Width() <= 0 || wanted.Height() <= 0)
    {
        // A stored empty window would fail every start: fall back to the default size.
        LOG(WARNING) << "Stored window size " << wanted.Width() << "x" << wanted.Height() << " is empty; using 1280x720";
        wanted.Right = wanted.Left + kDefaultWindow.Width();
        wanted.Bottom = wanted.Top + kDefaultWindow.Height();
    }
    // SDL refuses to create a window larger than this. The window is sized to its placement
    // once SDL can tell where the displays are.
    constexpr int64_t kLargestNewWindowSide = 16384;
    const bool creatable = wanted.Width() <= kLargestNewWindowSide && wanted.Height() <= kLargestNewWindowSide;
    const ScreenRectangle created = creatable ? wanted : kDefaultWindow;
    m_window = CreateSdlWindow(static_cast<int>(created.Width()), static_cast<int>(created.Height()), kWindowTitle,
                               false, m_settings.FullScreen, false, m_settings.Display);
    if (!FitsDisplays(wanted, DisplayBounds()))
    {
        // Displays change, and a settings file can say anything: a window that no one can see
        // or that is larger than every display would be lost for good.
        LOG(WARNING) << "Stored window placement " << placement.Left << "," << placement.Top << "," << placement.Right
                     << "," << placement.Bottom << " does not fit the displays; using the default placement";
        wanted = kDefaultWindow;
    }
    if (!m_settings.FullScreen && (wanted.Width() != created.Width() || wanted.Height() != created.Height()))
        SDL_SetWindowSize(m_window, static_cast<int>(wanted.Width()), static_cast<int>(wanted.Height()));
    // Fitting the displays, the placement fits 32 bits.
    placement = WindowPlacement{static_cast<int32_t>(wanted.Left), static_cast<int32_t>(wanted.Top),
                                static_cast<int32_t>(wanted.Right), static_cast<int32_t>(wanted.Bottom)};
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

void CApp::InitNextRestart()
{
    m_nextRestart = NextRestartTime(m_settings.RestartSchedule, Now());
}

void CApp::StartAllVevizerors()
{
    m_slots.StartAll();
    ShowOverview();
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
    while (!QuitRequested)
        RunTurn();
    Shutdown(m_restartDue, noCrashHandler);
}

void CApp::RunTurn()
{
    if (!m_pacer)
        m_pacer = std::make_unique<CFramePacer>(m_seams.Clock ? *m_seams.Clock : SystemClock());
    if (m_seams.OnTurn)
        m_seams.OnTurn();
    if (IsRestartDue(m_nextRestart, Now()))
    {
        LOG(INFO) << "Restarting";
        QuitRequested = true;
        m_restartDue = true;
    }
    m_pacer->WaitForNextTurn();
    DeleteClosedViews();
    SwitchView();
    // Saves that other threads asked for (the audio output forgetting a device).
    m_settings.SaveIfRequested();
    ProcessSdlEvents();
    LockMaximisedSize();
    UpdateViews();
    Render();
}

void CApp::SwitchView()
{
    if (!m_pendingView)
        return;
    if (m_currentView)
        m_currentView->Hide();
    m_pendingView->Show();
    m_rocket->RefreshHover();
    m_currentView = m_pendingView;
    m_pendingView = nullptr;
    // Hover waits for the pointer's next real move over the new screen.
    m_rocket->ProcessMouseMove(-1, -1);
}

void CApp::KeepOpenView(std::unique_ptr<CView> view)
{
    m_openViews.push_back(std::move(view));
}

void CApp::DeleteViewLater(CView* view)
{
    for (auto open = m_openViews.begin(); open != m_openViews.end(); ++open)
    {
        if (open->get() != view)
            continue;
        m_closedViews.push_back(std::move(*open));
        m_openViews.erase(open);
        return;
    }
}

void CApp::DeleteClosedViews()
{
    m_closedViews.clear();
}

void CApp::UpdateViews()
{
    // A screen may show or hide others while it updates (a message box opened by a recording
    // event): the pass runs over the screens shown when it began that are still shown.
    const std::vector<CView*> shown(m_shownViews.begin(), m_shownViews.end());
    for (CView* view : shown)
    {
        if (m_shownViews.contains(view))
            view->Update();
    }
    // Whether shown or not, so its document stays in front.
    if (m_resizeHandle)
        m_resizeHandle->Update();
}

void CApp::Render()
{
    if (!m_rocket)
        return;
    // An unchanged window is neither drawn nor swapped: idle, the program costs next to nothing.
    if (m_rocket->UpdateAndCheckChanged())
    {
        CRocketRenderInterface* renderInterface = m_rocket->GetRenderInterface();
        renderInterface->Clear();
        m_rocket->Render();
        renderInterface->SwapBuffers(m_window);
    }
    // Presses made until now were aimed at what the screen showed before this picture.
    GlobalSdlEventPump().FrameDrawn();
}

std::size_t CApp::FrontSignature() const
{
    // Order-free over the shown views: the set's iteration order is not its content.
    const auto mix = [](std::size_t value) {
        value ^= value >> 31;
        value *= 0x9e3779b97f4a7c15ull;
        return value ^ (value >> 29);
    };
    std::size_t signature = mix(std::hash<const CView*>()(m_currentView));
    for (const CView* view : m_shownViews)
        signature += mix(std::hash<const CView*>()(view) * 4 + view->OpenDialogContainers());
    return signature;
}

void CApp::Shutdown(bool restartDue, bool noCrashHandler)
{
    SaveWindowPlacement();
    m_slots.DestroyTransmitters();
    m_settings.SaveIfRequested();
    // Everything that uses SDL is gone before SDL goes.
    DestroyGui();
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

void CApp::DestroyGui()
{
    GlobalSdlEventPump().SetFrontSignature(nullptr);
    m_pendingView = nullptr;
    m_currentView = nullptr;
    m_shownViews.clear();
    m_closedViews.clear();
    m_openViews.clear();
    // The recording handler outlives the screens it reports to.
    if (m_overview)
        CRecordingHandler::Instance()->Init(&m_settings.Vevizerors, {});
    m_sessionManager.reset();
    m_overview.reset();
    m_fullscreen.reset();
    m_sourceEditor.reset();
    m_resizeHandle.reset();
    m_titlebar.reset();
    // The GUI context releases its textures and geometry while the GL context still exists.
    m_rocket.reset();
    if (m_window)
    {
        SDL_GL_DeleteContext(SDL_GL_GetCurrentContext());
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
}

void CApp::SetPendingView(CView* view)
{
    m_pendingView = view;
}

void CApp::ShowOverview()
{
    SetPendingView(m_overview.get());
}

void CApp::EditVevizeror(int slot)
{
    m_sourceEditor->Edit(slot);
}

void CApp::EditNewVevizeror(int slot, int layout)
{
    m_sourceEditor->EditNew(slot, layout);
}

void CApp::ShowFullscreen(int slot)
{
    m_fullscreen->ShowVevizeror(slot);
}

void CApp::ShowSessionManager(bool load)
{
    if (load)
        m_sessionManager->ShowLoad();
    else
        m_sessionManager->ShowSave();
}

bool CApp::IsFullscreenViewActive() const
{
    return m_currentView && m_currentView == m_fullscreen.get();
}

float CApp::GetTitlebarBottom() const
{
    if (!m_titlebar)
        return 0.0f;
    Rml::ElementDocument* bar = m_titlebar->GetDocument();
    return bar->GetAbsoluteTop() + bar->GetOffsetHeight();
}

void CApp::ShowResizeHandle(bool show)
{
    if (show)
        m_resizeHandle->Show();
    else
        m_resizeHandle->Hide();
}

void CApp::AddShownView(CView* view)
{
    m_shownViews.insert(view);
}

void CApp::RemoveShownView(CView* view)
{
    m_shownViews.erase(view);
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
        // A window manager maximises in its own time, and making the window not resizable
        // pins it to the size it has then: the size is locked once the maximise shows.
        m_lockSizeWhenMaximised = true;
    }
    else
    {
        const WindowPlacement& placement = m_settings.Window;
        SDL_RestoreWindow(m_window);
        SDL_SetWindowSize(m_window, placement.Right - placement.Left, placement.Bottom - placement.Top);
        SDL_SetWindowPosition(m_window, placement.Left, placement.Top);
        m_lockSizeWhenMaximised = false;
        SDL_SetWindowResizable(m_window, SDL_FALSE);
    }
    m_settings.FullScreen = maximise;
    m_settings.Save();
}

void CApp::LockMaximisedSize()
{
    if (!m_lockSizeWhenMaximised)
        return;
    // The restored placement was stored just before the maximise; a window of another size has
    // been maximised. One that filled its display already keeps the resizable style until it
    // is restored, which does no harm to a window without a frame.
    const WindowPlacement& restored = m_settings.Window;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    if (width == restored.Right - restored.Left && height == restored.Bottom - restored.Top)
        return;
    SDL_SetWindowResizable(m_window, SDL_FALSE);
    m_lockSizeWhenMaximised = false;
}

}  // namespace multiviewer
