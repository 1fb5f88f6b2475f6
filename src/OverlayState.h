#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "KernelRecords.h"
#include "RgbaImage.h"
#include "TextLabel.h"

namespace multiviewer
{

class CMultiTransmitter;
class CNdiReceiver;
struct VevizerorSettings;

// What the GPU overlay kernels draw in one picture, brought up to date once per tick on the GPU
// compositor's thread: each tile's tally, the lit meter bars, the name and clock label images,
// the channel-number images and the frame-rate image. Labels are rendered on the CPU as RGBA
// images (white text on a cleared background; the kernels read the first byte as coverage),
// only when their text changes, and marked changed so that the compositor uploads only those.
class COverlayState
{
public:
    // Renders the channel-number images "1" to "32". The compositor outlives the state.
    explicit COverlayState(CMultiTransmitter& compositor);
    COverlayState(const COverlayState&) = delete;
    COverlayState& operator=(const COverlayState&) = delete;

    // The per-tick pass, at the current tick's wall-clock time of the compositor. Takes the
    // compositor's settings lock while it reads the live record.
    void Update();

    const std::vector<TallyInfo>& GetTallyInfos() const { return m_tallyInfos; }
    bool IsTallyChanged() const { return m_tallyChanged; }

    // A tile without an image has width and height 0; the tick in which its image went away
    // marks it changed, so that the compositor drops its uploaded copy.
    const std::vector<SourceNameInfo>& GetSourceNameInfos() const { return m_nameInfos; }
    bool AnySourceNameChanged() const;
    // One per tile; empty where a tile has no name or clock image.
    const std::vector<CRgbaImage>& GetSourceNameImages() const { return m_labelImages; }

    // Rebuilt every tick, in each tile from its last channel down to channel 0.
    const std::vector<AudioMeterBarInfo>& GetMeterBars() const { return m_bars; }
    // Largest lit height and largest width among the bars; 0 without bars.
    int GetMaxMeterHeight() const { return m_maxMeterHeight; }
    int GetMaxMeterWidth() const { return m_maxMeterWidth; }

    const std::vector<SourceNameInfo>& GetChannelGlyphInfos() const { return m_glyphInfos; }
    const std::vector<CRgbaImage>& GetChannelGlyphImages() const { return m_glyphImages; }
    int GetMaxGlyphWidth() const { return m_maxGlyphWidth; }
    int GetMaxGlyphHeight() const { return m_maxGlyphHeight; }

    const SourceNameInfo& GetFpsInfo() const { return m_fpsInfo; }
    // Empty until the first frame-rate text with analytics on.
    const CRgbaImage& GetFpsImage() const { return m_fpsImage; }
    bool IsFpsChanged() const { return m_fpsInfo.changed != 0; }

private:
    void RenderChannelGlyphs();
    void UpdateTally(int tile, CNdiReceiver& receiver);
    // The number of audio channels shown, at most kChannelGlyphCount.
    int UpdateMeters(int tile, CNdiReceiver& receiver);
    void UpdateName(int tile, CNdiReceiver& receiver);
    void UpdateClock(int tile, const std::string& clockName, int64_t nowTicks);
    void UpdateFrameRate();
    // Renders label into image (cleared, or opaque black for a clock) at the image's origin and
    // describes it in info, marked changed; an empty label or a failed allocation leaves no
    // image and a 0 x 0 info.
    static void RenderLabel(CTextLabel& label, CRgbaImage& image, SourceNameInfo& info, bool isClock);

    CMultiTransmitter& m_compositor;
    std::vector<TallyInfo> m_tallyInfos;
    std::vector<SourceNameInfo> m_nameInfos;
    std::vector<SourceNameInfo> m_glyphInfos;
    std::vector<AudioMeterBarInfo> m_bars;
    SourceNameInfo m_fpsInfo{};
    std::vector<CRgbaImage> m_labelImages;
    std::vector<CRgbaImage> m_glyphImages;
    CRgbaImage m_fpsImage;
    std::vector<std::unique_ptr<CTextLabel>> m_clockLabels;
    // The second since 1970 that each clock tile shows; -1 before its first.
    std::vector<int64_t> m_lastClockSecond;
    std::vector<float> m_levels;  // one tile's audio levels, reused from tile to tile
    int m_maxGlyphWidth = 0;
    int m_maxGlyphHeight = 0;
    int m_maxMeterHeight = 0;
    int m_maxMeterWidth = 0;
    bool m_tallyChanged = false;
};

}  // namespace multiviewer
