// The local audio output on SDL's disk driver (which writes what the device plays to a file and
// has only its default device) and its dummy driver (which plays into nothing).

#include <gtest/gtest.h>

#include <SDL.h>

#include "AudioBlockConverter.h"
#include "LogLines.h"
#include "Logging.h"
#include "PipelineTestSupport.h"
#include "PlayedSamples.h"
#include "SdlAudioSink.h"
#include "AudioDeviceSetting.h"
#include "TempFolder.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace multiviewer
{
namespace
{

using pipeline_test::WaitUntil;

constexpr int kRate = 48000;

// Counts the lines of one level that contain text.
int CountLines(const CLogLines& log, const std::string& level, const std::string& text)
{
    const std::vector<std::string> lines = log.Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(level + " ", 0) == 0 && line.find(text) != std::string::npos;
    }));
}

// An interleaved float block over the caller's samples.
AudioFrame Block(std::vector<float>& samples, int channels, int rate)
{
    AudioFrame block;
    block.Samples = samples.data();
    block.Channels = channels;
    block.SampleRate = rate;
    block.SamplesPerChannel = static_cast<int32_t>(samples.size()) / channels;
    block.SampleFormat = AudioFrame::kInterleavedFloatFormat;
    return block;
}

// The device setting as the settings keep it: a name under a lock, forgotten on request.
class CDeviceSetting final : public IAudioDeviceSetting
{
public:
    std::string GetAudioPlaybackDevice() override
    {
        std::lock_guard lock(m_mutex);
        return m_name;
    }
    void ForgetAudioPlaybackDevice(const std::string& failedDevice) override
    {
        std::lock_guard lock(m_mutex);
        if (m_name == failedDevice)
            m_name.clear();
        m_forgotten.push_back(failedDevice);
    }
    void Set(const std::string& name)
    {
        std::lock_guard lock(m_mutex);
        m_name = name;
    }
    std::vector<std::string> Forgotten()
    {
        std::lock_guard lock(m_mutex);
        return m_forgotten;
    }

private:
    std::mutex m_mutex;
    std::string m_name;
    std::vector<std::string> m_forgotten;
};

// Starts SDL's audio subsystem alone on one driver, with DEBUG lines on, and a settings object
// with its device setting.
class AudioSink : public ::testing::Test
{
protected:
    void StartAudio(const char* driver)
    {
        setenv("SDL_AUDIODRIVER", driver, 1);
        setenv("SDL_DISKAUDIOFILE", DiskFile().c_str(), 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        m_started = true;
    }

    void SetUp() override
    {
        char program[] = "tests";
        char* argv[] = {program, nullptr};
        InitLogging(1, argv, "", "debug", false);
    }

    void TearDown() override
    {
        if (m_started)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        char program[] = "tests";
        char* argv[] = {program, nullptr};
        InitLogging(1, argv, "", "", false);
    }

    std::string DiskFile() const { return m_folder.File("played.raw"); }

    std::vector<float> Played() const { return PlayedSamples(DiskFile()); }

    CTempFolder m_folder;
    CDeviceSetting m_setting;
    CLogLines m_log;
    bool m_started = false;
};

TEST_F(AudioSink, StereoBlocksOfTwoSizesArePlayedSampleForSampleInOrder)
{
    StartAudio("disk");
    std::vector<float> expected;
    {
        CSdlAudioSink sink(2, kRate, m_setting);
        ASSERT_NE(sink.GetDevice(), 0u);
        EXPECT_EQ(CountLines(m_log, "DEBUG", "Opened audio device (format: 8120, channels: 2, freq: 48000"), 1);

        // A ramp that never touches 0, so the device's silence stands apart.
        for (int frames : {1600, 1764, 1600, 1764})
        {
            std::vector<float> samples(static_cast<size_t>(frames) * 2);
            for (float& sample : samples)
            {
                sample = static_cast<float>(expected.size() + 1) / 65536.0f;
                expected.push_back(sample);
            }
            ASSERT_EQ(sink.QueueAudio(Block(samples, 2, kRate)), 0);
        }
        ASSERT_TRUE(WaitUntil([&] { return SDL_GetQueuedAudioSize(sink.GetDevice()) == 0; }));
    }

    // The device plays silence whenever its queue runs dry, before, between and after the blocks
    // on a loaded machine; everything else must be the ramp, whole and in order.
    std::vector<float> sound;
    for (float sample : Played())
    {
        if (sample != 0.0f)
            sound.push_back(sample);
    }
    EXPECT_EQ(sound, expected);
}

// Five seconds handed over at once: blocks are skipped while the device holds about 200 ms, so
// neither the queue nor what is played later grows with the burst.
TEST_F(AudioSink, BurstIsCutToTheQueueLimit)
{
    StartAudio("disk");
    CSdlAudioSink sink(2, kRate, m_setting);
    ASSERT_NE(sink.GetDevice(), 0u);
    // Paused, the device keeps all that is queued: the queue reaches its limit however slowly a
    // busy machine lets the burst be handed over.
    SDL_PauseAudioDevice(sink.GetDevice(), 1);
    constexpr int kFrames = 960;
    const uint32_t blockBytes = kFrames * 2 * sizeof(float);
    const uint32_t limitBytes = kRate * 2 * sizeof(float) / 5;
    std::vector<float> samples(kFrames * 2, 0.25f);
    uint32_t largest = 0;
    for (int i = 0; i < 5 * kRate / kFrames; ++i)
    {
        ASSERT_EQ(sink.QueueAudio(Block(samples, 2, kRate)), 0);
        largest = std::max(largest, SDL_GetQueuedAudioSize(sink.GetDevice()));
    }
    EXPECT_LE(largest, limitBytes + blockBytes);
    EXPECT_GT(largest, limitBytes - blockBytes);
}

// Blocks the sink must not play: their samples would come out as noise or as nothing at all.
TEST_F(AudioSink, RefusesBlocksThatAreNotInterleavedFloat)
{
    StartAudio("dummy");
    CSdlAudioSink sink(2, kRate, m_setting);
    ASSERT_NE(sink.GetDevice(), 0u);
    std::vector<float> samples(960 * 2, 0.5f);

    AudioFrame planar = Block(samples, 2, kRate);
    planar.SampleFormat = AudioFrame::kPlanarFloatFormat;
    AudioFrame integer = Block(samples, 2, kRate);
    integer.BitsPerSample = 16;
    AudioFrame noSamples = Block(samples, 2, kRate);
    noSamples.Samples = nullptr;
    AudioFrame tooManyChannels = Block(samples, 2, kRate);
    tooManyChannels.Channels = 65;
    tooManyChannels.SamplesPerChannel = 29;
    for (const AudioFrame& block : {planar, integer, noSamples, tooManyChannels})
        EXPECT_EQ(sink.QueueAudio(block), -1);
    EXPECT_EQ(SDL_GetQueuedAudioSize(sink.GetDevice()), 0u);

    // Mono is the same in both layouts.
    std::vector<float> mono(960, 0.5f);
    AudioFrame planarMono = Block(mono, 1, kRate);
    planarMono.SampleFormat = AudioFrame::kPlanarFloatFormat;
    EXPECT_EQ(sink.QueueAudio(planarMono), 0);
}

struct LayoutCase
{
    const char* name;
    int sinkRate;  // the rate the sink is opened for
    int channels;  // of the blocks
    int rate;
    bool played;
};

// Rates of real audio and every channel count a source may send are played; a block outside
// them (a rate of 1 Hz would make SDL's resampler read past its buffers) is dropped, and only
// the first one is named in a WARNING.
TEST_F(AudioSink, PlaysEveryRealLayoutAndDropsOthersWithOneWarning)
{
    StartAudio("dummy");
    const LayoutCase cases[] = {
        {"1 Hz", kRate, 2, 1, false},
        {"just below 8 kHz", kRate, 2, 7999, false},
        {"just above 384 kHz", kRate, 2, 384001, false},
        {"no rate", kRate, 2, 0, false},
        {"a negative rate", kRate, 2, -kRate, false},
        {"no channels", kRate, 0, kRate, false},
        {"65 channels", kRate, 65, kRate, false},
        {"a sink opened for 1 Hz", 1, 2, 1, false},
        {"mono at 8 kHz", kRate, 1, 8000, true},
        {"stereo at 384 kHz", kRate, 2, 384000, true},
        {"8 channels", kRate, 8, kRate, true},
        {"9 channels at 44.1 kHz", kRate, 9, 44100, true},
        {"64 channels", kRate, 64, kRate, true},
        {"a sink opened for 384 kHz", 384000, 2, 384000, true},
    };
    for (const LayoutCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CLogLines log;
        CSdlAudioSink sink(2, c.sinkRate, m_setting);
        // Paused, the device keeps what is queued until it is looked at, however long that takes.
        if (sink.GetDevice() != 0)
            SDL_PauseAudioDevice(sink.GetDevice(), 1);
        std::vector<float> samples(static_cast<size_t>(48000) * static_cast<size_t>(std::max(c.channels, 1)), 0.25f);
        AudioFrame block = Block(samples, std::max(c.channels, 1), c.rate);
        block.Channels = c.channels;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(sink.QueueAudio(block), c.played ? 0 : -1);
        if (c.played)
        {
            EXPECT_GT(SDL_GetQueuedAudioSize(sink.GetDevice()), 0u);
        }
        else if (sink.GetDevice() != 0)
        {
            EXPECT_EQ(SDL_GetQueuedAudioSize(sink.GetDevice()), 0u);
        }
        const std::string warning =
            "Audio of " + std::to_string(c.channels) + " channels at " + std::to_string(c.rate) + " Hz cannot be played";
        EXPECT_EQ(CountLines(log, "WARNING", warning), c.played ? 0 : 1);
    }
    EXPECT_EQ(m_setting.Forgotten(), std::vector<std::string>{}) << "a source's layout is no fault of the device";
}

// SDL converts at most eight channels: a block with more plays its first eight.
TEST_F(AudioSink, ChannelsBeyondTheEighthAreLeftOut)
{
    StartAudio("disk");
    constexpr int kChannels = 64, kFrames = 960;
    {
        CSdlAudioSink sink(8, kRate, m_setting);
        ASSERT_EQ(sink.GetSpec().channels, 8);
        std::vector<float> samples(kFrames * kChannels);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<float>(i % kChannels + 1) / 128.0f;
        ASSERT_EQ(sink.QueueAudio(Block(samples, kChannels, kRate)), 0);
        ASSERT_TRUE(WaitUntil([&] { return SDL_GetQueuedAudioSize(sink.GetDevice()) == 0; }));
    }
    std::vector<float> sound;
    for (float sample : Played())
    {
        if (sample != 0.0f)
            sound.push_back(sample);
    }
    ASSERT_EQ(sound.size(), size_t{kFrames} * 8);
    for (size_t i = 0; i < sound.size(); ++i)
        ASSERT_EQ(sound[i], static_cast<float>(i % 8 + 1) / 128.0f) << "sample " << i;
}

struct LongBlock
{
    const char* name;
    int deviceRate;
    int blockRate;
    uint32_t queueLimit;  // bytes
};

// One block of 2^20 frames: 21.8 s at 48 kHz, 48 times as much after conversion from 8 kHz to
// 384 kHz. What reaches the device is cut at the queue limit, and the conversion itself never
// holds the whole block.
TEST_F(AudioSink, ALongBlockIsCutAtTheQueueLimit)
{
    StartAudio("dummy");
    const LongBlock cases[] = {
        {"at the device's rate", kRate, kRate, kRate * 2 * 4 / 5},
        {"far below the device's rate", 384000, 8000, 256 * 1024},
    };
    std::vector<float> samples(size_t{1} << 21, 0.25f);
    for (const LongBlock& c : cases)
    {
        SCOPED_TRACE(c.name);
        CSdlAudioSink sink(2, c.deviceRate, m_setting);
        ASSERT_EQ(sink.GetSpec().freq, c.deviceRate);
        // Paused, the device takes nothing out of its queue while it is measured.
        SDL_PauseAudioDevice(sink.GetDevice(), 1);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        EXPECT_EQ(sink.QueueAudio(Block(samples, 2, c.blockRate)), 0);
        getrusage(RUSAGE_SELF, &after);
        EXPECT_EQ(SDL_GetQueuedAudioSize(sink.GetDevice()), c.queueLimit);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes more at the peak";
    }
}

struct DeviceChoice
{
    const char* name;
    bool startAudio;
    std::string setting;
    int errors;
    int infos;
    bool opened;
    bool forgotten;  // the setting was asked to forget the device that failed
};

void PrintTo(const DeviceChoice& choice, std::ostream* out)
{
    *out << choice.name;
}

class AudioDeviceChoice : public AudioSink, public ::testing::WithParamInterface<DeviceChoice>
{};

// The disk driver takes a device name as the path of its output file, so a name in a missing
// folder is a device that cannot be opened; without the audio subsystem every attempt fails.
TEST_P(AudioDeviceChoice, FallsBackToTheDefaultAndForgetsTheDevice)
{
    const DeviceChoice& choice = GetParam();
    if (choice.startAudio)
        StartAudio("disk");
    const std::string name = choice.setting.empty() ? "" : m_folder.File(choice.setting);
    m_setting.Set(name);

    CSdlAudioSink sink(2, kRate, m_setting);
    EXPECT_EQ(CountLines(m_log, "ERROR", "Failed to open audio device: "), choice.errors);
    EXPECT_EQ(CountLines(m_log, "INFO", "Retrying with default audio device"), choice.infos);
    EXPECT_EQ(sink.GetDevice() != 0, choice.opened);
    EXPECT_EQ(m_setting.GetAudioPlaybackDevice(), "");
    EXPECT_EQ(m_setting.Forgotten(), choice.forgotten ? std::vector<std::string>{name} : std::vector<std::string>{});

    if (!choice.opened)
    {
        // A silent sink takes nothing in: no stream fills behind it.
        std::vector<float> samples(960 * 2, 0.5f);
        const int allocationsBefore = SDL_GetNumAllocations();
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(sink.QueueAudio(Block(samples, 2, kRate)), -1);
        EXPECT_EQ(SDL_GetNumAllocations(), allocationsBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Setting, AudioDeviceChoice,
    ::testing::Values(DeviceChoice{"MissingNamedDevice", true, "missing/speakers", 1, 1, true, true},
                      DeviceChoice{"DefaultDeviceWorks", true, "", 0, 0, true, false},
                      DeviceChoice{"NothingOpens", false, "", 2, 0, false, true},
                      DeviceChoice{"NamedAndNothingOpens", false, "missing/speakers", 2, 1, false, true}),
    [](const ::testing::TestParamInfo<DeviceChoice>& info) { return info.param.name; });

TEST(AudioSampleSize, FollowsTheFormatTable)
{
    CLogLines log;
    const std::pair<SDL_AudioFormat, int> table[] = {{AUDIO_U8, 1},     {AUDIO_S8, 1},     {AUDIO_U16LSB, 2},
                                                     {AUDIO_S16LSB, 2}, {AUDIO_U16MSB, 2}, {AUDIO_S16MSB, 2},
                                                     {AUDIO_S32LSB, 4}, {AUDIO_F32LSB, 4}, {AUDIO_S32MSB, 4},
                                                     {AUDIO_F32MSB, 4}, {0x1234, 0},       {0x8040, 0}};
    for (auto [format, bytes] : table)
        EXPECT_EQ(CSdlAudioSink::GetSampleSize(format), bytes) << std::hex << format;
    EXPECT_EQ(CountLines(log, "ERROR", "Unsupported sample format: 1234"), 1);
    EXPECT_EQ(CountLines(log, "ERROR", "Unsupported sample format: 8040"), 1);
}

// A device that has more channels and a higher rate than the blocks.
TEST(AudioBlockConversion, KeepsUpWithTheInputWithoutBacklog)
{
    const AudioDeviceLayout device{AUDIO_F32SYS, 6, 48000, 4};
    CAudioBlockConverter converter(device);
    constexpr int kInputFrames = 1764;  // 40 ms at 44.1 kHz, 1920 frames at the device's rate
    constexpr int kDeviceFrames = 1920;
    std::vector<float> samples(kInputFrames * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(i % 100) / 100.0f;

    int64_t outputFrames = 0;
    for (int block = 1; block <= 200; ++block)
    {
        const int bytes = converter.Convert(samples.data(), kInputFrames, 2, 44100, INT_MAX);
        ASSERT_GE(bytes, 0);
        ASSERT_EQ(bytes % device.FrameBytes(), 0);
        outputFrames += bytes / device.FrameBytes();
        const int64_t inputFrames = int64_t{block} * kDeviceFrames;
        ASSERT_LE(outputFrames, inputFrames);
        ASSERT_LT(inputFrames - outputFrames, kDeviceFrames) << "block " << block;
    }

    // A later block of another layout gets a stream of its own: 480 mono frames at the device's
    // rate are 480 device frames, not the 261 that they would give read as stereo 44.1 kHz.
    std::vector<float> mono(480, 0.5f);
    EXPECT_EQ(converter.Convert(mono.data(), 480, 1, 48000, INT_MAX), 480 * device.FrameBytes());
}

// A sink opened on another thread while the main thread keeps changing the setting.
TEST_F(AudioSink, OpensBesideTheMainThreadsSettingWork)
{
    StartAudio("dummy");
    m_setting.Set(m_folder.File("missing/speakers"));
    std::atomic<bool> opened = false;
    std::thread audio([&] {
        CSdlAudioSink sink(2, kRate, m_setting);
        std::vector<float> samples(960 * 2, 0.5f);
        EXPECT_EQ(sink.QueueAudio(Block(samples, 2, kRate)), 0);
        opened = true;
    });
    for (int turn = 0; !opened || turn < 10; ++turn)
        m_setting.Set(m_folder.File("missing/speakers"));
    audio.join();
    EXPECT_EQ(m_setting.Forgotten().size(), 1u);
}

}  // namespace
}  // namespace multiviewer
