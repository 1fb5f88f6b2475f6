/*
 * Holds this run's render device and resolves a setting to it: any nonzero setting means the GPU,
 * but only when CUDA started.
 */
#include "RenderDevice.h"

#include <easylogging++.h>

namespace multiviewer
{

std::atomic<int32_t> ActiveRenderDevice{0};

int32_t ChooseRenderDevice(int32_t setting, bool cudaReady)
{
    if (setting == 0)
        return 0;
    if (!cudaReady)
    {
        LOG(WARNING) << "Render device " << setting << " needs CUDA, which did not start; composing on the CPU";
        return 0;
    }
    return 1;
}

}  // namespace multiviewer
