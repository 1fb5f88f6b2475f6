// The GPU compositor's GL texture under a real GL context: cleared when made, holding the
// composed picture once the GUI has synced it under the slot's lock, and its override gone
// before the texture is deleted.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <CudaGlInterop.h>

#include "EmulatedCuda.h"
#include "GuiTestContext.h"
#include "MultiTransmitterGpu.h"
#include "NdiTestSupport.h"
#include "VideoTextureOverrides.h"

namespace multiviewer
{
namespace
{

constexpr int kSlot = 3;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// The overrides as the GUI's render interface keeps them, with its per-slot lock; notes whether
// an override was dropped while its texture still existed.
class CRecordedOverrides : public IVideoTextureOverrides
{
public:
    void SetVideoTextureOverride(int slot, int32_t glTexture) override
    {
        std::lock_guard lock(m_mutex);
        m_overrides[slot] = glTexture;
    }

    void RemoveVideoTextureOverride(int32_t glTexture) override
    {
        std::lock_guard lock(m_mutex);
        removedWhileTextureExisted = glIsTexture(static_cast<GLuint>(glTexture)) == GL_TRUE;
        std::erase_if(m_overrides, [&](const auto& entry) { return entry.second == glTexture; });
    }

    std::unique_lock<std::mutex> LockVideoTextureOverride(int slot) override
    {
        return std::unique_lock(m_slotLocks.at(static_cast<size_t>(slot)));
    }

    std::optional<int32_t> Override(int slot)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_overrides.find(slot);
        return found == m_overrides.end() ? std::nullopt : std::optional(found->second);
    }

    bool removedWhileTextureExisted = false;

private:
    std::mutex m_mutex;
    std::map<int, int32_t> m_overrides;
    std::array<std::mutex, 8> m_slotLocks;
};

std::vector<uint8_t> TexturePixels(GLuint texture)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4, 0xee);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

std::array<uint8_t, 4> PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
{
    const size_t at = (static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

using Rgba = std::array<uint8_t, 4>;

class GpuCompositorTexture : public CGlTest
{
protected:
    ndi_test::ScopedRegistry m_registry;
    CEmulatedCuda m_cuda;
};

TEST_F(GpuCompositorTexture, HoldsThePictureAfterTheGuisSyncAndLosesItsOverrideBeforeDeletion)
{
    // Four empty cells, fed a grey picture (luma 100 is RGB 100 in full range), no NDI output.
    VevizerorSettings settings(2);
    settings.Name = "GPU texture";
    settings.VevizerorResolution = 5;  // 720p30
    settings.NdiOutput = false;
    std::atomic<int> captures{0};
    MultiTransmitterSeams seams;
    seams.Capture = [&](int, CNdiReceiver&, VideoFrame& frame) {
        frame.Order = PixelOrder::CbYCr;
        frame.Width = 16;
        frame.Height = 8;
        frame.LineStride = 32;
        frame.Pixels.reset(new uint8_t[32 * 8]);
        for (int i = 0; i < 32 * 8; ++i)
            frame.Pixels[static_cast<size_t>(i)] = i % 2 == 0 ? 128 : 100;
        ++captures;
    };
    CRecordedOverrides overrides;
    auto compositor = std::make_unique<CMultiTransmitterGpu>(kSlot, &settings, settings.Name, &overrides, seams);
    const GLuint texture = compositor->GetTexture();
    ASSERT_NE(texture, 0u);
    EXPECT_EQ(TexturePixels(texture), std::vector<uint8_t>(static_cast<size_t>(kWidth) * kHeight * 4, 0))
        << "cleared when made";

    compositor->Start();
    // The override is set after the tick's copy into the texture.
    ASSERT_TRUE(ndi_test::WaitUntil([&] { return overrides.Override(kSlot) == static_cast<int32_t>(texture); }));
    std::vector<uint8_t> pixels;
    {
        // What the GUI does before it draws the override.
        const auto lock = overrides.LockVideoTextureOverride(kSlot);
        mvcuda::SyncGraphicsResourcesForGl();
        pixels = TexturePixels(texture);
    }
    EXPECT_EQ(PixelAt(pixels, 320, 180), (Rgba{100, 100, 100, 255})) << "tile 0's picture";
    EXPECT_EQ(PixelAt(pixels, 960, 540), (Rgba{100, 100, 100, 255})) << "tile 3's picture";
    EXPECT_EQ(PixelAt(pixels, 0, 0), (Rgba{18, 18, 18, 255})) << "a dark corner";
    EXPECT_EQ(PixelAt(pixels, 320, 0), (Rgba{18, 18, 18, 255})) << "the idle ring";

    compositor.reset();
    EXPECT_FALSE(overrides.Override(kSlot)) << "no override after deletion";
    EXPECT_TRUE(overrides.removedWhileTextureExisted) << "dropped before the texture name could be reused";
    EXPECT_EQ(glIsTexture(texture), GL_FALSE);
}

}  // namespace
}  // namespace multiviewer
