// Emulated CUDA and OpenGL sharing: each registered GL object has a staging copy in emulated
// device memory that CUDA works on while the object is mapped; the GL thread uploads it after.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "CudaGlInterop.h"
#include "Emulator.h"

// Keeps a registry of GL buffers and 2D RGBA8 textures registered with the emulated runtime, each
// with a staging block allocated through cudaMalloc. Registering a buffer copies its GL contents
// into staging, and mapping hands CUDA either the staging pointer (buffers) or an array handle
// that the 2D array copies write into (textures). Unmapping is queued on the given stream and,
// when it runs, clears Mapped and sets Changed. The GL thread then calls
// SyncGraphicsResourcesForGl to upload every changed, unmapped resource into its GL object. The
// registry mutex guards membership and the Mapped and Changed flags, and the graphics resource
// counter follows each register and unregister.
struct MvEmulatedArray
{
    // The resource this array handle came from. Array copies look it up in the registry, so a
    // handle whose resource was unregistered is refused rather than followed.
    MvEmulatedGraphicsResource* Owner;
};

struct MvEmulatedGraphicsResource
{
    // Textures take the array path and are uploaded with glTexSubImage2D; buffers take the pointer
    // path and are also read back from GL when mapped.
    bool IsImage = false;
    GLuint Name = 0;
    GLenum Target = 0;
    // For images this is Width * Height * 4, tightly packed RGBA bytes.
    size_t Bytes = 0;
    int Width = 0;
    int Height = 0;
    std::thread::id GlThread;  // the registering thread, which owns the GL context
    void* Staging = nullptr;   // emulated device memory
    // Embedded in the resource, so the handle given out by cudaGraphicsSubResourceGetMappedArray
    // lives exactly as long as the resource and points back at it.
    MvEmulatedArray Array{this};
    bool Mapped = false;  // under the registry's mutex
    // Set once an unmap has run and cleared after the upload to GL. While it is set, mapping a
    // buffer again skips the readback, so CUDA's writes not yet uploaded stay in staging.
    bool Changed = false;
};

namespace
{

using mvcuemu::detail::Enter;
using mvcuemu::detail::EnterWithDevice;
using mvcuemu::detail::Result;

struct Registry
{
    std::mutex Mutex;
    // The map owns each resource and is keyed by its address, which is also the handle given to
    // callers; IsLive checks membership so a stale handle is refused before it is dereferenced.
    std::map<MvEmulatedGraphicsResource*, std::unique_ptr<MvEmulatedGraphicsResource>> Resources;
};

Registry& Resources()
{
    // Never destroyed: objects that are themselves destroyed at exit (singletons holding device or
    // page-locked memory) still call into the runtime then.
    static Registry* registry = new Registry;
    return *registry;
}

bool IsLive(Registry& registry, cudaGraphicsResource_t resource)
{
    // Keys are unique, so the count is 0 or 1.
    return registry.Resources.count(resource) == 1;
}

void ReadBufferFromGl(MvEmulatedGraphicsResource& resource)
{
    GLint previous = 0;
    // The caller's copy-read binding is saved and restored, so reading back leaves GL state as it
    // was. The GL context must be current on the calling thread.
    glGetIntegerv(GL_COPY_READ_BUFFER_BINDING, &previous);
    glBindBuffer(GL_COPY_READ_BUFFER, resource.Name);
    // Reads the whole buffer into staging, Bytes bytes from offset 0.
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(resource.Bytes), resource.Staging);
    glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(previous));
}

void UploadToGl(const MvEmulatedGraphicsResource& resource)
{
    if (!resource.IsImage)
    {
        GLint previous = 0;
        glGetIntegerv(GL_COPY_WRITE_BUFFER_BINDING, &previous);
        glBindBuffer(GL_COPY_WRITE_BUFFER, resource.Name);
        glBufferSubData(GL_COPY_WRITE_BUFFER, 0, static_cast<GLsizeiptr>(resource.Bytes), resource.Staging);
        glBindBuffer(GL_COPY_WRITE_BUFFER, static_cast<GLuint>(previous));
        return;
    }
    GLint previous = 0;
    GLint alignment = 4;
    GLint rowLength = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    // Forces packed 4-byte rows so the staging block, Width * 4 bytes per row with no padding, is
    // read as laid out. For example Width 3 gives rows of 12 bytes. The caller's unpack state is
    // put back afterwards.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(resource.Target, resource.Name);
    // Replaces all of level 0 as RGBA bytes.
    glTexSubImage2D(resource.Target, 0, 0, 0, resource.Width, resource.Height, GL_RGBA, GL_UNSIGNED_BYTE,
                    resource.Staging);
    glBindTexture(resource.Target, static_cast<GLuint>(previous));
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
}

cudaError_t Register(cudaGraphicsResource_t* handle, std::unique_ptr<MvEmulatedGraphicsResource> resource)
{
    // cudaMalloc records staging as device memory, so the emulated copies and memsets are
    // bounds-checked against it. On failure nothing is registered and the resource is dropped.
    if (cudaMalloc(&resource->Staging, resource->Bytes) != cudaSuccess)
        return Result(cudaErrorMemoryAllocation);
    // Buffers start with GL's current content. Images are not read back, so they start zeroed.
    if (!resource->IsImage)
        ReadBufferFromGl(*resource);
    else
        std::memset(resource->Staging, 0, resource->Bytes);
    Registry& registry = Resources();
    std::lock_guard lock(registry.Mutex);
    *handle = resource.get();
    registry.Resources[resource.get()] = std::move(resource);
    // The shared counter is what CountLiveObjects reports for the leak check.
    mvcuemu::detail::CountGraphicsResource(1);
    return cudaSuccess;
}

}  // namespace

cudaError_t cudaGraphicsGLRegisterBuffer(cudaGraphicsResource_t* handle, GLuint buffer, unsigned int flags)
{
    if (cudaError_t error = EnterWithDevice("cudaGraphicsGLRegisterBuffer"))
        return error;
    if (handle == nullptr || buffer == 0)
        return Result(cudaErrorInvalidValue);
    GLint previous = 0;
    GLint64 bytes = 0;
    glGetIntegerv(GL_COPY_READ_BUFFER_BINDING, &previous);
    glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    // The size is queried through the copy-read binding, which is restored at once. A buffer
    // without storage reports 0 and is refused below.
    glGetBufferParameteri64v(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &bytes);
    glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(previous));
    if (bytes <= 0)
        return Result(cudaErrorInvalidValue);
    auto resource = std::make_unique<MvEmulatedGraphicsResource>();
    resource->Name = buffer;
    resource->Target = GL_ARRAY_BUFFER;
    resource->Bytes = static_cast<size_t>(bytes);
    // Only this thread may read the buffer back on a later map, because it owns the GL context.
    resource->GlThread = std::this_thread::get_id();
    return Register(handle, std::move(resource));
}

cudaError_t cudaGraphicsGLRegisterImage(cudaGraphicsResource_t* handle, GLuint image, GLenum target, unsigned int flags)
{
    if (cudaError_t error = EnterWithDevice("cudaGraphicsGLRegisterImage"))
        return error;
    // Only GL_TEXTURE_2D is accepted, and name 0 is refused.
    if (handle == nullptr || image == 0 || target != GL_TEXTURE_2D)
        return Result(cudaErrorInvalidValue);
    GLint previous = 0;
    GLint width = 0;
    GLint height = 0;
    GLint format = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(target, image);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_HEIGHT, &height);
    glGetTexLevelParameteriv(target, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glBindTexture(target, static_cast<GLuint>(previous));
    // Four 8-bit channels are what the program shares; other formats are not emulated.
    if (width <= 0 || height <= 0 || (format != GL_RGBA && format != GL_RGBA8))
        return Result(cudaErrorInvalidValue);
    auto resource = std::make_unique<MvEmulatedGraphicsResource>();
    resource->IsImage = true;
    resource->Name = image;
    resource->Target = target;
    resource->Width = width;
    resource->Height = height;
    // Example: 640 x 480 gives 640 * 480 * 4 = 1,228,800 bytes.
    resource->Bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    resource->GlThread = std::this_thread::get_id();
    return Register(handle, std::move(resource));
}

cudaError_t cudaGraphicsUnregisterResource(cudaGraphicsResource_t handle)
{
    // Enter rather than EnterWithDevice, so a resource can be unregistered even without a device.
    // An injected failure is still returned at the end after the resource is gone.
    const cudaError_t earlier = Enter("cudaGraphicsUnregisterResource");
    std::unique_ptr<MvEmulatedGraphicsResource> resource;
    {
        Registry& registry = Resources();
        std::lock_guard lock(registry.Mutex);
        auto found = registry.Resources.find(handle);
        if (found == registry.Resources.end())
            return Result(cudaErrorInvalidResourceHandle);
        // The resource is moved out under the lock and freed after it is released. cudaFree waits
        // for blocking streams, and their queued unmap work takes this same mutex, so freeing
        // under the lock could wait forever.
        resource = std::move(found->second);
        registry.Resources.erase(found);
    }
    mvcuemu::detail::CountGraphicsResource(-1);
    // A queued unmap that runs after this finds the resource no longer live and skips it.
    cudaFree(resource->Staging);
    return earlier;
}

cudaError_t cudaGraphicsMapResources(int count, cudaGraphicsResource_t* handles, cudaStream_t stream)
{
    if (cudaError_t error = EnterWithDevice("cudaGraphicsMapResources"))
        return error;
    if (count <= 0 || handles == nullptr)
        return Result(cudaErrorInvalidValue);
    Registry& registry = Resources();
    std::lock_guard lock(registry.Mutex);
    // Every handle is checked before any is marked, so a failing call leaves all mapped states
    // unchanged.
    for (int i = 0; i < count; ++i)
    {
        if (!IsLive(registry, handles[i]))
            return Result(cudaErrorInvalidResourceHandle);
        if (handles[i]->Mapped)
            return Result(cudaErrorAlreadyMapped);
    }
    for (int i = 0; i < count; ++i)
    {
        MvEmulatedGraphicsResource& resource = *handles[i];
        // Buffers are re-read from GL only on the registering thread, which owns the context, and
        // only when no CUDA changes are waiting for upload.
        if (!resource.IsImage && resource.GlThread == std::this_thread::get_id() && !resource.Changed)
            ReadBufferFromGl(resource);
        resource.Mapped = true;
    }
    return cudaSuccess;
}

cudaError_t cudaGraphicsUnmapResources(int count, cudaGraphicsResource_t* handles, cudaStream_t stream)
{
    if (cudaError_t error = EnterWithDevice("cudaGraphicsUnmapResources"))
        return error;
    if (count <= 0 || handles == nullptr)
        return Result(cudaErrorInvalidValue);
    std::vector<MvEmulatedGraphicsResource*> unmapping;
    {
        Registry& registry = Resources();
        std::lock_guard lock(registry.Mutex);
        for (int i = 0; i < count; ++i)
        {
            if (!IsLive(registry, handles[i]))
                return Result(cudaErrorInvalidResourceHandle);
            if (!handles[i]->Mapped)
                return Result(cudaErrorNotMapped);
        }
        // The handles are copied, so the queued work does not depend on the caller's array after
        // this returns.
        unmapping.assign(handles, handles + count);
    }
    // The staging copies are GL's again once the work queued before the unmap has run.
    mvcuemu::Submit(stream, [unmapping] {
        // Until this runs, Mapped stays true: mapping again reports already mapped, and
        // IsMappedForCuda still answers true.
        Registry& registry = Resources();
        std::lock_guard lock(registry.Mutex);
        for (MvEmulatedGraphicsResource* resource : unmapping)
        {
            // A resource unregistered before the queued work ran is skipped.
            if (!IsLive(registry, resource))
                continue;
            resource->Mapped = false;
            resource->Changed = true;
        }
    });
    return cudaSuccess;
}

cudaError_t cudaGraphicsResourceGetMappedPointer(void** pointer, size_t* size, cudaGraphicsResource_t handle)
{
    if (cudaError_t error = EnterWithDevice("cudaGraphicsResourceGetMappedPointer"))
        return error;
    Registry& registry = Resources();
    std::lock_guard lock(registry.Mutex);
    if (!IsLive(registry, handle))
        return Result(cudaErrorInvalidResourceHandle);
    if (!handle->Mapped)
        return Result(cudaErrorNotMapped);
    // Images are reachable only through the array path.
    if (handle->IsImage)
        return Result(cudaErrorNotMappedAsPointer);
    if (pointer == nullptr || size == nullptr)
        return Result(cudaErrorInvalidValue);
    *pointer = handle->Staging;
    *size = handle->Bytes;
    return cudaSuccess;
}

cudaError_t cudaGraphicsSubResourceGetMappedArray(cudaArray_t* array, cudaGraphicsResource_t handle,
                                                  unsigned int arrayIndex, unsigned int mipLevel)
{
    if (cudaError_t error = EnterWithDevice("cudaGraphicsSubResourceGetMappedArray"))
        return error;
    Registry& registry = Resources();
    std::lock_guard lock(registry.Mutex);
    if (!IsLive(registry, handle))
        return Result(cudaErrorInvalidResourceHandle);
    if (!handle->Mapped)
        return Result(cudaErrorNotMapped);
    if (!handle->IsImage)
        return Result(cudaErrorNotMappedAsArray);
    // Only subresource 0, mip level 0 exists.
    if (array == nullptr || arrayIndex != 0 || mipLevel != 0)
        return Result(cudaErrorInvalidValue);
    *array = &handle->Array;
    return cudaSuccess;
}

namespace
{

// Checks the array and the target region under the registry mutex and computes the destination
// inside staging. It then lets go of the mutex and passes the copy to cudaMemcpy2D or its async
// form, which check the source end and copy.
cudaError_t CopyToArray(const char* name, cudaArray_t array, size_t widthOffset, size_t heightOffset,
                        const void* source, size_t sourcePitch, size_t width, size_t height, cudaMemcpyKind kind,
                        cudaStream_t stream, bool synchronous)
{
    if (cudaError_t error = EnterWithDevice(name))
        return error;
    void* destination = nullptr;
    size_t destinationPitch = 0;
    {
        Registry& registry = Resources();
        std::lock_guard lock(registry.Mutex);
        if (array == nullptr || !IsLive(registry, array->Owner))
            return Result(cudaErrorInvalidResourceHandle);
        const MvEmulatedGraphicsResource& resource = *array->Owner;
        if (!resource.Mapped)
            return Result(cudaErrorNotMapped);
        // The width and widthOffset are in bytes and the heights are in rows. Example: Width 100
        // gives a pitch of 400, so widthOffset 8 plus width 392 fits, but width 396 is refused.
        destinationPitch = static_cast<size_t>(resource.Width) * 4;
        if (widthOffset + width > destinationPitch || heightOffset + height > static_cast<size_t>(resource.Height))
            return Result(cudaErrorInvalidValue);
        // Example: heightOffset 2, widthOffset 8 and pitch 400 give staging + 808.
        destination = static_cast<unsigned char*>(resource.Staging) + heightOffset * destinationPitch + widthOffset;
    }
    // The destination is always staging, which is device memory, so the kind only decides the
    // source end: host sources become HostToDevice and all others DeviceToDevice.
    const cudaMemcpyKind toDevice = kind == cudaMemcpyHostToHost || kind == cudaMemcpyHostToDevice
                                        ? cudaMemcpyHostToDevice
                                        : cudaMemcpyDeviceToDevice;
    return synchronous
               ? cudaMemcpy2D(destination, destinationPitch, source, sourcePitch, width, height, toDevice)
               : cudaMemcpy2DAsync(destination, destinationPitch, source, sourcePitch, width, height, toDevice, stream);
}

}  // namespace

cudaError_t cudaMemcpy2DToArray(cudaArray_t destination, size_t widthOffset, size_t heightOffset, const void* source,
                                size_t sourcePitch, size_t width, size_t height, cudaMemcpyKind kind)
{
    // The synchronous form passes the null stream, which the synchronous copy ignores.
    return CopyToArray("cudaMemcpy2DToArray", destination, widthOffset, heightOffset, source, sourcePitch, width,
                       height, kind, nullptr, true);
}

cudaError_t cudaMemcpy2DToArrayAsync(cudaArray_t destination, size_t widthOffset, size_t heightOffset,
                                     const void* source, size_t sourcePitch, size_t width, size_t height,
                                     cudaMemcpyKind kind, cudaStream_t stream)
{
    return CopyToArray("cudaMemcpy2DToArrayAsync", destination, widthOffset, heightOffset, source, sourcePitch, width,
                       height, kind, stream, false);
}

namespace mvcuda
{

// Runs on the GL thread. It uploads each resource whose unmap has run and that has not been mapped
// again, then clears Changed. The registry mutex is held across the GL calls.
void SyncGraphicsResourcesForGl()
{
    Registry& registry = Resources();
    std::lock_guard lock(registry.Mutex);
    for (auto& [handle, resource] : registry.Resources)
    {
        if (resource->Mapped || !resource->Changed)
            continue;
        UploadToGl(*resource);
        resource->Changed = false;
    }
}

bool IsMappedForCuda(GLuint name)
{
    Registry& registry = Resources();
    std::lock_guard lock(registry.Mutex);
    // Two entries can share a name if it was registered twice; the answer is true if any of them
    // is mapped.
    return std::any_of(registry.Resources.begin(), registry.Resources.end(),
                       [name](const auto& entry) { return entry.second->Name == name && entry.second->Mapped; });
}

}  // namespace mvcuda
