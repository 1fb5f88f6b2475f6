#pragma once

// CUDA and OpenGL sharing buffers and textures (link platform_cuda_gl). With the real runtime,
// CUDA writes GL's memory itself. The emulation keeps a staging copy of each registered GL object:
// registering (on the GL thread) reads its size and format; mapping hands CUDA the staging copy
// (a buffer's refreshed from GL when the mapping thread is the one that registered it, which owns
// the context); unmapping marks the copy changed; and the GL thread's SyncGraphicsResourcesForGl
// uploads changed copies into GL. Code that draws a GL object CUDA writes calls the sync first and
// does not draw the object while IsMappedForCuda says CUDA has it.

#include <GL/glew.h>

#include "CudaRuntime.h"

#if MV_CUDA_REAL
#include <cuda_gl_interop.h>
#else
cudaError_t cudaGraphicsGLRegisterBuffer(cudaGraphicsResource_t* resource, GLuint buffer, unsigned int flags);
cudaError_t cudaGraphicsGLRegisterImage(cudaGraphicsResource_t* resource, GLuint image, GLenum target,
                                        unsigned int flags);
cudaError_t cudaGraphicsUnregisterResource(cudaGraphicsResource_t resource);
cudaError_t cudaGraphicsMapResources(int count, cudaGraphicsResource_t* resources, cudaStream_t stream = 0);
cudaError_t cudaGraphicsUnmapResources(int count, cudaGraphicsResource_t* resources, cudaStream_t stream = 0);
cudaError_t cudaGraphicsResourceGetMappedPointer(void** pointer, size_t* size, cudaGraphicsResource_t resource);
cudaError_t cudaGraphicsSubResourceGetMappedArray(cudaArray_t* array, cudaGraphicsResource_t resource,
                                                  unsigned int arrayIndex, unsigned int mipLevel);
cudaError_t cudaMemcpy2DToArray(cudaArray_t destination, size_t widthOffset, size_t heightOffset, const void* source,
                                size_t sourcePitch, size_t width, size_t height, cudaMemcpyKind kind);
cudaError_t cudaMemcpy2DToArrayAsync(cudaArray_t destination, size_t widthOffset, size_t heightOffset,
                                     const void* source, size_t sourcePitch, size_t width, size_t height,
                                     cudaMemcpyKind kind, cudaStream_t stream = 0);
#endif

namespace mvcuda
{

// On the GL thread, with its context current: brings every registered GL object that CUDA changed
// and no longer has mapped up to date. Does nothing with the real runtime.
void SyncGraphicsResourcesForGl();
// True while CUDA has the GL buffer or texture of that name mapped (emulation); always false with
// the real runtime, where callers keep GL away by their own locking.
bool IsMappedForCuda(GLuint name);

}  // namespace mvcuda
