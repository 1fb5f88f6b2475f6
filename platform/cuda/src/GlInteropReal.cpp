// With the real runtime CUDA writes GL's memory itself: nothing to bring up to date, and GL is kept
// away from mapped objects by the callers' own locking.
#include "CudaGlInterop.h"

namespace mvcuda
{

void SyncGraphicsResourcesForGl() {}

bool IsMappedForCuda(GLuint)
{
    return false;
}

}  // namespace mvcuda
