/*
 * Holds buffer bytes in CUDA device memory, either its own allocation or a GL buffer registered
 * with CUDA. CUDA-only buffers copy through CopyPacked, which lays packed host rows out at the
 * device pitch. GL-backed buffers let the base class manage GL storage; OnStorageAllocated
 * registers each new storage and maps it for a device pointer, which Unmap, UnmapAll and Resize
 * clear. Write, Read, Save and Load use that pointer when present, fall back to the base GL
 * mapping for an unmapped GL-backed buffer, and refuse a CUDA-only one without memory.
 */
#include "GpuBufferCuda.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include <easylogging++.h>

namespace multiviewer
{

std::unique_ptr<CGpuBufferCuda> CGpuBufferCuda::Create(uint64_t size, const void* data, int64_t dataLength,
                                                       uint64_t rowBytes, uint64_t rows)
{
    return std::make_unique<CGpuBufferCuda>(size == 0 ? 1 : size, data, dataLength, rowBytes, rows);
}

CGpuBufferCuda::CGpuBufferCuda(uint64_t size, const void* data, int64_t dataLength, uint64_t rowBytes, uint64_t rows)
    : CGpuBuffer(size), m_cudaOnly(true)
{
    if (rowBytes > 0 && rows > 0)
        m_rowBytes = rowBytes;
    // Room is the larger of size and rowBytes * rows: size 1000 with 100-byte rows and 12 rows
    // gets 12 pitched rows. A failed allocation or no data ends here.
    if (!AllocateDevice(std::max(size, m_rowBytes * rows), m_rowBytes > 0) || data == nullptr)
        return;
    // A negative length means the whole size and a longer one is cut to it: 5000 bytes into a
    // 1000-byte buffer copies 1000.
    const uint64_t length = dataLength < 0 ? size : std::min(static_cast<uint64_t>(dataLength), size);
    // Packed rows land at the pitch, not as one block across the row padding.
    CopyPacked(Direction::ToDevice, const_cast<void*>(data), length, 0, nullptr);
}

CGpuBufferCuda::CGpuBufferCuda(GLenum target, GLenum usage, uint64_t size, bool immutable,
                               unsigned int registrationFlags)
    : CGpuBuffer(target, usage, size, immutable), m_registrationFlags(registrationFlags)
{}

std::unique_ptr<CGpuBufferCuda> CGpuBufferCuda::CreateGl(GLenum target, uint64_t size, GLenum usage,
                                                         unsigned int registrationFlags, const void* data,
                                                         int64_t dataLength)
{
    // Allocate runs after construction so its OnStorageAllocated call reaches this class's
    // override.
    auto buffer = std::make_unique<CGpuBufferCuda>(target, usage, size == 0 ? 1 : size, false, registrationFlags);
    buffer->Allocate(target, usage, 0, data, dataLength);
    return buffer;
}

std::unique_ptr<CGpuBufferCuda> CGpuBufferCuda::CreateGlImmutable(GLenum target, uint64_t size, GLbitfield storageFlags,
                                                                  unsigned int registrationFlags, const void* data,
                                                                  int64_t dataLength)
{
    auto buffer = std::make_unique<CGpuBufferCuda>(target, 0, size == 0 ? 1 : size, true, registrationFlags);
    buffer->Allocate(target, 0, storageFlags, data, dataLength);
    return buffer;
}

CGpuBufferCuda::~CGpuBufferCuda()
{
    if (m_cudaOnly)
    {
        cudaFree(m_devicePointer);
        return;
    }
    // Unmapping and unregistering happen here because the base destructor, which runs next,
    // deletes the GL name.
    Unmap();
    if (m_resource != nullptr)
        cudaGraphicsUnregisterResource(m_resource);
}

// New memory is obtained before the old is freed, so a failure keeps the old pointer and pitch.
bool CGpuBufferCuda::AllocateDevice(uint64_t size, bool zeroFill)
{
    void* memory = nullptr;
    size_t pitch = 0;
    uint64_t bytes = size;
    if (m_rowBytes > 0)
    {
        // Rows round up: 250 bytes at 100 per row take 3 rows, and the zero fill covers pitch * 3
        // bytes, padding included.
        const uint64_t rows = (size + m_rowBytes - 1) / m_rowBytes;
        if (cudaMallocPitch(&memory, &pitch, m_rowBytes, rows) != cudaSuccess)
            return false;
        bytes = pitch * rows;
    }
    else if (cudaMalloc(&memory, size) != cudaSuccess)
    {
        return false;
    }
    if (zeroFill && cudaMemset(memory, 0, bytes) != cudaSuccess)
    {
        cudaFree(memory);
        return false;
    }
    cudaFree(m_devicePointer);
    m_devicePointer = memory;
    m_pitch = pitch;
    return true;
}

bool CGpuBufferCuda::RefuseWithoutMemory(const char* what)
{
    // Logs only the first refusal per buffer and always returns false, for callers to return
    // directly.
    if (!m_refusalLogged)
        LOG(ERROR) << "GPU buffer without device memory: " << what << " refused";
    m_refusalLogged = true;
    return false;
}

bool CGpuBufferCuda::CopyPacked(Direction direction, void* host, uint64_t length, uint64_t offset, cudaStream_t stream)
{
    auto* device = static_cast<uint8_t*>(m_devicePointer);
    auto* bytes = static_cast<uint8_t*>(host);
    const cudaMemcpyKind kind = direction == Direction::ToDevice ? cudaMemcpyHostToDevice : cudaMemcpyDeviceToHost;
    // Captures bytes by reference, so each call uses wherever bytes has advanced to; without a
    // stream the copy is synchronous.
    auto copy = [&](uint8_t* deviceStart, uint64_t count) {
        void* to = direction == Direction::ToDevice ? static_cast<void*>(deviceStart) : bytes;
        const void* from = direction == Direction::ToDevice ? static_cast<const void*>(bytes) : deviceStart;
        return (stream ? cudaMemcpyAsync(to, from, count, kind, stream) : cudaMemcpy(to, from, count, kind)) ==
               cudaSuccess;
    };
    if (length == 0)
        return true;
    if (m_rowBytes == 0)
        return copy(device + offset, length);

    // With 100-byte rows, offset 250 and length 400: the head copies 50 bytes to finish row 2, one
    // 2D copy fills rows 3 to 5, and the tail puts 50 bytes at the start of row 6.
    uint64_t row = offset / m_rowBytes;
    const uint64_t column = offset % m_rowBytes;
    if (column != 0)
    {
        const uint64_t head = std::min(length, m_rowBytes - column);
        if (!copy(device + row * m_pitch + column, head))
            return false;
        bytes += head;
        length -= head;
        ++row;
    }
    const uint64_t wholeRows = length / m_rowBytes;
    if (wholeRows > 0)
    {
        uint8_t* start = device + row * m_pitch;
        void* to = direction == Direction::ToDevice ? static_cast<void*>(start) : bytes;
        const void* from = direction == Direction::ToDevice ? static_cast<const void*>(bytes) : start;
        // Host rows are packed at row bytes and device rows sit at the pitch, so the two pitches
        // swap with the direction.
        const size_t toPitch = direction == Direction::ToDevice ? m_pitch : m_rowBytes;
        const size_t fromPitch = direction == Direction::ToDevice ? m_rowBytes : m_pitch;
        const cudaError_t error =
            stream ? cudaMemcpy2DAsync(to, toPitch, from, fromPitch, m_rowBytes, wholeRows, kind, stream)
                   : cudaMemcpy2D(to, toPitch, from, fromPitch, m_rowBytes, wholeRows, kind);
        if (error != cudaSuccess)
            return false;
        bytes += wholeRows * m_rowBytes;
        row += wholeRows;
    }
    const uint64_t tail = length % m_rowBytes;
    return tail == 0 || copy(device + row * m_pitch, tail);
}

void CGpuBufferCuda::OnStorageAllocated()
{
    if (m_cudaOnly)
        return;
    cudaGraphicsGLRegisterBuffer(&m_resource, GetGlName(), m_registrationFlags);
    // During Resize the new storage stays unmapped while base Resize still copies into it through
    // GL; Map or GetDevicePointer maps it later.
    if (!m_resizing && m_devicePointer == nullptr)
        Map();
}

bool CGpuBufferCuda::Map()
{
    // With nothing to map it reports whether a pointer exists, which for a CUDA-only buffer means
    // whether it has memory.
    if (m_cudaOnly || m_devicePointer != nullptr || m_resource == nullptr)
        return m_devicePointer != nullptr;
    if (cudaGraphicsMapResources(1, &m_resource, nullptr) != cudaSuccess)
        return false;
    size_t mappedBytes = 0;
    if (cudaGraphicsResourceGetMappedPointer(&m_devicePointer, &mappedBytes, m_resource) != cudaSuccess)
        m_devicePointer = nullptr;
    return m_devicePointer != nullptr;
}

void CGpuBufferCuda::Unmap()
{
    if (m_cudaOnly || m_devicePointer == nullptr)
        return;
    m_devicePointer = nullptr;
    cudaGraphicsUnmapResources(1, &m_resource, nullptr);
}

void CGpuBufferCuda::MapAll(const std::vector<CGpuBufferCuda*>& buffers)
{
    std::vector<cudaGraphicsResource_t> resources;
    std::vector<CGpuBufferCuda*> mapping;
    for (CGpuBufferCuda* buffer : buffers)
    {
        // Only registered, unmapped GL-backed buffers are gathered and mapped in one call; if none
        // qualify or the call fails, none gets a pointer.
        if (!buffer->m_cudaOnly && buffer->m_devicePointer == nullptr && buffer->m_resource != nullptr)
        {
            resources.push_back(buffer->m_resource);
            mapping.push_back(buffer);
        }
    }
    if (resources.empty() ||
        cudaGraphicsMapResources(static_cast<int>(resources.size()), resources.data(), nullptr) != cudaSuccess)
        return;
    for (CGpuBufferCuda* buffer : mapping)
    {
        size_t mappedBytes = 0;
        if (cudaGraphicsResourceGetMappedPointer(&buffer->m_devicePointer, &mappedBytes, buffer->m_resource) !=
            cudaSuccess)
            buffer->m_devicePointer = nullptr;
    }
}

void CGpuBufferCuda::UnmapAll(const std::vector<CGpuBufferCuda*>& buffers)
{
    std::vector<cudaGraphicsResource_t> resources;
    for (CGpuBufferCuda* buffer : buffers)
    {
        if (!buffer->m_cudaOnly && buffer->m_devicePointer != nullptr)
        {
            buffer->m_devicePointer = nullptr;
            resources.push_back(buffer->m_resource);
        }
    }
    if (!resources.empty())
        cudaGraphicsUnmapResources(static_cast<int>(resources.size()), resources.data(), nullptr);
}

void CGpuBufferCuda::Resize(uint64_t newSize, bool keepContents)
{
    if (newSize == GetSize())
        return;
    if (!m_cudaOnly)
    {
        // The base replaces the GL name, so the old registration is dropped here and
        // OnStorageAllocated registers the new one, unmapped; Write and Read then go through GL
        // until Map.
        Unmap();
        if (m_resource != nullptr)
            cudaGraphicsUnregisterResource(m_resource);
        m_resource = nullptr;
        m_resizing = true;
        CGpuBuffer::Resize(newSize, keepContents);
        m_resizing = false;
        return;
    }
    if (m_devicePointer == nullptr)
    {
        RefuseWithoutMemory("resize");
        return;
    }
    void* old = m_devicePointer;
    const uint64_t oldPitch = m_pitch;
    const uint64_t oldSize = GetSize();
    m_devicePointer = nullptr;  // kept in old until the new memory holds what is kept
    // AllocateDevice frees what m_devicePointer holds, null here, so the old memory outlives the
    // allocation.
    if (!AllocateDevice(newSize, m_rowBytes > 0))
    {
        m_devicePointer = old;
        m_pitch = oldPitch;
        LOG(ERROR) << "GPU buffer resize to " << newSize << " bytes failed; the buffer keeps its " << oldSize;
        return;
    }
    // Pitched copies round up to whole rows: keeping 250 bytes of 100-byte rows copies 3 rows,
    // each at its own buffer's pitch.
    if (keepContents)
    {
        const uint64_t kept = std::min(oldSize, newSize);
        if (m_rowBytes == 0)
            cudaMemcpy(m_devicePointer, old, kept, cudaMemcpyDeviceToDevice);
        else
            cudaMemcpy2D(m_devicePointer, m_pitch, old, oldPitch, m_rowBytes, (kept + m_rowBytes - 1) / m_rowBytes,
                         cudaMemcpyDeviceToDevice);
    }
    cudaFree(old);
    SetSize(newSize);
}

bool CGpuBufferCuda::Write(const void* source, uint64_t length, uint64_t offset, cudaStream_t stream)
{
    if (!Fits(offset, length))
        return false;
    if (m_devicePointer != nullptr)
        return CopyPacked(Direction::ToDevice, const_cast<void*>(source), length, offset, stream);
    if (m_cudaOnly)
        return RefuseWithoutMemory("write");
    // An unmapped GL-backed buffer falls back to the base Upload through a GL mapping, which takes
    // no stream and so copies at once.
    return Upload(source, length, offset);
}

bool CGpuBufferCuda::Read(uint64_t length, void* destination, cudaStream_t stream)
{
    if (!Fits(0, length))
        return false;
    if (m_devicePointer != nullptr)
        return CopyPacked(Direction::ToHost, destination, length, 0, stream);
    if (m_cudaOnly)
        return RefuseWithoutMemory("read");
    return Download(length, destination);
}

bool CGpuBufferCuda::Save(std::ostream& output)
{
    if (m_devicePointer == nullptr)
        return m_cudaOnly ? RefuseWithoutMemory("save") : CGpuBuffer::Save(output);
    // Checked before the host copy is allocated, since the count cannot hold 2^31 bytes or more;
    // the bytes come back through a synchronous Read.
    if (GetSize() > static_cast<uint64_t>(INT32_MAX))
        return false;
    auto bytes = std::make_unique<uint8_t[]>(GetSize());
    if (!Read(GetSize(), bytes.get()) || !WriteStreamCount(output, GetSize()))
        return false;
    output.write(reinterpret_cast<const char*>(bytes.get()), static_cast<std::streamsize>(GetSize()));
    return static_cast<bool>(output);
}

bool CGpuBufferCuda::Load(std::istream& input)
{
    if (m_devicePointer == nullptr)
        return m_cudaOnly ? RefuseWithoutMemory("load") : CGpuBuffer::Load(input);
    std::unique_ptr<uint8_t[]> bytes;
    uint64_t count = 0;
    if (!ReadStream(input, bytes, count))
        return false;
    // Count 0 keeps one byte, as Create does; the size check catches a CUDA-only resize that
    // failed and kept its old size.
    Resize(count == 0 ? 1 : count, false);
    if (GetSize() != (count == 0 ? 1 : count))
        return false;
    // A GL-backed resize leaves the buffer unmapped, so this write goes through Upload; a count of
    // 0 writes nothing and succeeds.
    return Write(bytes.get(), count, 0);
}

void* CGpuBufferCuda::GetDevicePointer(CGpuBufferCuda* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    buffer->Map();
    return buffer->m_devicePointer;
}

bool CGpuBufferCuda::Clear()
{
    if (!Map())
        return false;
    // Pitched memory is cleared with its padding, pitch times the rounded-up row count; GL-backed
    // buffers have no row bytes and clear just their size.
    const uint64_t bytes = m_rowBytes > 0 ? m_pitch * ((GetSize() + m_rowBytes - 1) / m_rowBytes) : GetSize();
    return cudaMemset(m_devicePointer, 0, bytes) == cudaSuccess;
}

std::unique_ptr<CGpuBufferCuda> CGpuBufferCuda::Clone()
{
    // A linear source gives 0 rows and so a linear clone; a pitched clone has its own pitch, so
    // the 2D copy uses both pitches.
    const uint64_t rows = m_rowBytes > 0 ? (GetSize() + m_rowBytes - 1) / m_rowBytes : 0;
    auto clone = Create(GetSize(), nullptr, -1, m_rowBytes, rows);
    // A clone without memory, or a source that cannot be mapped, comes back uncopied; the copy is
    // queued on the default stream and not awaited.
    if (clone->m_devicePointer == nullptr || !Map())
        return clone;
    if (m_rowBytes > 0)
        cudaMemcpy2DAsync(clone->m_devicePointer, clone->m_pitch, m_devicePointer, m_pitch, m_rowBytes, rows,
                          cudaMemcpyDeviceToDevice, nullptr);
    else
        cudaMemcpyAsync(clone->m_devicePointer, m_devicePointer, GetSize(), cudaMemcpyDeviceToDevice, nullptr);
    return clone;
}

void CGpuBufferCuda::ResizeElements(CGpuBufferCuda& buffer, uint64_t oldCount, uint64_t newCount, bool keepContents)
{
    if (oldCount == 0)
        return;
    // Element size comes from the current size: 480 bytes over 10 elements is 48, so 15 elements
    // make 720 bytes; oldCount 0 returned above, before any division.
    buffer.Resize(newCount * (buffer.GetSize() / oldCount), keepContents);
}

}  // namespace multiviewer
