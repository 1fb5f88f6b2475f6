// The GL-backed forms under a real GL context: host copies through mappings, and what CUDA writes
// into a shared buffer or texture reaching GL only through the GL thread's sync, after the unmap.
#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <vector>

#include <CudaGlInterop.h>

#include "EmulatedCuda.h"
#include "GpuBuffer.h"
#include "GpuBufferCuda.h"
#include "GuiTestContext.h"

using multiviewer::CGpuBuffer;
using multiviewer::CGpuBufferCuda;

namespace
{

// Reads back the first count bytes of a GL buffer through the copy-read target. The prefill of
// 0xee makes any byte the read leaves unwritten differ from a zero expectation.
std::vector<uint8_t> GlBytes(GLuint name, size_t count)
{
    std::vector<uint8_t> bytes(count, 0xee);
    glBindBuffer(GL_COPY_READ_BUFFER, name);
    glGetBufferSubData(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(count), bytes.data());
    return bytes;
}

// Gives 0, 1, 2 and so on; the test sizes used here (64 and 128) stay below 256, so no value
// wraps.
std::vector<uint8_t> Counting(size_t count)
{
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

// CGlTest provides the current GL context; the emulated CUDA backs the interop calls.
class GpuBufferGl : public CGlTest
{
protected:
    CEmulatedCuda m_cuda;
};

TEST_F(GpuBufferGl, UploadChangesOnlyItsRangeAndTheStreamFormRoundTrips)
{
    const std::vector<uint8_t> start = Counting(64);
    // Both the mutable and the immutable storage forms must pass the same checks.
    for (const bool immutable : {false, true})
    {
        auto buffer = immutable ? CGpuBuffer::CreateImmutable(GL_ARRAY_BUFFER, 64, 0, start.data(), 64)
                                : CGpuBuffer::Create(GL_ARRAY_BUFFER, 64, GL_DYNAMIC_DRAW, start.data(), 64);
        const std::vector<uint8_t> patch(32, 0xaa);
        // Writes 32 bytes at offset 16, so bytes 16 to 47 become 0xaa and the rest keep their
        // counting values.
        ASSERT_TRUE(buffer->Upload(patch.data(), 32, 16));
        std::vector<uint8_t> expected = start;
        std::fill(expected.begin() + 16, expected.begin() + 48, 0xaa);
        EXPECT_EQ(GlBytes(buffer->GetGlName(), 64), expected) << (immutable ? "immutable" : "mutable");
        // An offset of 33 plus 32 bytes reaches 65, one byte past the 64-byte buffer, so the
        // upload is refused.
        EXPECT_FALSE(buffer->Upload(patch.data(), 32, 33)) << "past the end";

        std::stringstream stream;
        ASSERT_TRUE(buffer->Save(stream));
        // The target starts at 8 bytes; Load must resize it to the saved 64.
        auto copy = CGpuBuffer::Create(GL_ARRAY_BUFFER, 8, GL_DYNAMIC_DRAW);
        ASSERT_TRUE(copy->Load(stream));
        EXPECT_EQ(copy->GetSize(), 64u);
        EXPECT_EQ(GlBytes(copy->GetGlName(), 64), expected);
    }
    // Neither form may leave a GL error behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GpuBufferGl, BytesCudaWritesIntoASharedBufferReachGlAfterTheSync)
{
    auto buffer = CGpuBufferCuda::CreateGl(GL_ARRAY_BUFFER, 64, GL_DYNAMIC_DRAW, cudaGraphicsRegisterFlagsNone);
    // A non-null device pointer means the buffer is already mapped for CUDA.
    void* device = CGpuBufferCuda::GetDevicePointer(buffer.get());
    ASSERT_NE(device, nullptr) << "mapped once its storage exists";
    EXPECT_TRUE(mvcuda::IsMappedForCuda(buffer->GetGlName()));
    const std::vector<uint8_t> bytes = Counting(64);
    ASSERT_EQ(cudaMemcpy(device, bytes.data(), 64, cudaMemcpyHostToDevice), cudaSuccess);

    // A sync while the buffer is still mapped must leave GL's zero bytes unchanged.
    mvcuda::SyncGraphicsResourcesForGl();
    EXPECT_EQ(GlBytes(buffer->GetGlName(), 64), std::vector<uint8_t>(64, 0)) << "still mapped: GL keeps its bytes";
    // Unmapping alone does not carry the bytes over; only the next sync does.
    buffer->Unmap();
    EXPECT_FALSE(mvcuda::IsMappedForCuda(buffer->GetGlName()));
    EXPECT_EQ(GlBytes(buffer->GetGlName(), 64), std::vector<uint8_t>(64, 0)) << "not before the sync";
    mvcuda::SyncGraphicsResourcesForGl();
    EXPECT_EQ(GlBytes(buffer->GetGlName(), 64), bytes);

    // Resizing keeps the contents and registers the new storage without mapping it.
    buffer->Resize(128, true);
    EXPECT_FALSE(mvcuda::IsMappedForCuda(buffer->GetGlName()));
    std::vector<uint8_t> expected = bytes;
    expected.resize(128);
    std::vector<uint8_t> seen(128);
    // Read copies the whole 128 bytes back; only the kept first 64 are compared.
    ASSERT_TRUE(buffer->Read(128, seen.data()));
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), seen.begin()));
}

TEST_F(GpuBufferGl, ATextureFilledThroughItsArrayShowsInGlAfterTheUnmapAndSync)
{
    constexpr int kWidth = 8;
    constexpr int kHeight = 4;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    const std::vector<uint8_t> black(kWidth * kHeight * 4, 0);
    // Gives the 8 by 4 RGBA texture 128 zero bytes of storage before it is registered.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    cudaGraphicsResource_t resource = nullptr;
    ASSERT_EQ(cudaGraphicsGLRegisterImage(&resource, texture, GL_TEXTURE_2D, cudaGraphicsRegisterFlagsSurfaceLoadStore),
              cudaSuccess);

    // A pitched picture on the device, as the compositor composes it.
    const std::vector<uint8_t> picture = Counting(kWidth * kHeight * 4);
    // The picture goes into a device buffer whose row pitch comes from GetPitch and may exceed the
    // 32 bytes of a row.
    auto source = CGpuBufferCuda::Create(picture.size(), picture.data(), -1, kWidth * 4, kHeight);
    cudaStream_t stream = nullptr;
    ASSERT_EQ(cudaStreamCreate(&stream), cudaSuccess);
    ASSERT_EQ(cudaGraphicsMapResources(1, &resource, stream), cudaSuccess);
    EXPECT_TRUE(mvcuda::IsMappedForCuda(texture));
    cudaArray_t array = nullptr;
    // The array for array index 0 and mip level 0, which is valid only while the resource is
    // mapped.
    ASSERT_EQ(cudaGraphicsSubResourceGetMappedArray(&array, resource, 0, 0), cudaSuccess);
    // Copies 4 rows of 32 bytes each, stepping through the source by its pitch.
    ASSERT_EQ(cudaMemcpy2DToArrayAsync(array, 0, 0, CGpuBufferCuda::GetDevicePointer(source.get()), source->GetPitch(),
                                       kWidth * 4, kHeight, cudaMemcpyDeviceToDevice, stream),
              cudaSuccess);
    auto textureBytes = [&] {
        std::vector<uint8_t> bytes(picture.size(), 0xee);
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return bytes;
    };
    mvcuda::SyncGraphicsResourcesForGl();
    // While the texture is still mapped, the sync must leave the texture black.
    EXPECT_EQ(textureBytes(), black) << "mapped: the sync leaves it";
    ASSERT_EQ(cudaGraphicsUnmapResources(1, &resource, stream), cudaSuccess);
    // Waits for the async copy and the unmap on the stream before the texture is checked.
    ASSERT_EQ(cudaStreamSynchronize(stream), cudaSuccess);
    EXPECT_FALSE(mvcuda::IsMappedForCuda(texture));
    EXPECT_EQ(textureBytes(), black) << "not before the sync";
    mvcuda::SyncGraphicsResourcesForGl();
    // Only after the unmap and then a sync does GL see the copied picture.
    EXPECT_EQ(textureBytes(), picture);

    // Once unmapped, the old array handle is refused with cudaErrorNotMapped.
    EXPECT_EQ(cudaMemcpy2DToArray(array, 0, 0, picture.data(), kWidth * 4, kWidth * 4, kHeight, cudaMemcpyHostToDevice),
              cudaErrorNotMapped);
    cudaStreamDestroy(stream);
    // The registration is dropped before the GL texture it refers to is deleted.
    cudaGraphicsUnregisterResource(resource);
    glDeleteTextures(1, &texture);
}

}  // namespace
