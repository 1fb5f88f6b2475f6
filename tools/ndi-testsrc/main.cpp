// ndi-testsrc: publishes one or more test sources until interrupted or a frame count is reached.
#include <tclap/CmdLine.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NDIlib.h"
#include "TallyScript.h"
#include "TestAudio.h"
#include "TestPattern.h"

namespace
{

// Set from the signal handler and read by the sending loops. Being atomic, it can be set in one
// thread and read in another.
std::atomic<bool> stopRequested{false};

// Only asks the loops to stop, so each source is still flushed and destroyed on the way out.
void RequestStop(int)
{
    stopRequested = true;
}

// The settings of one run, filled in by ParseOptions. frames 0 means send until interrupted.
struct Options
{
    // One sender is created per name, and every sender gets the same pictures, sound and tally.
    std::vector<std::string> names;
    ndi_pattern::PatternSettings pattern;
    int rateN = 60, rateD = 1;
    bool audio = false;
    ndi_pattern::AudioSettings sound;
    // From this frame on the channels sound at laterLevelsDb (never when it is empty).
    uint32_t levelChangeFrame = 0;
    // Must have as many levels as the first set, which ParseLevelChange checks, so the channel
    // count stays the same when the change happens.
    std::vector<double> laterLevelsDb;
    // Empty when no --tally was given, in which case no tally metadata is ever sent.
    std::vector<ndi_pattern::TallyStep> tally;
    uint32_t frames = 0;
    bool paced = true;
    // Until this file exists the sources show their first picture and the script waits (never
    // when it is empty).
    std::string startGate;
};

// Accepts "N" or "N/D" with both numbers from 1 to 1000000. Example: "60" gives 60/1 and
// "60000/1001" gives 60000/1001, while "29.97" reads as 29, '.', 97 and is refused because the
// separator is not a slash.
bool ParseRate(const std::string& text, int& numerator, int& denominator)
{
    unsigned n = 0, d = 1;
    char slash = 0;
    const int fields = std::sscanf(text.c_str(), "%u%c%u", &n, &slash, &d);
    if (!(fields == 1 || (fields == 3 && slash == '/')) || n == 0 || d == 0 || n > 1000000 || d > 1000000)
        return false;
    numerator = static_cast<int>(n);
    denominator = static_cast<int>(d);
    return true;
}

// "frame=dB,..." with as many levels as the channels that sound from the start.
bool ParseLevelChange(const std::string& text, size_t channels, Options& options)
{
    // Example: "90=0,-6" reads frame 90, and %n records 3 characters consumed, so the levels
    // parsed are "0,-6". Without the '=' the scan stops before %n, consumed stays 0 and the text
    // is refused.
    unsigned frame = 0;
    int consumed = 0;
    if (std::sscanf(text.c_str(), "%u=%n", &frame, &consumed) != 1 || consumed == 0)
        return false;
    const auto levels = ndi_pattern::ParseLevels(text.substr(static_cast<size_t>(consumed)));
    if (!levels || levels->size() != channels)
        return false;
    options.levelChangeFrame = frame;
    options.laterLevelsDb = *levels;
    return true;
}

// Parses the command line; nullopt (after a message) when it is unusable.
std::optional<Options> ParseOptions(int argc, char** argv)
{
    // Reads and checks the command line. The first problem found is reported, with --levels-then
    // checked first, and only then are the parsed pattern kind, levels and tally script stored.
    TCLAP::CmdLine cmd("Publishes test-pattern sources (UYVY or UYVA with the frame number in blocks along the "
                       "top, optional per-channel sine audio, tally metadata on a script). Prints \"ready\" and "
                       "the full name of each source once published, and every tally change that receivers "
                       "report.",
                       ' ', "1.0");
    TCLAP::MultiArg<std::string> names("n", "name", "source name (repeat for more sources)", true, "name", cmd);
    TCLAP::ValueArg<int> width("", "width", "picture width (default 1280)", false, 1280, "pixels", cmd);
    TCLAP::ValueArg<int> height("", "height", "picture height (default 720)", false, 720, "pixels", cmd);
    TCLAP::ValueArg<std::string> rate("", "fps", "frame rate, N or N/D (default 60)", false, "60", "rate", cmd);
    TCLAP::ValueArg<std::string> pattern("", "pattern", "solid, bars or moving (default bars)", false, "bars", "kind",
                                         cmd);
    TCLAP::ValueArg<std::string> colour("", "color", "solid colour as Y,Cb,Cr (default 81,90,240)", false, "81,90,240",
                                        "Y,Cb,Cr", cmd);
    TCLAP::SwitchArg alpha("", "alpha", "send UYVA with an alpha plane", cmd);
    TCLAP::SwitchArg audio("", "audio", "send audio", cmd);
    TCLAP::ValueArg<int> sampleRate("", "sample-rate", "audio sample rate (default 48000)", false, 48000, "Hz", cmd);
    TCLAP::ValueArg<std::string> levels("", "levels",
                                        "per-channel sine levels in dBFS, e.g. -20,-6 (default "
                                        "-20,-20: two channels)",
                                        false, "-20,-20", "dB,...", cmd);
    TCLAP::ValueArg<std::string> levelsThen("", "levels-then",
                                            "from a frame on, other levels for the same channels, "
                                            "e.g. 90=0,-6",
                                            false, "", "frame=dB,...", cmd);
    TCLAP::ValueArg<std::string> tally("", "tally",
                                       "tally script: frame=off|program|preview|both,... e.g. "
                                       "0=program,60=preview",
                                       false, "", "script", cmd);
    TCLAP::ValueArg<unsigned> frames("", "frames", "stop after this many frames (0: never)", false, 0, "count", cmd);
    TCLAP::SwitchArg unpaced("", "unpaced", "send as fast as possible instead of at the frame rate", cmd);
    TCLAP::ValueArg<std::string> startGate("", "start-gate",
                                           "send the first picture at the frame rate, without audio, until this file "
                                           "exists; the frames, tally and audio then start from frame 0",
                                           false, "", "file", cmd);
    cmd.parse(argc, argv);

    Options options;
    options.names = names.getValue();
    options.pattern.width = width.getValue();
    options.pattern.height = height.getValue();
    options.pattern.alpha = alpha.getValue();
    options.audio = audio.getValue();
    options.sound.sampleRate = sampleRate.getValue();
    options.frames = frames.getValue();
    options.paced = !unpaced.getValue();
    options.startGate = startGate.getValue();
    const auto kind = ndi_pattern::ParsePatternKind(pattern.getValue());
    const auto parsedLevels = ndi_pattern::ParseLevels(levels.getValue());
    // An absent --tally becomes an empty script, so only a malformed script makes script empty.
    const auto script = tally.getValue().empty()
                            ? std::optional<std::vector<ndi_pattern::TallyStep>>(std::vector<ndi_pattern::TallyStep>{})
                            : ndi_pattern::ParseTallyScript(tally.getValue());
    std::string problem;
    if (!levelsThen.getValue().empty() &&
        !ParseLevelChange(levelsThen.getValue(), parsedLevels ? parsedLevels->size() : 0, options))
        problem = "bad --levels-then";
    else if (options.pattern.width < ndi_pattern::kMinWidth || options.pattern.width > 8192 ||
             options.pattern.width % 2 || options.pattern.height < ndi_pattern::kMinHeight ||
             options.pattern.height > 8192)
        problem = "size must be even widths 64..8192 and heights 8..8192";
    else if (!ParseRate(rate.getValue(), options.rateN, options.rateD))
        problem = "bad --fps";
    else if (!kind)
        problem = "bad --pattern";
    else if (!ndi_pattern::ParseSolidColour(colour.getValue(), options.pattern))
        problem = "bad --color";
    else if (!parsedLevels || parsedLevels->size() > 64)
        problem = "bad --levels";
    else if (options.sound.sampleRate < 8000 || options.sound.sampleRate > 192000)
        problem = "bad --sample-rate";
    else if (!script)
        problem = "bad --tally";
    if (!problem.empty())
    {
        std::fprintf(stderr, "ndi-testsrc: %s\n", problem.c_str());
        return std::nullopt;
    }
    options.pattern.kind = *kind;
    options.sound.levelsDb = *parsedLevels;
    options.tally = *script;
    return options;
}

// One published source and the sender that feeds it.
struct Source
{
    NDIlib_send_instance_t sender;
    NDIlib_tally_t reportedTally;
};

// Sends the same tally metadata text to every source. The text lives until the function returns.
void SendTally(const std::vector<Source>& sources, const ndi_pattern::TallyStep& step)
{
    const std::string text = ndi_pattern::TallyMetadata(step.onProgram, step.onPreview);
    NDIlib_metadata_frame_t metadata;
    metadata.length = static_cast<int>(text.size());
    metadata.p_data = const_cast<char*>(text.c_str());
    for (const auto& source : sources)
        NDIlib_send_send_metadata(source.sender, &metadata);
}

// The frame that sends a drawn picture of the options' size and rate.
NDIlib_video_frame_v2_t VideoFrameOf(const Options& options, const std::vector<uint8_t>& picture)
{
    // UYVA carries its alpha plane after the packed rows, so the stride is the packed row alone:
    // width*2 bytes in both formats.
    NDIlib_video_frame_v2_t video;
    video.xres = options.pattern.width;
    video.yres = options.pattern.height;
    video.FourCC = options.pattern.alpha ? NDIlib_FourCC_video_type_UYVA : NDIlib_FourCC_video_type_UYVY;
    video.frame_rate_N = options.rateN;
    video.frame_rate_D = options.rateD;
    video.p_data = const_cast<uint8_t*>(picture.data());
    video.line_stride_in_bytes = options.pattern.width * 2;
    // This metadata is what ndi-sink passes to CarriesFrameNumber before it reads the number drawn
    // along the top.
    video.p_metadata = ndi_pattern::kNumberedPictureMetadata;
    return video;
}

// Sends the first picture once a period until the start gate's file exists, so that receivers
// which connect late, on a busy machine for instance, still see the script from its start.
// The picture lives in `picture` until the next send, as an asynchronous send needs.
void HoldAtFirstPicture(const std::vector<Source>& sources, const Options& options,
                        std::chrono::duration<double> period, std::vector<uint8_t>& picture)
{
    // Frame 0's picture is drawn once, and the same picture is sent on every pass.
    ndi_pattern::DrawPicture(options.pattern, 0, picture);
    const NDIlib_video_frame_v2_t video = VideoFrameOf(options, picture);
    const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
    // The gate file is checked once per period, and an interrupt also ends the wait. The schedule
    // advances by whole periods, so it does not drift.
    for (auto next = std::chrono::steady_clock::now(); !stopRequested && !std::filesystem::exists(options.startGate);
         next += step)
    {
        for (const auto& source : sources)
            NDIlib_send_send_video_async_v2(source.sender, &video);
        // Sleeps until the end of the current period before looking at the gate again.
        std::this_thread::sleep_until(next + step);
    }
}

// Polls every sender without waiting (timeout 0) and prints a line only when the call reports a
// tally change, flushing so that a script reading stdout sees it at once.
void PrintTallyChanges(std::vector<Source>& sources)
{
    for (auto& source : sources)
    {
        NDIlib_tally_t tally;
        if (NDIlib_send_get_tally(source.sender, &tally, 0))
        {
            std::printf("tally %s: program=%d preview=%d\n", NDIlib_send_get_source_name(source.sender)->p_ndi_name,
                        tally.on_program, tally.on_preview);
            std::fflush(stdout);
        }
    }
}

// Creates the senders, optionally holds at the first picture, then sends one frame per period,
// with the tally it calls for and optionally audio, until interrupted or --frames is reached.
// Returns 1 if the library or any sender cannot be created, else 0.
int Run(const Options& options)
{
    if (!NDIlib_initialize())
    {
        std::fprintf(stderr, "ndi-testsrc: the library cannot run\n");
        return 1;
    }
    std::vector<Source> sources;
    for (const auto& name : options.names)
    {
        NDIlib_send_create_t settings;
        settings.p_ndi_name = name.c_str();
        settings.clock_video = false;  // this loop paces every source itself
        settings.clock_audio = false;
        NDIlib_send_instance_t sender = NDIlib_send_create_v2(&settings);
        if (!sender)
        {
            std::fprintf(stderr, "ndi-testsrc: could not create source %s\n", name.c_str());
            // Senders already created are destroyed before giving up.
            for (auto& source : sources)
                NDIlib_send_destroy(source.sender);
            return 1;
        }
        sources.push_back({sender, {}});
        std::printf("ready %s\n", NDIlib_send_get_source_name(sender)->p_ndi_name);
    }
    std::fflush(stdout);

    // Example: 60000/1001 gives a period of about 16.68 ms.
    const auto period = std::chrono::duration<double>(double(options.rateD) / options.rateN);
    std::vector<uint8_t> pictures[2];
    // The held picture is the one sent last before frame 0, which goes into the other buffer.
    if (!options.startGate.empty())
        HoldAtFirstPicture(sources, options, period, pictures[1]);
    const auto start = std::chrono::steady_clock::now();
    const ndi_pattern::TallyStep* lastTally = nullptr;
    ndi_pattern::AudioSettings sound = options.sound;
    int64_t samplesSent = 0;
    // Frame numbers, the tally script and the audio position all start at 0 here, even after a
    // hold at the start gate.
    for (uint32_t frame = 0; !stopRequested && (options.frames == 0 || frame < options.frames); ++frame)
    {
        // Each frame waits for its own time, start plus frame periods, so a late frame is followed
        // by the next one without delay rather than shifting the whole schedule.
        if (options.paced)
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(period * frame));
        // Tally goes out when it changes and again once a second for receivers that came later.
        const auto* tally = ndi_pattern::TallyAt(options.tally, frame);
        // Example: 60/1 gives 61 and 60000/1001 gives 60, so the repeat comes about once a second.
        const uint32_t framesPerSecond = static_cast<uint32_t>(options.rateN / options.rateD) + 1;
        // TallyAt returns a pointer to a step in the script, so a different pointer means a new
        // step has begun. No step yet sends nothing.
        if (tally && (tally != lastTally || frame % framesPerSecond == 0))
            SendTally(sources, *tally);
        lastTally = tally;

        // The library may read an asynchronously sent picture until the next send, so pictures
        // alternate between two buffers.
        std::vector<uint8_t>& picture = pictures[frame % 2];
        ndi_pattern::DrawPicture(options.pattern, frame, picture);
        const NDIlib_video_frame_v2_t video = VideoFrameOf(options, picture);
        for (const auto& source : sources)
            NDIlib_send_send_video_async_v2(source.sender, &video);

        if (options.audio)
        {
            // The change applies from the chosen frame's own chunk onwards and stays for the rest
            // of the run.
            if (!options.laterLevelsDb.empty() && frame == options.levelChangeFrame)
                sound.levelsDb = options.laterLevelsDb;
            // Chunk sizes follow the frame rate exactly over time: 800 or 801 at 60000/1001, etc.
            const int64_t rate = sound.sampleRate;
            // Example: at 48000 Hz and 60000/1001, frame 0 ends at 48000*1001/60000 = 800 samples
            // and frame 1 at 1601, so the chunks are 800 and 801 samples long. Rounding down the
            // running total keeps the sum exact.
            const int64_t until = (int64_t(frame) + 1) * rate * options.rateD / options.rateN;
            const int samples = static_cast<int>(until - samplesSent);
            const auto chunk = ndi_pattern::MakeAudioChunk(sound, samplesSent, samples);
            // The position of the first sample lets a receiver rebuild this chunk, as ndi-sink
            // does with ReadAudioPosition.
            const std::string position = ndi_pattern::AudioPositionMetadata(samplesSent);
            NDIlib_audio_frame_v2_t audio;
            audio.sample_rate = sound.sampleRate;
            audio.no_channels = static_cast<int>(sound.levelsDb.size());
            audio.no_samples = samples;
            audio.p_data = const_cast<float*>(chunk.data());
            audio.p_metadata = position.c_str();
            for (const auto& source : sources)
                NDIlib_send_send_audio_v2(source.sender, &audio);
            // The next chunk continues from the total sent so far, so its sines carry on without a
            // gap.
            samplesSent = until;
        }
        PrintTallyChanges(sources);
    }
    for (auto& source : sources)
    {
        // A null frame makes the library finish with the last asynchronous picture, so the sender
        // and the buffers can then be released.
        NDIlib_send_send_video_async_v2(source.sender, nullptr);
        NDIlib_send_destroy(source.sender);
    }
    NDIlib_destroy();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The handlers are installed before anything is sent, so an interrupt during the start-gate
    // hold also ends the run cleanly.
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    const auto options = ParseOptions(argc, argv);
    // Exit status 2 for an unusable command line, as in ndi-sink.
    if (!options)
        return 2;
    return Run(*options);
}
