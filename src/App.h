#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "AudioMonitor.h"
#include "Clock.h"
#include "RenderDevice.h"
#include "VevizerorSlots.h"

struct SDL_Window;

namespace multiviewer
{

class CApp;
class CFramePacer;
class CRocket;
class IVideoTextureOverrides;
class CSettings;
class CView;
class CViewEditVevizerorer;
class CViewFullscreen;
class CViewSessionManager;

// The one application object, set first by CApp::Init; views and dialogs reach it through this.
extern CApp* AppInstance;

// Replaceable parts of the application, for tests.
struct AppSeams
{
    CompositorFactory MakeCompositor;  // the render device's compositor when empty
    IClock* Clock = nullptr;           // paces the frame loop; the system clock when null
    // Calendar time of the restart schedule; the system's when empty.
    std::function<std::time_t()> Now;
    // Starts the program's next process with these arguments; CUtils::RestartProgram when empty.
    std::function<void(const std::string&)> Restart;
    // Called first in every turn of the frame loop, when the previous turn's picture is on screen.
    std::function<void()> OnTurn;
    // The displays and audio output devices offered to the user; the system's when empty.
    std::optional<std::unordered_map<int, std::string>> Displays;
    std::optional<std::unordered_map<int, std::string>> AudioPlaybackDevices;
    // A folder of assets searched after the program's own (documents only tests use).
    std::string ExtraAssetFolder;
    // Seconds of the full-screen view's fade-out; GetSeconds when empty.
    std::function<double()> Seconds;
    // Where the full-screen view plays monitored audio; the local playback device of the
    // AudioPlaybackDevice setting when empty.
    MonitorOutputFactory MonitorOutputs;
};

// The application: the window, the six multiview slots and their compositors, the frame loop on
// the main thread, the scheduled restart and the orderly shut-down. Used on the main thread only.
class CApp
{
public:
    explicit CApp(CSettings& settings, AppSeams seams = {});
    CApp();
    ~CApp();

    CApp(const CApp&) = delete;
    CApp& operator=(const CApp&) = delete;

    // Start-up: asset files beside the executable, the window, the render device, the device
    // lists, the GUI context, source discovery, the screens and every slot's compositor. Throws
    // when a step fails; the program cannot go on.
    void Init();
    // The frame loop until a quit is requested or a scheduled restart is due, then the shut-down:
    // window placement saved, compositors deleted, screens and GUI context deleted, window
    // closed, SDL shut down, and the next process started when the restart was due (with
    // "--no-crash-handler" when noCrashHandler).
    void Run(bool noCrashHandler);
    // One turn of the frame loop: the restart check, the wait for the turn's moment, the pending
    // screen to the front, input, the shown screens' updates and the picture. Run repeats it
    // until a quit is requested.
    void RunTurn();

    // Computes the next scheduled restart from the RestartSchedule setting.
    void InitNextRestart();
    void StartAllVevizerors();
    void DestroyTransmitters();
    bool SetVevizeror(int slot, const VevizerorSettings& record);
    bool ApplyVevizeror(int slot, const VevizerorSettings& previous);
    VevizerorSettings& GetVevizerorSettings(int slot);
    CMultiTransmitter* GetTransmitter(int slot);
    // The slots themselves, for start-up steps that work on all of them.
    CVevizerorSlots& GetSlots() { return m_slots; }

    CSettings& GetSettings() const { return m_settings; }
    int GetRenderDevice() const { return m_renderDevice; }
    std::unordered_map<int, std::string> GetRenderDevices() const { return m_renderDevices; }
    std::unordered_map<int, std::string> GetDisplays() const { return m_displays; }
    std::unordered_map<int, std::string> GetAudioPlaybackDevices() const { return m_audioPlaybackDevices; }
    float GetScale() const { return m_scale; }
    SDL_Window* GetWindow() const { return m_window; }
    CRocket* GetRocket() const { return m_rocket.get(); }
    int64_t GetNextRestart() const { return m_nextRestart; }

    // The screen in front changes at the start of the next turn.
    void SetPendingView(CView* view);
    void ShowOverview();
    // The source editor for a slot's multiview, or for a new multiview of a layout; the
    // full-screen view for a slot, and the session manager over the screen in front for loading
    // or saving.
    void EditVevizeror(int slot);
    void EditNewVevizeror(int slot, int layout);
    void ShowFullscreen(int slot);
    void ShowSessionManager(bool load);
    bool IsFullscreenViewActive() const;
    void ShowResizeHandle(bool show);
    // How far down the title bar reaches, in pixels: the views lay out what must not lie under it
    // below this line.
    float GetTitlebarBottom() const;
    // The shown views are updated once a turn; views join and leave through Show and Hide.
    void AddShownView(CView* view);
    void RemoveShownView(CView* view);
    bool IsViewShown(const CView* view) const { return m_shownViews.contains(const_cast<CView*>(view)); }
    CView* GetCurrentView() const { return m_currentView; }
    // Views that come and go while the program runs (message boxes): the application owns them
    // while they are open. A view that closes itself from inside an event of its own document
    // hands itself back; it is deleted at the next turn, once that event is done with it.
    void KeepOpenView(std::unique_ptr<CView> view);
    void DeleteViewLater(CView* view);

    // Stores the restored window's placement (not while maximised or minimised) and saves.
    void SaveWindowPlacement();
    // Maximises the window over its display, or restores it to the stored placement.
    void SetMaximised(bool maximise);

private:
    std::time_t Now() const;
    void CreateWindow();
    // The CUDA set-up and the render device in effect for this run.
    void ChooseRenderDevice();
    // Where a GPU compositor shows its picture: the GUI's render interface, once the GUI exists.
    IVideoTextureOverrides* VideoTextureOverrides() const;
    void CreateViews();
    // Steps of one turn: the pending screen comes to the front; the shown screens update; the GUI
    // is drawn and shown.
    void SwitchView();
    void DeleteClosedViews();
    // Takes the resizable style off a maximised window once the window manager has sized it.
    void LockMaximisedSize();
    void UpdateViews();
    // Draws the GUI when it changed and tells the event pump that the picture is on screen.
    void Render();
    // What is in front of the user: the screen, the screens and boxes shown over it and the
    // dialogs open in them. Changes whenever one of them does; the event pump drops the presses
    // and keys made before such a change was on screen.
    std::size_t FrontSignature() const;
    void Shutdown(bool restartDue, bool noCrashHandler);
    // Screens, GUI context, then window and GL context; each only when it exists.
    void DestroyGui();

    CSettings& m_settings;
    AppSeams m_seams;
    std::unique_ptr<CFramePacer> m_pacer;
    bool m_restartDue = false;
    SDL_Window* m_window = nullptr;
    // A maximise was asked for and the window stays resizable until its size shows it was done.
    bool m_lockSizeWhenMaximised = false;
    float m_scale = 1.0f;
    std::unordered_map<int, std::string> m_audioPlaybackDevices;
    std::unordered_map<int, std::string> m_displays;
    std::unordered_map<int, std::string> m_renderDevices{{0, "CPU"}};
    int64_t m_nextRestart = -1;
    int m_renderDevice;
    std::unique_ptr<CRocket> m_rocket;
    CView* m_pendingView = nullptr;
    CView* m_currentView = nullptr;
    std::unordered_set<CView*> m_shownViews;
    std::vector<std::unique_ptr<CView>> m_openViews;
    std::vector<std::unique_ptr<CView>> m_closedViews;
    std::unique_ptr<CView> m_titlebar;
    std::unique_ptr<CView> m_resizeHandle;
    std::unique_ptr<CViewEditVevizerorer> m_sourceEditor;
    std::unique_ptr<CViewFullscreen> m_fullscreen;
    std::unique_ptr<CView> m_overview;
    std::unique_ptr<CViewSessionManager> m_sessionManager;
    CVevizerorSlots m_slots;
};

}  // namespace multiviewer
