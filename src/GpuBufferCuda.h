#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <CudaGlInterop.h>

#include "GpuBuffer.h"

namespace multiviewer
{

// A buffer in CUDA device memory, in one of two forms:
// - CUDA-only (Create): plain device memory, linear (cudaMalloc) or pitched rows
//   (cudaMallocPitch). It owns no GL object and makes no GL call, so threads without a GL
//   context (the compositor's) make and use it. Its bytes are addressed as packed rows: for a
//   pitched buffer, byte offset o is column o mod row bytes of row o / row bytes.
// - GL-backed (CreateGl, CreateGlImmutable): a GL buffer registered with CUDA, whose device
//   pointer is valid while it is mapped.
class CGpuBufferCuda : public CGpuBuffer
{
public:
    // The CUDA-only form. Size 0 counts as 1. With row bytes and rows both above 0 the memory is
    // pitched and zero-filled; else linear and not cleared. Data, when given, fills it from the
    // start (dataLength bytes, the whole size for -1). A failed allocation leaves a buffer without
    // device memory, whose copies then fail.
    static std::unique_ptr<CGpuBufferCuda> Create(uint64_t size, const void* data = nullptr, int64_t dataLength = -1,
                                                  uint64_t rowBytes = 0, uint64_t rows = 0);
    // The GL-backed form, on the GL thread. Size 0 counts as 1.
    static std::unique_ptr<CGpuBufferCuda> CreateGl(GLenum target, uint64_t size, GLenum usage,
                                                    unsigned int registrationFlags, const void* data = nullptr,
                                                    int64_t dataLength = -1);
    static std::unique_ptr<CGpuBufferCuda> CreateGlImmutable(GLenum target, uint64_t size, GLbitfield storageFlags,
                                                             unsigned int registrationFlags, const void* data = nullptr,
                                                             int64_t dataLength = -1);

    CGpuBufferCuda(uint64_t size, const void* data, int64_t dataLength, uint64_t rowBytes, uint64_t rows);
    CGpuBufferCuda(GLenum target, GLenum usage, uint64_t size, bool immutable, unsigned int registrationFlags);

    // GL-backed: registers the new storage with CUDA and maps it, unless a resize is under way.
    void OnStorageAllocated() override;
    ~CGpuBufferCuda() override;
    void Resize(uint64_t newSize, bool keepContents) override;
    bool Save(std::ostream& output) override;
    bool Load(std::istream& input) override;
    // Host to device, length bytes at the offset; asynchronous on the stream when one is given (the
    // caller keeps the source alive until the stream is synchronised). False when the range lies
    // beyond the buffer or the copy fails.
    virtual bool Write(const void* source, uint64_t length, uint64_t offset, cudaStream_t stream = nullptr);
    // Device to host, the first length bytes; asynchronous on the stream when one is given.
    virtual bool Read(uint64_t length, void* destination, cudaStream_t stream = nullptr);

    // Maps a GL-backed buffer when needed; null for an absent buffer or one without memory.
    static void* GetDevicePointer(CGpuBufferCuda* buffer);
    // Row pitch in bytes of a pitched buffer, else 0.
    uint64_t GetPitch() const { return m_pitch; }
    bool IsCudaOnly() const { return m_cudaOnly; }

    bool Map();
    void Unmap();
    static void MapAll(const std::vector<CGpuBufferCuda*>& buffers);
    static void UnmapAll(const std::vector<CGpuBufferCuda*>& buffers);
    // Every byte 0.
    bool Clear();
    // A CUDA-only buffer of the same size holding a copy, made on the default stream.
    std::unique_ptr<CGpuBufferCuda> Clone();
    // Resizes a buffer of oldCount elements to newCount elements of the same size.
    static void ResizeElements(CGpuBufferCuda& buffer, uint64_t oldCount, uint64_t newCount, bool keepContents);

private:
    enum class Direction
    {
        ToDevice,
        ToHost,
    };
    // Copies packed host bytes to or from [offset, offset + length) of the device memory, row by row
    // for a pitched buffer.
    bool CopyPacked(Direction direction, void* host, uint64_t length, uint64_t offset, cudaStream_t stream);
    // The CUDA-only allocation of a size; pitched when row bytes are set. False when it failed.
    bool AllocateDevice(uint64_t size, bool zeroFill);
    // Logs, once per buffer, that a copy was asked of a CUDA-only buffer without device memory.
    bool RefuseWithoutMemory(const char* what);

    cudaGraphicsResource_t m_resource = nullptr;
    void* m_devicePointer = nullptr;
    unsigned int m_registrationFlags = 0;
    bool m_resizing = false;
    uint64_t m_pitch = 0;
    uint64_t m_rowBytes = 0;  // pitched CUDA-only buffers: bytes of a packed row
    bool m_cudaOnly = false;
    bool m_refusalLogged = false;
};

}  // namespace multiviewer
