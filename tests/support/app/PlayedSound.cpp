/*
 * Measures tone levels in interleaved stereo float samples at 48 kHz. ToneDb correlates one side
 * with a complex exponential at one frequency, like a single DFT bin, and turns the magnitude into
 * dB. LastSecondLevels runs it over half-overlapping 20 ms windows of the last second and keeps
 * each tone's highest and median window. LastSecondPeakDb takes the largest absolute sample
 * instead.
 */
#include "PlayedSound.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace multiviewer
{
namespace
{

constexpr size_t kSecond = 48000;

}  // namespace

double ToneDb(const std::vector<float>& samples, size_t firstFrame, size_t frames, int side, double frequency)
{
    std::complex<double> sum;
    for (size_t n = 0; n < frames; ++n)
    {
        const double phase = 2 * M_PI * frequency * static_cast<double>(n) / static_cast<double>(kSecond);
        sum += static_cast<double>(samples[2 * (firstFrame + n) + side]) * std::polar(1.0, -phase);
    }
    // Twice the mean magnitude is the sine's amplitude: a sine of amplitude 1 over whole periods
    // gives |sum| = frames/2, so 0 dB. The 1e-12 floor gives -240 dB for silence.
    return 20 * std::log10(2 * std::abs(sum) / static_cast<double>(frames) + 1e-12);
}

std::optional<ToneLevels> LastSecondLevels(const std::vector<float>& samples)
{
    constexpr size_t kWindow = 960;
    const size_t total = samples.size() / 2;
    if (total < 2 * kSecond)
        return std::nullopt;
    ToneLevels levels{};
    for (int side = 0; side < 2; ++side)
    {
        for (int tone = 0; tone < 3; ++tone)
        {
            std::vector<double> windows;
            // Windows start 480 frames apart, so one second holds 99 of them. Once they are
            // sorted, the last window is the highest and index 49 is the median.
            for (size_t first = total - kSecond; first + kWindow <= total; first += kWindow / 2)
                windows.push_back(ToneDb(samples, first, kWindow, side, kTones[tone]));
            std::sort(windows.begin(), windows.end());
            levels.present[side][tone] = windows.back();
            levels.median[side][tone] = windows[windows.size() / 2];
        }
    }
    return levels;
}

double LastSecondPeakDb(const std::vector<float>& samples, int side)
{
    const size_t total = samples.size() / 2;
    float peak = 0.0f;
    // With less than a second of frames, the scan starts at frame 0 instead of wrapping below it.
    for (size_t frame = total - std::min(total, kSecond); frame < total; ++frame)
        peak = std::max(peak, std::abs(samples[2 * frame + side]));
    return 20 * std::log10(static_cast<double>(peak) + 1e-12);
}

}  // namespace multiviewer
