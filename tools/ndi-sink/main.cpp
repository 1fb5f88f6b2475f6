// ndi-sink: lists sources, or receives one source, checks and reports what arrived. The exit
// status says whether everything asked for arrived intact: 0 yes, 1 no, 2 bad command line.
#include <tclap/CmdLine.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "FrameChecks.h"
#include "NDIlib.h"
#include "TestAudio.h"
#include "TestPattern.h"

namespace
{

using Clock = std::chrono::steady_clock;

// The settings of one run, filled in by ParseOptions. Counts of 0 ask for nothing of that kind.
struct Options
{
    // --list and --source exclude each other; exactly one must be given.
    bool list = false;
    std::string expect;  // with --list: a name that must be listed
    double waitSeconds = 3.0;
    std::string source;
    int frames = 0, audioChunks = 0, metadata = 0;
    double timeoutSeconds = 10.0;
    bool checkNumbers = false;
    // width and height stay 0 here and are set from each received frame before it is checked.
    std::optional<ndi_pattern::PatternSettings> pattern;  // bit-exact video check
    std::optional<std::vector<double>> levels;            // bit-exact audio check
    std::string savePath;
    NDIlib_recv_color_format_e colorFormat = NDIlib_recv_color_format_fastest;
    NDIlib_recv_bandwidth_e bandwidth = NDIlib_recv_bandwidth_highest;
    // Empty unless --set-tally was given, in which case the state is sent to the source once,
    // right after connecting.
    std::optional<NDIlib_tally_t> tally;
};

// Finds key in a small table of names and copies its value into value; on a miss value is left
// unchanged and false is returned.
template <typename Value>
bool Lookup(const std::vector<std::pair<std::string, Value>>& table, const std::string& key, Value& value)
{
    for (const auto& [name, entry] : table)
        if (name == key)
        {
            value = entry;
            return true;
        }
    return false;
}

// Reads the command line and checks every option together. When several are wrong, only the last
// problem found is printed. Returns nullopt after the message, which main turns into exit status
// 2.
std::optional<Options> ParseOptions(int argc, char** argv)
{
    TCLAP::CmdLine cmd("Lists the sources on this machine (--list), or receives one source (--source) and counts, "
                       "checks and reports its video, audio and metadata. Exit status 0 when everything asked "
                       "for (--frames, --audio-chunks, --metadata, checks, --save) arrived intact before the "
                       "time-out, else 1.",
                       ' ', "1.0");
    TCLAP::SwitchArg list("l", "list", "list the sources and exit", cmd);
    TCLAP::ValueArg<std::string> expect("", "expect", "with --list: fail unless this source is listed", false, "",
                                        "name", cmd);
    TCLAP::ValueArg<double> wait("", "wait", "with --list: seconds to look (default 3)", false, 3.0, "seconds", cmd);
    TCLAP::ValueArg<std::string> source("s", "source", "full name of the source to receive", false, "", "name", cmd);
    TCLAP::ValueArg<int> frames("f", "frames", "video frames to receive", false, 0, "count", cmd);
    TCLAP::ValueArg<int> audio("", "audio-chunks", "audio chunks to receive", false, 0, "count", cmd);
    TCLAP::ValueArg<int> metadata("", "metadata", "metadata frames to receive", false, 0, "count", cmd);
    TCLAP::ValueArg<double> timeout("t", "timeout", "seconds to wait for it all (default 10)", false, 10.0, "seconds",
                                    cmd);
    TCLAP::SwitchArg numbers("", "check-numbers", "every frame carries a frame number, and they rise", cmd);
    TCLAP::ValueArg<std::string> verify("", "verify",
                                        "compare every frame with the test pattern of this kind "
                                        "(solid, bars, moving), given the source's size, --color "
                                        "and --alpha",
                                        false, "", "kind", cmd);
    TCLAP::ValueArg<std::string> colour("", "color", "solid colour of the pattern as Y,Cb,Cr", false, "81,90,240",
                                        "Y,Cb,Cr", cmd);
    TCLAP::SwitchArg alpha("", "alpha", "the pattern has an alpha plane", cmd);
    TCLAP::ValueArg<std::string> levels("", "verify-audio",
                                        "compare every audio chunk with the test sines at these "
                                        "levels, e.g. -20,-6",
                                        false, "", "dB,...", cmd);
    TCLAP::ValueArg<std::string> save("", "save", "save the last frame as a PNG file", false, "", "file", cmd);
    TCLAP::ValueArg<std::string> format("", "format",
                                        "pixels to receive: native, bgra, rgba (default native; "
                                        "rgba with --save)",
                                        false, "", "format", cmd);
    TCLAP::ValueArg<std::string> bandwidth("", "bandwidth", "highest, lowest, audio or metadata (default highest)",
                                           false, "highest", "kind", cmd);
    TCLAP::ValueArg<std::string> tally("", "set-tally", "tell the source it is on: off, program, preview or both",
                                       false, "", "state", cmd);
    cmd.parse(argc, argv);

    Options options;
    options.list = list.getValue();
    options.expect = expect.getValue();
    options.waitSeconds = wait.getValue();
    options.source = source.getValue();
    options.frames = frames.getValue();
    options.audioChunks = audio.getValue();
    options.metadata = metadata.getValue();
    options.timeoutSeconds = timeout.getValue();
    options.checkNumbers = numbers.getValue();
    options.savePath = save.getValue();
    std::string problem;
    // True when both or neither of --list and --source were given.
    if (options.list == !options.source.empty())
        problem = "give either --list or --source";
    // With --save and no --format the receiver asks for RGBA, the only layout SavePng writes.
    const std::string formatName =
        format.getValue().empty() ? (options.savePath.empty() ? "native" : "rgba") : format.getValue();
    if (!Lookup<NDIlib_recv_color_format_e>({{"native", NDIlib_recv_color_format_fastest},
                                             {"bgra", NDIlib_recv_color_format_BGRX_BGRA},
                                             {"rgba", NDIlib_recv_color_format_RGBX_RGBA}},
                                            formatName, options.colorFormat))
        problem = "bad --format";
    if (!options.savePath.empty() && options.colorFormat != NDIlib_recv_color_format_RGBX_RGBA)
        problem = "--save needs --format rgba";
    if (!Lookup<NDIlib_recv_bandwidth_e>({{"highest", NDIlib_recv_bandwidth_highest},
                                          {"lowest", NDIlib_recv_bandwidth_lowest},
                                          {"audio", NDIlib_recv_bandwidth_audio_only},
                                          {"metadata", NDIlib_recv_bandwidth_metadata_only}},
                                         bandwidth.getValue(), options.bandwidth))
        problem = "bad --bandwidth";
    if (!tally.getValue().empty())
    {
        NDIlib_tally_t state;
        if (!Lookup<NDIlib_tally_t>({{"off", {false, false}},
                                     {"program", {true, false}},
                                     {"preview", {false, true}},
                                     {"both", {true, true}}},
                                    tally.getValue(), state))
            problem = "bad --set-tally";
        // After a failed lookup, problem is already set, so this value is never used.
        options.tally = state;
    }
    if (!verify.getValue().empty())
    {
        ndi_pattern::PatternSettings pattern;
        const auto kind = ndi_pattern::ParsePatternKind(verify.getValue());
        if (!kind || !ndi_pattern::ParseSolidColour(colour.getValue(), pattern))
        {
            problem = "bad --verify or --color";
        }
        else
        {
            pattern.kind = *kind;
            pattern.alpha = alpha.getValue();
            // 0 until the first frame arrives, because the size is taken from the source rather
            // than the command line.
            pattern.width = pattern.height = 0;  // taken from the frames
            options.pattern = pattern;
            // The byte comparison needs the UYVY or UYVA pixels as sent, which only the native
            // format delivers.
            if (options.colorFormat != NDIlib_recv_color_format_fastest)
                problem = "--verify needs --format native";
        }
    }
    if (!levels.getValue().empty())
    {
        options.levels = ndi_pattern::ParseLevels(levels.getValue());
        if (!options.levels)
            problem = "bad --verify-audio";
    }
    if (!problem.empty())
    {
        std::fprintf(stderr, "ndi-sink: %s\n", problem.c_str());
        return std::nullopt;
    }
    return options;
}

// Looks for sources for --wait seconds and prints the last list seen. Returns 0 when no --expect
// was given or the expected name was seen, else 1.
int ListSources(const Options& options)
{
    NDIlib_find_create_t settings;
    NDIlib_find_instance_t finder = NDIlib_find_create_v2(&settings);
    if (!finder)
    {
        std::fprintf(stderr, "ndi-sink: could not create a finder\n");
        return 1;
    }
    const auto deadline = Clock::now() + std::chrono::duration<double>(options.waitSeconds);
    // With no --expect, found starts true, so the loop only gathers names until the deadline.
    bool found = options.expect.empty();
    uint32_t count = 0;
    const NDIlib_source_t* sources = nullptr;
    while (Clock::now() < deadline)
    {
        // Each pass waits at most 100 ms for a change, so the deadline is checked about ten times
        // a second.
        NDIlib_find_wait_for_sources(finder, 100);
        sources = NDIlib_find_get_current_sources(finder, &count);
        for (uint32_t i = 0; i < count && !found; ++i)
            found = options.expect == sources[i].p_ndi_name;
        // An expected name ends the search at once; without one, the search keeps going for the
        // full wait so that slower sources can show up.
        if (found && !options.expect.empty())
            break;
    }
    // sources and count come from the last pass and are printed before the finder is destroyed.
    for (uint32_t i = 0; i < count; ++i)
        std::printf("%s\n", sources[i].p_ndi_name);
    NDIlib_find_destroy(finder);
    return found ? 0 : 1;
}

// Writes the frame as 4-channel PNG rows, using the frame's own stride. ParseOptions makes --save
// require --format rgba, so the bytes are in RGBA order.
bool SavePng(const std::string& path, const NDIlib_video_frame_v2_t& frame)
{
    return stbi_write_png(path.c_str(), frame.xres, frame.yres, 4, frame.p_data, frame.line_stride_in_bytes) != 0;
}

// Prints one summary line for the video. Number statistics appear only when at least one frame
// said it carries a number.
void PrintVideo(const ndi_sink::VideoTally& video)
{
    const auto& format = video.lastFormat;
    std::printf("video: %d frames", video.frames);
    if (video.frames)
        std::printf(" %dx%d %s %d/%d", format.xres, format.yres, ndi_sink::FourCCText(format.FourCC).c_str(),
                    format.frame_rate_N, format.frame_rate_D);
    // Only pictures that say so carry a frame number; a composed multiview's carry none.
    if (video.withoutNumbers < video.frames)
    {
        // firstNumber and lastNumber are always set together, so both can be printed once the
        // first one is present.
        if (video.firstNumber)
            std::printf(", numbers %u..%u", *video.firstNumber, *video.lastNumber);
        std::printf(", skipped %d, out of order %d, unnumbered %d", video.skipped, video.outOfOrder, video.unnumbered);
    }
    if (video.withoutNumbers > 0)
        std::printf(", %d without frame numbers", video.withoutNumbers);
    std::printf(", mismatches %d\n", video.mismatches);
}

// Prints one summary line for the audio, followed by the peak of each channel in dBFS; a channel
// that stayed silent prints as -inf.
void PrintAudio(const ndi_sink::AudioTally& audio)
{
    std::printf("audio: %d chunks, %d Hz, %d channels, mismatches %d, unpositioned %d", audio.chunks, audio.sampleRate,
                audio.channels, audio.mismatches, audio.unpositioned);
    std::printf(", peak dBFS");
    for (double peak : audio.peakDb)
        std::printf(" %.1f", peak);
    std::printf("\n");
}

// Connects to the source and captures frames until everything asked for has arrived or the
// time-out expires, then prints a report. Returns 0 only when everything arrived and all checks
// passed; skipped frame numbers alone do not fail the run.
int ReceiveSource(Options options)
{
    NDIlib_recv_create_v3_t settings;
    settings.source_to_connect_to.p_ndi_name = options.source.c_str();
    settings.color_format = options.colorFormat;
    settings.bandwidth = options.bandwidth;
    // Fields are not allowed, so frames arrive progressive and each is compared as a whole picture
    // against the pattern.
    settings.allow_video_fields = false;
    NDIlib_recv_instance_t receiver = NDIlib_recv_create_v4(&settings);
    if (!receiver)
    {
        std::fprintf(stderr, "ndi-sink: could not create a receiver\n");
        return 1;
    }
    if (options.tally)
        NDIlib_recv_set_tally(receiver, &*options.tally);

    ndi_sink::VideoTally video;
    ndi_sink::AudioTally audio;
    int metadataFrames = 0;
    // Without --save nothing needs saving, so saving never holds back done().
    bool saved = options.savePath.empty();
    const auto deadline = Clock::now() + std::chrono::duration<double>(options.timeoutSeconds);
    // Holds once every requested count is reached and the PNG, if any, has been written. The same
    // test decides the exit status after the loop.
    const auto done = [&] {
        return video.frames >= options.frames && audio.chunks >= options.audioChunks &&
               metadataFrames >= options.metadata && saved;
    };
    while (!done() && Clock::now() < deadline)
    {
        NDIlib_video_frame_v2_t videoFrame;
        NDIlib_audio_frame_v3_t audioFrame;
        NDIlib_metadata_frame_t metadataFrame;
        // The capture waits at most 100 ms, so the deadline is checked even when the source sends
        // nothing.
        switch (NDIlib_recv_capture_v3(receiver, &videoFrame, &audioFrame, &metadataFrame, 100))
        {
        case NDIlib_frame_type_video:
            if (options.pattern)
            {
                // The pattern takes its size from each frame, so a source that changes size is
                // compared at the size it now sends.
                options.pattern->width = videoFrame.xres;
                options.pattern->height = videoFrame.yres;
            }
            ndi_sink::CheckVideo(videoFrame, options.pattern, video);
            // The frame that reaches the --frames count is saved, and with --frames 0 the first
            // one is. If writing fails, saved stays false and the next frame is tried.
            if (!saved && video.frames >= options.frames)
                saved = SavePng(options.savePath, videoFrame);
            // Each captured frame is freed with the call matching its type once it has been
            // checked.
            NDIlib_recv_free_video_v2(receiver, &videoFrame);
            break;
        case NDIlib_frame_type_audio:
            ndi_sink::CheckAudio(audioFrame, options.levels, audio);
            NDIlib_recv_free_audio_v3(receiver, &audioFrame);
            break;
        case NDIlib_frame_type_metadata:
            ++metadataFrames;
            std::printf("metadata: %s\n", metadataFrame.p_data);
            NDIlib_recv_free_metadata(receiver, &metadataFrame);
            break;
        default:
            break;
        }
    }
    NDIlib_recv_destroy(receiver);

    std::printf("source: %s\n", options.source.c_str());
    PrintVideo(video);
    PrintAudio(audio);
    std::printf("metadata: %d frames\n", metadataFrames);
    if (!options.savePath.empty())
        std::printf("saved: %s\n", saved ? "yes" : "no");
    // Mismatches and missing audio positions always fail the run; frame-number failures count only
    // with --check-numbers, and skipped frames never do.
    const bool intact = video.mismatches == 0 && audio.mismatches == 0 && audio.unpositioned == 0 &&
                        (!options.checkNumbers ||
                         (video.outOfOrder == 0 && video.unnumbered == 0 && video.withoutNumbers == 0));
    return done() && intact ? 0 : 1;
}

}  // namespace

// Exit status 2 for a bad command line, 1 when the library cannot start or the run failed,
// otherwise the status of the listing or the receiving.
int main(int argc, char** argv)
{
    const auto options = ParseOptions(argc, argv);
    if (!options)
        return 2;
    if (!NDIlib_initialize())
    {
        std::fprintf(stderr, "ndi-sink: the library cannot run\n");
        return 1;
    }
    const int status = options->list ? ListSources(*options) : ReceiveSource(*options);
    // Reached on both paths, so the library is shut down once its work is finished.
    NDIlib_destroy();
    return status;
}
