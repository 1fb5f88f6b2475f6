#pragma once

#include "PictureMemory.h"

#include <GL/glew.h>

#include <memory>
#include <mutex>
#include <vector>

namespace multiviewer
{

// Picture memory in GL pixel-unpack buffers, each mapped for good (persistently and
// coherently), so a picture written into one is uploaded into a texture by the driver from
// where it lies: on a graphics card a transfer the card makes itself, without the copy of the
// picture that an upload from ordinary memory costs the calling thread. Buffers are lent from
// any thread; everything else runs on the thread whose GL context made the pool. A buffer is
// lent again only after GL has finished reading it.
//
// Whoever holds lent memory must give it back before the GL context goes: a buffer still lent
// when the pool is closed is left mapped, but the context takes it with it.
class CPixelUnpackPool : public IPictureMemory, public std::enable_shared_from_this<CPixelUnpackPool>
{
public:
    // Null when the driver cannot map buffers persistently (GL 4.4 or ARB_buffer_storage).
    static std::shared_ptr<CPixelUnpackPool> Create();
    ~CPixelUnpackPool();

    std::shared_ptr<uint8_t[]> Lend(size_t bytes) override;

    // When bytes lies at the start of one of the pool's buffers: binds that buffer as the pixel
    // source (GL_PIXEL_UNPACK_BUFFER) and returns true; the caller then uploads with a null
    // pixel pointer and calls Uploaded.
    bool Bind(const uint8_t* bytes);
    // Unbinds the buffer and fences it: it is lent again once GL has read it.
    void Uploaded(const uint8_t* bytes);
    // Frees buffers that came back and that GL has finished reading, and makes buffers of the
    // size last asked for when there are too few.
    void Service();
    // Deletes the buffers that are not lent; later returns and Lend do nothing.
    void Close();

    // Buffers made at the size last asked for, and how many of those are lent now.
    size_t BufferCount();
    size_t LentCount();

private:
    struct Buffer
    {
        GLuint name = 0;
        uint8_t* bytes = nullptr;
        size_t size = 0;
        bool lent = false;
        GLsync fence = nullptr;  // set when GL was given its bytes to read
    };

    CPixelUnpackPool() = default;
    void Return(uint8_t* bytes);
    static void Delete(Buffer& buffer);

    std::mutex m_mutex;
    std::vector<Buffer> m_buffers;
    size_t m_wanted = 0;  // bytes last asked for
    bool m_closed = false;
};

}  // namespace multiviewer
