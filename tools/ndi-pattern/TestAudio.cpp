/*
 * Renders test tones whose samples depend only on their absolute position in the stream, writes
 * that position into chunk metadata and reads it back, and measures a channel's peak level. This
 * lets a receiver rebuild a chunk and compare it with what arrived.
 */
#include "TestAudio.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace ndi_pattern
{

namespace
{
constexpr const char* kPositionPrefix = "<ndi_testsrc_audio first_sample=\"";
}

std::optional<std::vector<double>> ParseLevels(const std::string& text)
{
    std::vector<double> levels;
    const char* cursor = text.c_str();
    while (*cursor)
    {
        char* end = nullptr;
        const double level = std::strtod(cursor, &end);
        // Levels are in dB full scale, so any value above 0 is rejected, and so is text that
        // strtod cannot convert.
        if (end == cursor || !std::isfinite(level) || level > 0.0)
            return std::nullopt;
        levels.push_back(level);
        cursor = end;
        if (*cursor == ',')
            ++cursor;
        else if (*cursor)
            return std::nullopt;
    }
    // Only empty text reaches this point without a level.
    if (levels.empty())
        return std::nullopt;
    return levels;
}

double ChannelFrequency(int channel)
{
    return 250.0 * (channel + 1);
}

std::vector<float> MakeAudioChunk(const AudioSettings& settings, int64_t firstSample, int samples)
{
    const size_t channels = settings.levelsDb.size();
    std::vector<float> chunk(channels * static_cast<size_t>(samples));
    for (size_t c = 0; c < channels; ++c)
    {
        // The dB level becomes a linear gain: -20 dB gives 0.1 and 0 dB gives 1.0.
        const double amplitude = std::pow(10.0, settings.levelsDb[c] / 20.0);
        // Each frequency is a whole number of Hz, so sampleRate samples hold whole cycles, and
        // reducing the position modulo sampleRate leaves the sine value unchanged.
        const double step = 2.0 * M_PI * ChannelFrequency(static_cast<int>(c)) / settings.sampleRate;
        for (int s = 0; s < samples; ++s)
        {
            // The phase is taken modulo one period of the sample rate, so it stays exact for days.
            const int64_t position = (firstSample + s) % settings.sampleRate;
            chunk[c * static_cast<size_t>(samples) + static_cast<size_t>(s)] =
                static_cast<float>(amplitude * std::sin(step * static_cast<double>(position)));
        }
    }
    return chunk;
}

std::string AudioPositionMetadata(int64_t firstSample)
{
    return kPositionPrefix + std::to_string(firstSample) + "\"/>";
}

std::optional<int64_t> ReadAudioPosition(const char* metadata)
{
    const size_t prefixLength = std::strlen(kPositionPrefix);
    if (!metadata || std::strncmp(metadata, kPositionPrefix, prefixLength) != 0)
        return std::nullopt;
    char* end = nullptr;
    const long long position = std::strtoll(metadata + prefixLength, &end, 10);
    // Digits must follow the prefix directly, with the closing quote right after them; negative
    // positions are refused.
    if (end == metadata + prefixLength || *end != '"' || position < 0)
        return std::nullopt;
    return position;
}

double PeakDb(const float* samples, int count)
{
    float peak = 0.0f;
    for (int i = 0; i < count; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    // For example, a peak of 0.1 reads as -20 dB.
    return peak > 0.0f ? 20.0 * std::log10(peak) : -std::numeric_limits<double>::infinity();
}

}  // namespace ndi_pattern
