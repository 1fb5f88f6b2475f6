// multiview-demo: composes every non-empty multiview slot of a settings file and publishes those
// with NDI output on, until SIGINT or SIGTERM (or --seconds). With --source it composes one
// multiview of the named sources instead, published under --name. No window: the composed
// previews are switched off, and with --render-device 1 the GPU compositor publishes its
// pictures on the network only.
#include <tclap/CmdLine.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Cuda.h"
#include "IppHelpers.h"
#include "Logging.h"
#include "MultiTransmitter.h"
#include "ProgramData.h"
#include "RenderDevice.h"
#include "Settings.h"
#include "VevizerorSlots.h"

namespace
{

// Blocks until SIGINT or SIGTERM arrives, or the time-out passes (0: no time-out). The two
// signals are blocked in every thread, so only this wait receives them.
void WaitForStop(sigset_t& signals, int seconds)
{
    if (seconds <= 0)
    {
        int received = 0;
        sigwait(&signals, &received);
        return;
    }
    const timespec timeout{seconds, 0};
    sigtimedwait(&signals, nullptr, &timeout);
}

// The smallest grid that holds count cells: one full cell, 2x2, 3x3 or 4x4.
int GridLayoutFor(size_t count)
{
    if (count <= 1)
        return 5;
    if (count <= 4)
        return 2;
    return count <= 9 ? 3 : 4;
}

multiviewer::VevizerorSettings MultiviewOf(const std::vector<std::string>& sources, const std::string& name)
{
    multiviewer::VevizerorSettings multiview(GridLayoutFor(sources.size()));
    multiview.Name = name;
    multiview.NdiOutput = true;
    multiview.NdiMode = 0;
    multiview.VevizerorResolution = 15;  // 1080p60
    multiview.AudioSource = sources.empty() ? std::string() : sources.front();
    for (size_t i = 0; i < sources.size() && i < multiview.Sources.size(); ++i)
        multiview.Sources[i] = multiviewer::SourceSettings(sources[i], "", "", true, true, true);
    return multiview;
}

}  // namespace

int main(int argc, char** argv)
{
    TCLAP::CmdLine cmd("Composes the non-empty multiview slots of a settings file and publishes "
                       "those with NDI output on, until interrupted.",
                       ' ', "2.8");
    TCLAP::ValueArg<std::string> folder("", "settings-folder", "folder of settings.json (default: the per-user folder)",
                                        false, "", "folder", cmd);
    TCLAP::ValueArg<int> seconds("", "seconds", "stop after this many seconds (0: run until interrupted)", false, 0,
                                 "seconds", cmd);
    TCLAP::MultiArg<std::string> sources("s", "source",
                                         "full name of a source to compose (repeat, at most 16); "
                                         "replaces the settings file's slots",
                                         false, "name", cmd);
    TCLAP::ValueArg<std::string> name("n", "name", "with --source: name of the published multiview", false,
                                      "Demo multiview", "name", cmd);
    TCLAP::ValueArg<int> renderDevice("", "render-device",
                                      "0 composes on the CPU, 1 on the CUDA device when one starts (default 0)", false,
                                      0, "device", cmd);
    TCLAP::SwitchArg debug("", "debug", "write DEBUG lines too", cmd);
    cmd.parse(argc, argv);

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    multiviewer::InitLogging(argc, argv, "", debug.getValue() ? "debug" : "info", true);
    multiviewer::InstallProgramData();
    multiviewer::CSettings settings =
        folder.getValue().empty() ? multiviewer::CSettings() : multiviewer::CSettings(folder.getValue());
    if (sources.getValue().empty())
        settings.Load();
    else
        settings.Vevizerors[0] = MultiviewOf(sources.getValue(), name.getValue());
    multiviewer::Ipp::Init();
    // Before the first receiver: the receivers' frames come in the byte order of the device.
    const bool cudaReady = renderDevice.getValue() != 0 &&
                           multiviewer::CCuda::Instance()->Init(argc, const_cast<const char**>(argv), false, false);
    multiviewer::ActiveRenderDevice = multiviewer::ChooseRenderDevice(renderDevice.getValue(), cudaReady);
    const multiviewer::CompositorFactory makeCompositor = multiviewer::RenderDeviceCompositorFactory({});

    std::vector<std::unique_ptr<multiviewer::CMultiTransmitter>> compositors;
    for (size_t index = 0; index < settings.Vevizerors.size(); ++index)
    {
        multiviewer::VevizerorSettings& slot = settings.Vevizerors[index];
        if (slot.Layout == 0)
            continue;
        auto compositor = makeCompositor(static_cast<int>(index), slot, slot.Name);
        compositor->SetPreviewEnabled(false);
        compositor->Start();
        compositor->UpdateSettings(slot);
        std::printf("composing \"%s\" (layout %d, NDI output %s) on the %s\n", slot.Name.c_str(), slot.Layout,
                    slot.NdiOutput ? "on" : "off", multiviewer::ActiveRenderDevice == 1 ? "GPU" : "CPU");
        compositors.push_back(std::move(compositor));
    }
    if (compositors.empty())
    {
        std::fprintf(stderr, "No multiview in %ssettings.json: every slot is empty.\n", settings.PrefPath.c_str());
        return 1;
    }
    std::fflush(stdout);

    WaitForStop(stopSignals, seconds.getValue());
    compositors.clear();
    return 0;
}
