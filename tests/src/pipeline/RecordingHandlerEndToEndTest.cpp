// The recording handler with real recorder processes: the stand-in recorder, linked under the
// recorder's program name into a folder first on PATH, records test sources published by
// ndi-testsrc in a private registry folder. Time limits run on a fake clock; everything else
// runs for real.
#include "RecordingHandler.h"

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FileText.h"
#include "LogLines.h"
#include "NdiTestSupport.h"
#include "RecordedPictures.h"
#include "RecordingFile.h"
#include "RecordingTestSupport.h"
#include "TempFolder.h"

#include <process/Process.h>

using multiviewer::CRecordingHandler;
using multiviewer::RecordingState;
using multiviewer::SourceRecording;
using multiviewer::VevizerorSettings;
using namespace std::chrono_literals;

namespace
{

constexpr auto kPatience = 60s;  // only ever reached when something is broken
constexpr int64_t kTicksPerSecond = 10'000'000;  // timecodes count 100 ns

// PATH with a folder in front, and the stand-in's switches, for one test.
class CRecorderEnvironment
{
public:
    explicit CRecorderEnvironment(const std::string& folder) : m_savedPath(std::getenv("PATH"))
    {
        setenv("PATH", (folder + ":" + m_savedPath).c_str(), 1);
    }
    ~CRecorderEnvironment()
    {
        setenv("PATH", m_savedPath.c_str(), 1);
        unsetenv("RECORDER_STANDIN_FAULTS");
        unsetenv("RECORDER_STANDIN_ARGV_FILE");
    }
    // For the recorders started from now on.
    void SetFaults(const std::string& faults) { setenv("RECORDER_STANDIN_FAULTS", faults.c_str(), 1); }

private:
    std::string m_savedPath;
};

// Whether the recorder has written pictures into the file.
bool HoldsPictures(const std::string& file)
{
    std::error_code missing;
    const auto bytes = std::filesystem::file_size(file, missing);
    return !missing && bytes > 1000;
}

bool HasLineWith(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

class RecordingEndToEnd : public ::testing::Test
{
protected:
    RecordingEndToEnd()
        : environment(recorderFolder.Path()), sources("ndi-testsrc", {"-n", "cam a", "-n", "cam b", "-n", "cam c",
                                                                      "--width", "64", "--height", "16", "--fps", "10"})
    {
        const std::string binaryDir = std::getenv("MV_TEST_BINARY_DIR") ? std::getenv("MV_TEST_BINARY_DIR") : ".";
        std::filesystem::create_symlink(binaryDir + "/tools/recorder-standin/recorder-standin", RecorderLink());
        multiviews.resize(6);
        multiviews[0] = VevizerorSettings(2);
        multiviews[0].Name = "Studio";
        multiviews[0].RecordingDirectory = recordings.Path();
        for (size_t j = 0; j < 3; ++j)
            multiviews[0].Sources[j].SourceName = sources.WaitForLine("ready ", kPatience).substr(6);
        handler.Init(&multiviews, {&sink});
    }

    ~RecordingEndToEnd() override
    {
        for (auto& source : multiviews[0].Sources)
            handler.StopRecording(*source.Recording, false);
    }

    std::string RecorderLink() const { return recorderFolder.File(CRecordingHandler::kRecorderProgram); }
    SourceRecording& Recording(size_t source) { return *multiviews[0].Sources[source].Recording; }
    const std::string& DisplayName(size_t source) { return multiviews[0].Sources[source].SourceName; }

    // Ticks as the GUI does until the condition holds.
    bool TickUntil(const std::function<bool()>& condition)
    {
        const auto giveUp = std::chrono::steady_clock::now() + kPatience;
        for (;;)
        {
            handler.Tick();
            if (condition())
                return true;
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            std::this_thread::sleep_for(10ms);
        }
    }

    bool TickUntilState(size_t source, RecordingState state)
    {
        return TickUntil([&] { return Recording(source).State == state; });
    }

    bool RecorderEnded(size_t source)
    {
        return Recording(source).Process && Recording(source).Process->TryGetExitStatus().has_value();
    }

    void StartSingle(size_t source)
    {
        lastFileBaseName = handler.MakeRecordingFileName(multiviews[0], static_cast<int>(source), false);
        handler.StartRecording(multiviews[0].Sources[source], lastFileBaseName, false);
    }

    void StartSynchronized(std::initializer_list<size_t> selected)
    {
        multiviews[0].PendingSynchronizedRecorders = 0;
        for (size_t j : selected)
        {
            multiviews[0].Sources[j].SelectedForSynchronizedRecording = true;
            handler.StartRecording(multiviews[0].Sources[j],
                                   handler.MakeRecordingFileName(multiviews[0], static_cast<int>(j), true), true);
            ++multiviews[0].PendingSynchronizedRecorders;
        }
    }

    // Sets the clock just short of a limit measured from `from`, checks that a tick changes
    // nothing, then one millisecond on.
    void ReachLimit(size_t source, int64_t from, int64_t limit)
    {
        const RecordingState before = Recording(source).State;
        const size_t callsBefore = sink.Calls.size();
        clock.Set(from + limit);
        handler.Tick();
        EXPECT_EQ(Recording(source).State, before);
        EXPECT_EQ(sink.Calls.size(), callsBefore);
        clock.Advance(1);
        handler.Tick();
    }

    ndi_test::ScopedRegistry registry;
    CTempFolder recorderFolder;
    CTempFolder recordings;
    CRecorderEnvironment environment;
    ndi_test::ToolProcess sources;
    CFakeMonotonicClock clock;
    CFakeWallClock wall;
    std::vector<VevizerorSettings> multiviews;
    CRecordedSinkCalls sink;
    CRecordingHandler handler{clock, wall};
    std::string lastFileBaseName;
};

}  // namespace

TEST_F(RecordingEndToEnd, RecordsASourceUntilStoppedWithItsFramesInOrderInTheFile)
{
    // An earlier recording ended and nobody has acted on it yet: its timecodes must not count.
    Recording(0).PreviousState = RecordingState::Recording;
    Recording(0).FirstTimecode = 99;
    Recording(0).LastTimecodeTimeMs = 1;

    CLogLines log;
    const CRecorderTakenCount taken;
    const std::string base = handler.MakeRecordingFileName(multiviews[0], 0, false);
    handler.StartRecording(multiviews[0].Sources[0], base, false);
    EXPECT_EQ(Recording(0).State, RecordingState::StartRequested);
    EXPECT_EQ(Recording(0).FirstTimecode, 0);
    process::Process* const recorder = Recording(0).Process;
    handler.StartRecording(multiviews[0].Sources[0], base + " again", false);
    EXPECT_EQ(Recording(0).Process, recorder) << "a busy source got a second recorder";

    ASSERT_TRUE(TickUntilState(0, RecordingState::Recording));
    EXPECT_EQ(sink.Calls, std::vector<std::string>{StateCall(0, 0, RecordingState::Recording)});
    ASSERT_TRUE(TickUntil([&] { return Recording(0).SecondsRecorded >= 2.0; }));

    handler.StopRecording(Recording(0), true);
    EXPECT_EQ(Recording(0).State, RecordingState::Stopping);
    ASSERT_TRUE(TickUntilState(0, RecordingState::Idle));
    EXPECT_EQ(Recording(0).Process, nullptr);
    EXPECT_EQ(sink.Calls, (std::vector<std::string>{StateCall(0, 0, RecordingState::Recording),
                                                    StateCall(0, 0, RecordingState::Stopping),
                                                    StateCall(0, 0, RecordingState::Idle)}));
    EXPECT_TRUE(HasLineWith(log.Lines(), "INFO Recording started: Studio:0"));
    EXPECT_TRUE(HasLineWith(log.Lines(), "INFO Recording stopped: Studio:0"));

    const auto frames = recorder_standin::ReadRecording(base + recorder_standin::kRecordingExtension);
    ASSERT_TRUE(frames.has_value());
    // The file holds the two seconds the recorder reported, from the first frame it took to the
    // last, and every picture it took: a busy machine may let it take few of the source's.
    ASSERT_GE(frames->size(), 2u);
    EXPECT_GE(frames->back().timecode - frames->front().timecode, 2 * kTicksPerSecond)
        << "the file ends before the time the recorder reported";
    ExpectEveryPictureTakenInOrder(*frames, taken.Taken());
}

TEST_F(RecordingEndToEnd, SynchronizedStartOfThreeSendsTheCommonStartOnceAllAreReady)
{
    StartSynchronized({0, 1, 2});
    EXPECT_EQ(multiviews[0].PendingSynchronizedRecorders, 3);
    // A recorder may speak while the next ones are still being launched; none starts early.
    for (size_t j = 0; j < 3; ++j)
        EXPECT_TRUE(Recording(j).State == RecordingState::Launched || Recording(j).State == RecordingState::Ready);

    ASSERT_TRUE(TickUntil([&] {
        return Recording(0).State == RecordingState::Recording && Recording(1).State == RecordingState::Recording &&
               Recording(2).State == RecordingState::Recording;
    }));
    EXPECT_EQ(multiviews[0].PendingSynchronizedRecorders, -1);
    // Nothing is reported before the common start, which goes to all three in source order.
    ASSERT_GE(sink.Calls.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(sink.Calls.begin(), sink.Calls.begin() + 3),
              (std::vector<std::string>{StateCall(0, 0, RecordingState::StartRequested),
                                        StateCall(0, 1, RecordingState::StartRequested),
                                        StateCall(0, 2, RecordingState::StartRequested)}));
    ASSERT_TRUE(TickUntil([&] { return !sink.Times.empty() && sink.Times.back() >= 1.0; }));

    for (size_t j = 0; j < 3; ++j)
        handler.StopRecording(Recording(j), true);
    ASSERT_TRUE(TickUntil([&] {
        return Recording(0).PreviousState == RecordingState::Idle &&
               Recording(1).PreviousState == RecordingState::Idle && Recording(2).PreviousState == RecordingState::Idle;
    }));
    for (size_t j = 0; j < 3; ++j)
    {
        EXPECT_EQ(Recording(j).State, RecordingState::Idle);
        EXPECT_EQ(Recording(j).FirstTimecode, 0) << "not reset after its end";
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(recordings.Path()))
        files += entry.path().filename().string().rfind("qxmv_iso_Studio_", 0) == 0;
    EXPECT_EQ(files, 3u);
}

TEST_F(RecordingEndToEnd, ASynchronizedStartGoesOnWithoutARecorderThatNeverSpeaks)
{
    StartSynchronized({0});
    environment.SetFaults("no-stderr");
    StartSynchronized({1});
    multiviews[0].PendingSynchronizedRecorders = 2;
    const int64_t launched = Recording(1).StartTimeMs;
    ASSERT_TRUE(TickUntilState(0, RecordingState::Ready));
    // The recorder's own reader thread makes it ready, possibly just after a tick counted it as
    // still launched: the count that holds is the next tick's.
    handler.Tick();
    EXPECT_EQ(multiviews[0].PendingSynchronizedRecorders, 1);

    // The silent one fails at the start limit; the ready one then starts, with a start limit of
    // its own from the common start.
    ReachLimit(1, launched, CRecordingHandler::kStartLimitMs);
    EXPECT_EQ(Recording(1).State, RecordingState::Idle);
    ASSERT_TRUE(TickUntilState(0, RecordingState::Recording));
    EXPECT_EQ(multiviews[0].PendingSynchronizedRecorders, -1);
    EXPECT_EQ(sink.Calls, (std::vector<std::string>{
                              "error 0 1 Recording could not be started:\nStudio\n" + DisplayName(1),
                              StateCall(0, 0, RecordingState::StartRequested),
                              StateCall(0, 0, RecordingState::Recording),
                          }));
}

TEST_F(RecordingEndToEnd, EachFaultOfTheRecorderEndsInItsOutcome)
{
    enum class Outcome
    {
        Records,         // records and stops normally
        CouldNotStart,   // "Recording could not be started:" after exactly 10 000 ms
        Terminated,      // "Recording terminated unexpectedly:" 5 000 ms after its last line
        StoppingForEver  // a graceful stop never ends
    };
    struct Case
    {
        const char* faults;
        Outcome outcome;
        // For CouldNotStart: what shows that the recorder had its chance to speak.
        std::function<bool(const CLogLines&)> hadItsChance;
    };
    const auto fileWritten = [this](const CLogLines&) {
        return HoldsPictures(lastFileBaseName + recorder_standin::kRecordingExtension);
    };
    const Case cases[] = {
        {"", Outcome::Records, nullptr},
        {"split-lines", Outcome::Records, nullptr},
        {"merged-lines", Outcome::Records, nullptr},
        {"grandchild", Outcome::Records, nullptr},
        {"silent", Outcome::CouldNotStart, fileWritten},
        {"long-timecode", Outcome::CouldNotStart,
         [](const CLogLines& log) { return HasLineWith(log.Lines(), "digits out of range"); }},
        {"exit-at-once", Outcome::CouldNotStart, [this](const CLogLines&) { return RecorderEnded(0); }},
        {"die-after=2", Outcome::Terminated, nullptr},
        {"ignore-exit", Outcome::StoppingForEver, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.faults);
        environment.SetFaults(c.faults);
        sink.Calls.clear();
        CLogLines log;
        StartSingle(0);
        switch (c.outcome)
        {
        case Outcome::Records:
            ASSERT_TRUE(TickUntil([&] { return Recording(0).SecondsRecorded >= 2.0; }));
            EXPECT_EQ(Recording(0).State, RecordingState::Recording);
            handler.StopRecording(Recording(0), true);
            ASSERT_TRUE(TickUntilState(0, RecordingState::Idle));
            EXPECT_FALSE(HasLineWith(log.Lines(), "unknown line"));
            EXPECT_FALSE(HasLineWith(log.Lines(), "rex no match"));
            break;
        case Outcome::CouldNotStart:
        {
            const int64_t launched = Recording(0).StartTimeMs;
            ASSERT_TRUE(TickUntil([&] { return c.hadItsChance(log); }));
            ReachLimit(0, launched, CRecordingHandler::kStartLimitMs);
            EXPECT_EQ(Recording(0).State, RecordingState::Idle);
            EXPECT_EQ(sink.Calls,
                      std::vector<std::string>{"error 0 0 Recording could not be started:\nStudio\n" + DisplayName(0)});
            break;
        }
        case Outcome::Terminated:
            ASSERT_TRUE(TickUntilState(0, RecordingState::Recording));
            ASSERT_TRUE(TickUntil([&] { return RecorderEnded(0); }));
            ReachLimit(0, Recording(0).LastTimecodeTimeMs, CRecordingHandler::kSilenceLimitMs);
            EXPECT_EQ(Recording(0).State, RecordingState::Idle);
            EXPECT_EQ(sink.Calls, (std::vector<std::string>{
                                      StateCall(0, 0, RecordingState::Recording), StateCall(0, 0, RecordingState::Idle),
                                      "error 0 0 Recording terminated unexpectedly:\nStudio\n" + DisplayName(0)}));
            break;
        case Outcome::StoppingForEver:
        {
            ASSERT_TRUE(TickUntilState(0, RecordingState::Recording));
            handler.StopRecording(Recording(0), true);
            // Two more timecode lines: it has read "<exit/>" long since and records on.
            const double atStop = Recording(0).SecondsRecorded;
            ASSERT_TRUE(TickUntil([&] { return Recording(0).SecondsRecorded >= atStop + 2.0; }));
            clock.Advance(3600 * 1000);
            handler.Tick();
            EXPECT_EQ(Recording(0).State, RecordingState::Stopping);
            break;
        }
        }
        handler.StopRecording(Recording(0), false);
        handler.Tick();  // the view's part: act on the Idle edge
        Recording(0).Reset();
    }
}

// Recorders that leave a helper behind holding their output open all fail their start in one
// tick: they are killed together and waited for together, so the tick costs one forced-stop wait
// and not one per recorder. The handler here waits long, so that eight waits one after another
// cannot pass for one.
TEST_F(RecordingEndToEnd, EightStuckRecordersStoppedInOneTickCostOneWait)
{
    constexpr auto kWait = 1000ms;
    constexpr size_t kRecorders = 8;
    CRecordingHandler patient(clock, wall, kWait.count());
    std::vector<std::string> names;
    for (size_t j = 0; j < 3; ++j)
        names.push_back(DisplayName(j));
    multiviews[0] = VevizerorSettings(3);
    multiviews[0].Name = "Studio";
    multiviews[0].RecordingDirectory = recordings.Path();
    patient.Init(&multiviews, {&sink});

    environment.SetFaults("grandchild,silent");
    std::vector<std::string> files, errors;
    for (size_t j = 0; j < kRecorders; ++j)
    {
        multiviews[0].Sources[j].SourceName = names[j % names.size()];
        const std::string base = patient.MakeRecordingFileName(multiviews[0], static_cast<int>(j), false);
        patient.StartRecording(multiviews[0].Sources[j], base, false);
        files.push_back(base + recorder_standin::kRecordingExtension);
        errors.push_back("error 0 " + std::to_string(j) + " Recording could not be started:\nStudio\n" + names[j % 3]);
    }
    // A recorder writes its file only after it has left its helper behind.
    for (const std::string& file : files)
    {
        EXPECT_TRUE(ndi_test::WaitUntil([&] { return HoldsPictures(file); }, kPatience)) << file;
    }

    clock.Advance(CRecordingHandler::kStartLimitMs + 1);
    const auto before = std::chrono::steady_clock::now();
    patient.Tick();
    const auto took = std::chrono::steady_clock::now() - before;
    // One wait and the kills cost about kWait; a wait for each recorder costs kRecorders times
    // that. The bound lies halfway, so that neither a busy machine nor the fault can pass for
    // the other.
    EXPECT_LT(took, kRecorders / 2 * kWait) << "each stuck recorder cost a wait of its own";
    EXPECT_EQ(sink.Calls, errors);
    for (size_t j = 0; j < kRecorders; ++j)
    {
        EXPECT_EQ(Recording(j).State, RecordingState::Idle);
        EXPECT_EQ(Recording(j).Process, nullptr);
    }
}

TEST_F(RecordingEndToEnd, NamesWithQuotesBlanksAndLeadingDashesReachTheRecorderWhole)
{
    const std::string argvFile = recordings.File("argv");
    setenv("RECORDER_STANDIN_ARGV_FILE", argvFile.c_str(), 1);
    environment.SetFaults("exit-at-once");
    multiviews[0].Sources[1].ReceiveNameOverride = "-o \"quoted\" \\ name";
    multiviews[0].RecordingDirectory = recordings.Path() + "/-dir with \"quote\"";
    const std::string base = handler.MakeRecordingFileName(multiviews[0], 1, true);
    handler.StartRecording(multiviews[0].Sources[1], base, true);
    ASSERT_TRUE(TickUntil([&] { return RecorderEnded(1); }));

    std::vector<std::string> arguments;
    const std::string written = ReadTextFile(argvFile);
    for (size_t start = 0, end; (end = written.find('\0', start)) != std::string::npos; start = end + 1)
        arguments.push_back(written.substr(start, end - start));
    EXPECT_EQ(arguments, (std::vector<std::string>{CRecordingHandler::kRecorderProgram, "-nothumbnail", "-i",
                                                   "-o \"quoted\" \\ name", "-o", base, "-noautostart"}));
}

TEST_F(RecordingEndToEnd, ARecorderThatCannotBeStartedFailsAtTheStartLimitAndStopsAtOnce)
{
    std::filesystem::remove(RecorderLink());
    CLogLines log;
    StartSingle(0);
    EXPECT_TRUE(HasLineWith(log.Lines(),
                            std::string("ERROR Could not start the recorder \"") + CRecordingHandler::kRecorderProgram +
                                "\" (looked for on PATH=" + std::getenv("PATH") + "): No such file or directory"));
    ReachLimit(0, Recording(0).StartTimeMs, CRecordingHandler::kStartLimitMs);
    EXPECT_EQ(sink.Calls,
              std::vector<std::string>{"error 0 0 Recording could not be started:\nStudio\n" + DisplayName(0)});

    // Stopped gracefully before its limit, it counts as ended.
    Recording(0).Reset();
    StartSingle(0);
    handler.StopRecording(Recording(0), true);
    handler.Tick();
    EXPECT_EQ(Recording(0).State, RecordingState::Idle);
}

TEST_F(RecordingEndToEnd, ARecorderOfARemovedCellIsStoppedAndReaped)
{
    StartSingle(0);
    const auto recording = multiviews[0].Sources[0].Recording.Share();
    const pid_t pid = recording->Process->GetId();

    // A copy handed back keeps its cell's recorder.
    const VevizerorSettings copy = multiviews[0];
    multiviews[0] = copy;
    handler.Tick();
    ASSERT_NE(recording->Process, nullptr);

    multiviews[0] = VevizerorSettings(2);
    handler.Tick();
    EXPECT_EQ(recording->Process, nullptr);
    EXPECT_EQ(recording->State, RecordingState::Idle);
    EXPECT_TRUE(
        ndi_test::WaitUntil([&] { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }, kPatience))
        << "recorder " << pid << " was not reaped";
}

// A multiview name of 256 bytes and a source name of 200 bytes made a file name longer than the
// file system takes, and the recorder failed: the names are cut to fit, and it records.
TEST_F(RecordingEndToEnd, LongMultiviewAndSourceNamesRecordIntoAFileThatFits)
{
    // A source's full name is "HOST (name)"; the name makes the whole 200 bytes, mostly in
    // three-byte letters.
    const size_t around = DisplayName(0).size() - std::string("cam a").size();
    std::string name = "long cam ";
    while (around + name.size() + 3 <= 200)
        name += "\xe6\x9d\xb1";
    name.append(200 - around - name.size(), 'x');
    ndi_test::ToolProcess longSource("ndi-testsrc", {"-n", name, "--width", "64", "--height", "16", "--fps", "10"});
    multiviews[0].Sources[1].SourceName = longSource.WaitForLine("ready ", kPatience).substr(6);
    ASSERT_EQ(multiviews[0].Sources[1].SourceName.size(), 200u);
    multiviews[0].Name.clear();
    for (int i = 0; i < 128; ++i)
        multiviews[0].Name += "\xc3\xa9";

    CLogLines log;
    StartSingle(1);
    ASSERT_TRUE(TickUntil([&] { return Recording(1).SecondsRecorded >= 1.0; }));
    handler.StopRecording(Recording(1), true);
    ASSERT_TRUE(TickUntilState(1, RecordingState::Idle));
    EXPECT_TRUE(log.LinesWith("ERROR").empty()) << log.LinesWith("ERROR").front();
    const std::filesystem::path file = lastFileBaseName + recorder_standin::kRecordingExtension;
    EXPECT_EQ(file.parent_path(), recordings.Path());
    EXPECT_LE(file.filename().string().size(), 255u);
    const auto frames = recorder_standin::ReadRecording(file);
    ASSERT_TRUE(frames.has_value()) << file;
    EXPECT_FALSE(frames->empty());
}

// The recorder cannot write its file and ends without a word: the failure that the log and the
// user get says why.
TEST_F(RecordingEndToEnd, ARecordingThatCannotWriteItsFileSaysWhy)
{
    multiviews[0].RecordingDirectory = recordings.File("gone");
    CLogLines log;
    StartSingle(0);
    ASSERT_TRUE(TickUntil([&] { return RecorderEnded(0); }));
    // Past both limits: whether its first timecode came out before it ended, it fails now.
    clock.Advance(CRecordingHandler::kStartLimitMs + CRecordingHandler::kSilenceLimitMs);
    ASSERT_TRUE(TickUntilState(0, RecordingState::Idle));
    const std::string why = DisplayName(0) + "\nRecording directory does not exist.";
    ASSERT_FALSE(sink.Calls.empty());
    EXPECT_TRUE(sink.Calls.back().ends_with(why)) << sink.Calls.back();
    EXPECT_TRUE(HasLineWith(log.LinesWith("ERROR"), why));
}
