#pragma once

#include <atomic>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "Clock.h"
#include "RenderDevice.h"
#include "VevizerorSlots.h"

struct SDL_Window;

namespace multiviewer
{

class CApp;
class CSettings;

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

    // Start-up: asset files beside the executable, the window, the device lists, source
    // discovery and every slot's compositor. Throws when a step fails; the program cannot go on.
    void Init();
    // The frame loop until a quit is requested or a scheduled restart is due, then the shut-down:
    // window placement saved, compositors deleted, SDL shut down, and the next process started
    // when the restart was due (with "--no-crash-handler" when noCrashHandler).
    void Run(bool noCrashHandler);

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

    int GetRenderDevice() const { return m_renderDevice; }
    std::unordered_map<int, std::string> GetRenderDevices() const { return m_renderDevices; }
    std::unordered_map<int, std::string> GetDisplays() const { return m_displays; }
    std::unordered_map<int, std::string> GetAudioPlaybackDevices() const { return m_audioPlaybackDevices; }
    float GetScale() const { return m_scale; }
    SDL_Window* GetWindow() const { return m_window; }
    int64_t GetNextRestart() const { return m_nextRestart; }

    // Stores the restored window's placement (not while maximised or minimised) and saves.
    void SaveWindowPlacement();
    // Maximises the window over its display, or restores it to the stored placement.
    void SetMaximised(bool maximise);

private:
    std::time_t Now() const;
    void CreateWindow();
    // Steps of the start-up that belong to parts this build does not have yet.
    void ReportMissingParts();
    void Shutdown(bool restartDue, bool noCrashHandler);

    CSettings& m_settings;
    AppSeams m_seams;
    SDL_Window* m_window = nullptr;
    float m_scale = 1.0f;
    std::unordered_map<int, std::string> m_audioPlaybackDevices;
    std::unordered_map<int, std::string> m_displays;
    std::unordered_map<int, std::string> m_renderDevices{{0, "CPU"}};
    int64_t m_nextRestart = -1;
    int m_renderDevice;
    CVevizerorSlots m_slots;
};

}  // namespace multiviewer
