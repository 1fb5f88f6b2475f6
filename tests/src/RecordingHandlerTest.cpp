/*
 * Tests CRecordingHandler with a fake monotonic clock, a fake wall clock and two sinks that record
 * each call as text. The fixture fills slot 1 of six multiview slots with four named sources and
 * passes the vector and both sinks to Init. Each test then sets a source's SourceRecording fields
 * by hand, advances the clock and calls Tick, ParseRecorderOutput, MakeRecordingFileName,
 * StopRecording or StartRecording. It checks the resulting state, the sink calls, and the log
 * lines gathered by a CLogLines made just before the call under test.
 */
#include "RecordingHandler.h"

#include <gtest/gtest.h>
#include <process/Process.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "LogLines.h"
#include "RecordingFileName.h"
#include "RecordingTestSupport.h"
#include "TempFolder.h"
#include "Utf8.h"

using multiviewer::CRecordingHandler;
using multiviewer::RecordingState;
using multiviewer::SourceRecording;
using multiviewer::VevizerorSettings;

namespace
{

// start_timecode is fixed at 1, so only the timecode attribute varies. The trailing line feed
// makes the line complete, which the parser needs before it acts on it.
std::string TimecodeLine(int64_t timecode)
{
    return "<recording start_timecode=\"1\" timecode=\"" + std::to_string(timecode) + "\"/>\n";
}

// Multiview slot 1 ("Studio", four cells) of six live records, with two listeners.
class RecordingHandlerTest : public ::testing::Test
{
protected:
    // The handler is declared last among the members, so clock and wall are already built when it
    // takes them, and multiviews and both sinks exist before Init receives pointers to them.
    RecordingHandlerTest() : handler(clock, wall)
    {
        // Only slot 1 is set up, which is why every sink call and error message in these tests
        // carries slot 1 and the name Studio.
        multiviews.resize(6);
        multiviews[1] = VevizerorSettings(2);
        multiviews[1].Name = "Studio";
        multiviews[1].RecordingDirectory = "/rec";
        const char* names[] = {"HOST (cam 0)", "HOST (cam 1)", "HOST (cam 2)", "HOST (cam 3)"};
        for (size_t j = 0; j < 4; ++j)
            multiviews[1].Sources[j].SourceName = names[j];
        // The custom name is what the user sees in error messages for source 3, while the source
        // name stays what the other sources show.
        multiviews[1].Sources[3].CustomSourceName = "Wide shot";
        // Both sinks are given to the handler, and the tests expect them to receive identical
        // calls.
        handler.Init(&multiviews, {&first, &second});
    }

    // The pointer is dereferenced without a check, so the tests rely on each source of slot 1
    // having its SourceRecording after Init.
    SourceRecording& Recording(size_t source) { return *multiviews[1].Sources[source].Recording; }
    // Marks sources as taking part in a synchronized start; unselected sources record on their
    // own.
    void Select(std::initializer_list<size_t> sources)
    {
        for (size_t j : sources)
            multiviews[1].Sources[j].SelectedForSynchronizedRecording = true;
    }

    CFakeMonotonicClock clock;
    CFakeWallClock wall;
    std::vector<VevizerorSettings> multiviews;
    CRecordedSinkCalls first, second;
    CRecordingHandler handler;
};

// PATH as a test needs it, the one before restored afterwards; nothing leaves it unset.
class CPathForOneTest
{
public:
    // The old value is kept only when PATH was set, so the destructor can tell an unset PATH from
    // an empty one and restore exactly that.
    explicit CPathForOneTest(const std::optional<std::string>& path)
    {
        if (const char* saved = std::getenv("PATH"))
            m_saved = saved;
        if (path)
            setenv("PATH", path->c_str(), 1);
        else
            unsetenv("PATH");
    }
    ~CPathForOneTest()
    {
        if (m_saved)
            setenv("PATH", m_saved->c_str(), 1);
        else
            unsetenv("PATH");
    }
    // Copying is forbidden so that only one object ever restores PATH.
    CPathForOneTest(const CPathForOneTest&) = delete;
    CPathForOneTest& operator=(const CPathForOneTest&) = delete;

private:
    std::optional<std::string> m_saved;
};

// Turns a local calendar time into seconds since the epoch, as the fake wall clock expects.
// tm_isdst of -1 lets mktime settle daylight saving, so the formatted time in file names matches
// the fields given here in any time zone.
int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

}  // namespace

TEST_F(RecordingHandlerTest, ParsesTimecodeLinesWhereverTheBlocksBreakThem)
{
    const std::string overlong(70000, 'x');
    struct Case
    {
        const char* name;
        std::vector<std::string> blocks;
        int64_t firstTimecode;
        double seconds;
        std::vector<std::string> log;
    };
    // SecondsRecorded is the distance from the first timecode divided by 10,000,000: a timecode
    // 25,000,000 later gives 2.5, and 173456789 - 123456789 = 50,000,000 gives 5.0. A line with
    // only start_timecode does not match. A 40-digit value, an unclosed quote or a 70,000-byte run
    // without a line feed is logged or skipped, and the next good line is still read.
    const Case cases[] = {
        {"first timecode", {TimecodeLine(123456789)}, 123456789, 0.0, {"DEBUG set firstTimecode 123456789"}},
        {"a later timecode",
         {TimecodeLine(123456789), TimecodeLine(123456789 + 25000000)},
         123456789,
         2.5,
         {"DEBUG set firstTimecode 123456789"}},
        {"start_timecode alone",
         {"<recording start_timecode=\"123456789\"/>\n"},
         0,
         0.0,
         {"DEBUG <recording, rex no match"}},
        {"another line", {"listening on port 5\n"}, 0, 0.0, {"DEBUG unknown line listening on port 5"}},
        {"line feed in the second block",
         {"<recording start_timecode=\"1\" time", "code=\"123456789\"/>\n"},
         123456789,
         0.0,
         {"DEBUG set firstTimecode 123456789"}},
        {"a block ends one line and starts the next",
         {TimecodeLine(123456789) + "<recording start_timecode=\"1\" timecode=\"1484", "56789\"/>\n"},
         123456789,
         2.5,
         {"DEBUG set firstTimecode 123456789"}},
        {"two whole lines in one block",
         {TimecodeLine(123456789) + TimecodeLine(173456789)},
         123456789,
         5.0,
         {"DEBUG set firstTimecode 123456789"}},
        {"40-digit timecode",
         {"<recording timecode=\"1234567890123456789012345678901234567890\"/>\n", TimecodeLine(123456789)},
         123456789,
         0.0,
         {"DEBUG <recording, timecode of 40 digits out of range", "DEBUG set firstTimecode 123456789"}},
        {"an attribute without its closing quote, then a whole one",
         {"<recording timecode=\"12 timecode=\"123456789\"/>\n"},
         123456789,
         0.0,
         {"DEBUG set firstTimecode 123456789"}},
        {"more than 64 KiB without a line feed",
         {overlong, TimecodeLine(123456789)},
         123456789,
         0.0,
         {"DEBUG unknown line of 70000 bytes without a line feed dropped", "DEBUG set firstTimecode 123456789"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh SourceRecording, while the handler itself is shared by all
        // cases.
        SourceRecording recording;
        CLogLines log;
        // Moving the clock each case makes a stale LastTimecodeTimeMs from an earlier case differ
        // from now.
        clock.Advance(1000);
        for (const std::string& block : c.blocks)
            handler.ParseRecorderOutput(recording, block.data(), block.size());
        EXPECT_EQ(recording.FirstTimecode, c.firstTimecode);
        EXPECT_DOUBLE_EQ(recording.SecondsRecorded, c.seconds);
        // Taking a timecode stamps the current clock time, and a case without one leaves the stamp
        // at 0.
        EXPECT_EQ(recording.LastTimecodeTimeMs, c.firstTimecode != 0 ? clock.NowMs() : 0);
        // Every case ends on a line feed, or drops its overlong run, so no partial line is left
        // buffered.
        EXPECT_EQ(recording.OutputLine, "");
        EXPECT_EQ(log.Lines(), c.log);
    }
}

// A recorder's line may carry a timecode of any length: each is read in one pass over the line,
// taken when it fits 64 bits and ignored otherwise, and the reader goes on.
TEST_F(RecordingHandlerTest, TimecodesOfEveryLengthAreTakenWhenTheyFitAndIgnoredOtherwise)
{
    struct Case
    {
        size_t digits;
        int64_t firstTimecode;  // 0: ignored
        std::string log;
    };
    // 19 ones, about 1.1e18, fit in int64, whose largest value is about 9.2e18. 20 ones, about
    // 1.1e19, do not fit, and neither does any longer run. Zero digits leave an empty attribute,
    // which does not match at all.
    const Case cases[] = {
        {0, 0, "DEBUG <recording, rex no match"},
        {19, 1111111111111111111, "DEBUG set firstTimecode 1111111111111111111"},
        {20, 0, "DEBUG <recording, timecode of 20 digits out of range"},
        {25, 0, "DEBUG <recording, timecode of 25 digits out of range"},
        {30000, 0, "DEBUG <recording, timecode of 30000 digits out of range"},
        {1000000, 0, "DEBUG <recording, timecode of 1000000 digits out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.digits);
        SourceRecording recording;
        CLogLines log;
        const std::string line = "<recording start_timecode=\"1\" timecode=\"" + std::string(c.digits, '1') + "\"/>\n";
        handler.ParseRecorderOutput(recording, line.data(), line.size());
        EXPECT_EQ(recording.FirstTimecode, c.firstTimecode);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.log});
        // After an ignored value, an ordinary line must still be taken, showing that the reader
        // was not left stuck mid-line.
        const std::string next = TimecodeLine(123456789);
        handler.ParseRecorderOutput(recording, next.data(), next.size());
        EXPECT_NE(recording.FirstTimecode, 0);
    }
}

TEST_F(RecordingHandlerTest, FileNamesReplaceUnsafeCharactersInCopiesAndNeverRepeat)
{
    VevizerorSettings multiview(2);
    multiview.RecordingDirectory = "D:/rec";
    multiview.Name = "Studio A/B";
    multiview.Sources[3].SourceName = "CAM: 1";
    wall.SetSeconds(LocalSeconds(2026, 12, 13, 15, 20, 1));
    // The names are joined as qxmv_, then iso_ when the last argument is true, then the multiview
    // name, the source index, the source name and the wall time, separated by underscores.
    // Characters such as / and : become _, so Studio A/B gives Studio A_B.
    EXPECT_EQ(handler.MakeRecordingFileName(multiview, 3, true),
              "D:/rec/qxmv_iso_Studio A_B_3_CAM_ 1_13-12-2026 15-20-01");
    // The replacement is made on copies, so the settings keep their original names.
    EXPECT_EQ(multiview.Name, "Studio A/B");
    EXPECT_EQ(multiview.Sources[3].SourceName, "CAM: 1");

    multiview.Name = "a\\b/c:d?e\"f<g>h|i*j";
    multiview.Sources[0].SourceName = "*";
    const std::string single = "D:/rec/qxmv_a_b_c_d_e_f_g_h_i_j_0___13-12-2026 15-20-01";
    EXPECT_EQ(handler.MakeRecordingFileName(multiview, 0, false), single);
    // Two recordings of one cell within a second must not share a file.
    EXPECT_EQ(handler.MakeRecordingFileName(multiview, 0, false), single + "_2");
    EXPECT_EQ(handler.MakeRecordingFileName(multiview, 0, false), single + "_3");
    // A new second gives a name without a suffix again.
    wall.SetSeconds(LocalSeconds(2026, 12, 13, 15, 20, 2));
    EXPECT_EQ(handler.MakeRecordingFileName(multiview, 0, false),
              "D:/rec/qxmv_a_b_c_d_e_f_g_h_i_j_0___13-12-2026 15-20-02");
}

// Names of up to 256 bytes in letters of one to four bytes: a file name built from them fits
// the file system with room for the recorder's extension, also with a repeat's suffix, and is
// valid UTF-8. Names short enough stay whole; longer ones are cut to starts of themselves of
// which neither squeezes out the other.
TEST_F(RecordingHandlerTest, FileNamesOfLongNamesFitTheFileSystemAndShortNamesStayWhole)
{
    const std::string letters[] = {"a", "\xc3\xa9", "\xe6\x9d\xb1", "\xf0\x9f\x8e\xa5"};
    // Names are built from whole letters, so 100 bytes of a three-byte letter gives 33 letters,
    // which is 99 bytes.
    const size_t multiviewBytes[] = {0, 10, 100, 190, 256};
    const size_t sourceBytes[] = {0, 20, 100, 200, 256};
    const std::string directory = "/srv/recordings";
    const std::string start = directory + "/qxmv_iso_";
    const std::string end = "_13-12-2026 15-20-01";
    wall.SetSeconds(LocalSeconds(2026, 12, 13, 15, 20, 1));
    for (const std::string& multiviewLetter : letters)
    {
        for (const std::string& sourceLetter : letters)
        {
            for (const size_t mvBytes : multiviewBytes)
            {
                for (const size_t srcBytes : sourceBytes)
                {
                    VevizerorSettings multiview(2);
                    multiview.RecordingDirectory = directory;
                    for (size_t i = 0; i < mvBytes / multiviewLetter.size(); ++i)
                        multiview.Name += multiviewLetter;
                    for (size_t i = 0; i < srcBytes / sourceLetter.size(); ++i)
                        multiview.Sources[3].SourceName += sourceLetter;
                    const std::string& name = multiview.Name;
                    const std::string& source = multiview.Sources[3].SourceName;
                    SCOPED_TRACE(std::to_string(name.size()) + " bytes of " + multiviewLetter + ", " +
                                 std::to_string(source.size()) + " bytes of " + sourceLetter);
                    // Long names cut alike would be told apart by a suffix: each case starts afresh.
                    CRecordingHandler fresh(clock, wall);
                    const std::string first = fresh.MakeRecordingFileName(multiview, 3, true);
                    const std::string repeat = fresh.MakeRecordingFileName(multiview, 3, true);
                    // A repeat gets its _2 suffix even when the names had to be cut to fit.
                    EXPECT_TRUE(repeat.ends_with(end + "_2")) << repeat;
                    for (const std::string& path : {first, repeat})
                    {
                        const std::string file = path.substr(directory.size() + 1);
                        // Only the file part after the directory and its slash is measured,
                        // leaving kRecorderExtensionRoom bytes free under kMaxFileNameBytes.
                        EXPECT_LE(file.size() + multiviewer::kRecorderExtensionRoom, multiviewer::kMaxFileNameBytes)
                            << file;
                        // A replacement character in the decoded path would show that a letter was
                        // cut in the middle of its bytes.
                        EXPECT_EQ(multiviewer::DecodeUtf8(path).find(U'\uFFFD'), std::u32string::npos) << path;
                    }
                    ASSERT_EQ(first.rfind(start, 0), 0u) << first;
                    ASSERT_TRUE(first.ends_with(end)) << first;
                    // The letters hold no "_", so "_3_" parts the two names.
                    const std::string names = first.substr(start.size(), first.size() - start.size() - end.size());
                    const size_t middle = names.find("_3_");
                    ASSERT_NE(middle, std::string::npos) << names;
                    const std::string namePart = names.substr(0, middle);
                    const std::string sourcePart = names.substr(middle + 3);
                    EXPECT_EQ(name.rfind(namePart, 0), 0u) << "not a start of the multiview's name";
                    EXPECT_EQ(source.rfind(sourcePart, 0), 0u) << "not a start of the source's name";
                    // When the two names total 200 bytes or less, both stay whole and the repeat
                    // is exactly the first name plus _2.
                    if (name.size() + source.size() <= 200)
                    {
                        EXPECT_EQ(namePart, name);
                        EXPECT_EQ(sourcePart, source);
                        EXPECT_EQ(repeat, first + "_2");
                    }
                    // Each part keeps at least 100 bytes, or its whole name if that is shorter, so
                    // a long name never crowds out the other.
                    EXPECT_GE(namePart.size(), std::min<size_t>(name.size(), 100));
                    EXPECT_GE(sourcePart.size(), std::min<size_t>(source.size(), 100));
                }
            }
        }
    }
}

// A recorder tells nothing of why it failed. When its file cannot be written, the message that
// the log and the user get says why; with nothing against the file it stays as it was.
TEST_F(RecordingHandlerTest, AFailedRecordingSaysWhyItsFileCannotBeWritten)
{
    CTempFolder folder;
    std::string tooLong = folder.Path();
    // 200-byte components are appended until the path is at least 4096 bytes long.
    while (tooLong.size() < 4096)
        tooLong += "/" + std::string(200, 'd');
    struct Case
    {
        const char* name;
        std::string directory;
        RecordingState state;
        std::string failure;
        std::string reason;  // empty for none
    };
    // The state chooses the heading, since only a Recording state is reported as terminated. A
    // writable folder adds no reason, so the message ends at the source name.
    const Case cases[] = {
        {"folder writable", folder.Path(), RecordingState::StartRequested, "Recording could not be started:\n", ""},
        {"folder missing", folder.File("gone"), RecordingState::StartRequested, "Recording could not be started:\n",
         "\nRecording directory does not exist."},
        {"folder missing while recording", folder.File("gone"), RecordingState::Recording,
         "Recording terminated unexpectedly:\n", "\nRecording directory does not exist."},
        {"path beyond the system's limit", tooLong, RecordingState::Launched, "Recording could not be started:\n",
         "\nRecording file path is longer than the system allows."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        multiviews[1].RecordingDirectory = c.directory;
        SourceRecording& recording = Recording(0);
        recording.Reset();
        // The file name is built from this case's directory, which is the path the failure reason
        // is worked out from.
        recording.FileBaseName = handler.MakeRecordingFileName(multiviews[1], 0, false);
        recording.State = c.state;
        recording.PreviousState = c.state;
        // A first timecode marks the recording as started. Without one, the start limit applies
        // instead of the silence limit.
        recording.FirstTimecode = c.state == RecordingState::Recording ? 5 : 0;
        recording.StartTimeMs = clock.NowMs();
        recording.LastTimecodeTimeMs = clock.NowMs();
        // Going 1 ms past kStartLimitMs is also past the 5,000 ms silence limit that the next test
        // pins down, so every case in this table fails on this Tick.
        clock.Advance(CRecordingHandler::kStartLimitMs + 1);
        first.Calls.clear();
        CLogLines log;
        handler.Tick();
        const std::string message = c.failure + "Studio\nHOST (cam 0)" + c.reason;
        ASSERT_FALSE(first.Calls.empty());
        // Sink error calls have the form error, slot, source index, message.
        EXPECT_EQ(first.Calls.back(), "error 1 0 " + message);
        EXPECT_EQ(log.LinesWith("ERROR"), std::vector<std::string>{"ERROR " + message});
        // The reset keeps this case's state from reaching the next case or other tests that use
        // source 0.
        recording.Reset();
    }
}

TEST_F(RecordingHandlerTest, EachStateMeetsItsLimitOrItsNextStep)
{
    const std::string couldNotStart = "Recording could not be started:\nStudio\n";
    const std::string terminated = "Recording terminated unexpectedly:\nStudio\n";
    struct Case
    {
        const char* name;
        size_t source;
        RecordingState state;
        int64_t timecode;  // first timecode, 0 for none
        int64_t quietMs;   // time since the launch, or since the last timecode while recording
        std::vector<std::string> calls;
        RecordingState after;
        std::string log;
    };
    // Launched and StartRequested fail after 10,000 ms, and Recording fails after 5,000 ms without
    // a timecode. A first timecode moves StartRequested to Recording however late it comes.
    // Stopping with no recorder ends in Idle, and Ready never times out. Errors name a source by
    // its custom name when it has one, while the info lines use the index.
    const Case cases[] = {
        {"launched, at the start limit", 0, RecordingState::Launched, 0, 10000, {}, RecordingState::Launched, ""},
        {"launched, past the start limit",
         0,
         RecordingState::Launched,
         0,
         10001,
         {"error 1 0 " + couldNotStart + "HOST (cam 0)"},
         RecordingState::Idle,
         "ERROR " + couldNotStart + "HOST (cam 0)"},
        {"asked to start, past the limit, shown by its custom name",
         3,
         RecordingState::StartRequested,
         0,
         10001,
         {"error 1 3 " + couldNotStart + "Wide shot"},
         RecordingState::Idle,
         "ERROR " + couldNotStart + "Wide shot"},
        {"first timecode in, even past the start limit",
         2,
         RecordingState::StartRequested,
         5,
         60000,
         {StateCall(1, 2, RecordingState::Recording)},
         RecordingState::Recording,
         "INFO Recording started: Studio:2"},
        {"recording, silent up to the limit", 1, RecordingState::Recording, 5, 5000, {}, RecordingState::Recording, ""},
        {"recording, silent past the limit",
         1,
         RecordingState::Recording,
         5,
         5001,
         {StateCall(1, 1, RecordingState::Idle), "error 1 1 " + terminated + "HOST (cam 1)"},
         RecordingState::Idle,
         "ERROR " + terminated + "HOST (cam 1)"},
        {"stopping, recorder gone",
         2,
         RecordingState::Stopping,
         5,
         0,
         {StateCall(1, 2, RecordingState::Idle)},
         RecordingState::Idle,
         "INFO Recording stopped: Studio:2"},
        {"ready waits without limit", 0, RecordingState::Ready, 0, 3600000, {}, RecordingState::Ready, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SourceRecording& recording = Recording(c.source);
        recording.Reset();
        recording.State = c.state;
        recording.PreviousState = c.state;
        recording.FirstTimecode = c.timecode;
        // Both times are set to now, so quietMs counts from the launch or from the last timecode,
        // whichever the state is judged by.
        recording.StartTimeMs = clock.NowMs();
        recording.LastTimecodeTimeMs = clock.NowMs();
        clock.Advance(c.quietMs);
        first.Calls.clear();
        second.Calls.clear();
        CLogLines log;
        handler.Tick();
        EXPECT_EQ(recording.State, c.after);
        EXPECT_EQ(first.Calls, c.calls);
        EXPECT_EQ(second.Calls, c.calls);
        const auto lines = log.Lines();
        // Only the last log line is compared, because a failure may log more than one line before
        // it.
        EXPECT_EQ(lines.empty() ? "" : lines.back(), c.log);
        recording.Reset();
    }
}

TEST_F(RecordingHandlerTest, SynchronizedStartWaitsOnlyForRecordersStillLaunched)
{
    // The dialog counted four: 0 is ready, 1 was busy recording on its own (never launched
    // here), 2 failed before it was ready, 3 is still launched.
    Select({0, 1, 2, 3});
    Recording(0).State = RecordingState::Ready;
    Recording(1).State = RecordingState::Recording;
    Recording(1).PreviousState = RecordingState::Recording;
    Recording(1).SecondsRecorded = 3.5;
    Recording(1).FirstTimecode = 1;
    Recording(1).LastTimecodeTimeMs = clock.NowMs();
    Recording(2).State = RecordingState::Idle;
    Recording(3).State = RecordingState::Launched;
    Recording(3).PreviousState = RecordingState::Launched;
    // The count starts at four, as the dialog counted. The first Tick lowers it to the one
    // recorder still Launched, source 3: source 0 is already ready, and sources 1 and 2 will never
    // become ready here.
    multiviews[1].PendingSynchronizedRecorders = 4;
    for (SourceRecording* recording : {&Recording(0), &Recording(3)})
        recording->StartTimeMs = clock.NowMs();

    handler.Tick();
    EXPECT_EQ(multiviews[1].PendingSynchronizedRecorders, 1);
    EXPECT_EQ(first.Calls, std::vector<std::string>{});
    // While the start is waiting, each Tick reports the time of a selected source that is already
    // recording, here source 1 with 3.5 seconds.
    EXPECT_EQ(first.Times, std::vector<double>{3.5});

    Recording(3).State = RecordingState::Ready;  // as its standard-error reader does
    CLogLines log;
    handler.Tick();
    // -1 marks the synchronized start as done. StartRequested goes to the waiting sources in index
    // order, and source 1, which is already recording, is left alone.
    EXPECT_EQ(multiviews[1].PendingSynchronizedRecorders, -1);
    const std::vector<std::string> started = {StateCall(1, 0, RecordingState::StartRequested),
                                              StateCall(1, 3, RecordingState::StartRequested)};
    EXPECT_EQ(first.Calls, started);
    EXPECT_EQ(second.Calls, started);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"DEBUG recordings ready"});
    EXPECT_EQ(Recording(0).State, RecordingState::StartRequested);
    // PreviousState keeps the state before the edge, so later Ticks can see Ready turning into
    // StartRequested.
    EXPECT_EQ(Recording(0).PreviousState, RecordingState::Ready);
    EXPECT_EQ(Recording(1).State, RecordingState::Recording);
    EXPECT_EQ(first.Times, (std::vector<double>{3.5, 3.5}));
    // Each Tick adds one time report, and each report carries slot 1.
    EXPECT_EQ(first.TimeSlots, (std::vector<int>{1, 1}));
}

TEST_F(RecordingHandlerTest, StartLimitCountsFromTheCommonStartForRecordersThatWaited)
{
    Select({0});
    Recording(0).State = RecordingState::Ready;
    Recording(0).StartTimeMs = clock.NowMs();
    multiviews[1].PendingSynchronizedRecorders = 1;
    // The start limit is not measured from this StartTimeMs, which is now a minute old.
    clock.Advance(60000);  // the others took a minute to get ready

    // This Tick starts the recording and restarts its clock: 10,000 ms later it is still waiting,
    // and 1 ms more takes it to Idle.
    handler.Tick();
    EXPECT_EQ(Recording(0).State, RecordingState::StartRequested);
    clock.Advance(10000);
    handler.Tick();
    EXPECT_EQ(Recording(0).State, RecordingState::StartRequested);
    clock.Advance(1);
    handler.Tick();
    EXPECT_EQ(Recording(0).State, RecordingState::Idle);
}

TEST_F(RecordingHandlerTest, SynchronizedSourcesAreResetOnArrivalInIdleAndTimedByTheFirstRecording)
{
    // Source 0 records on its own (not selected); 2 and 3 are selected and recording.
    Recording(0).State = Recording(0).PreviousState = RecordingState::Recording;
    Recording(0).SecondsRecorded = 9;
    Select({1, 2, 3});
    for (size_t j : {2, 3})
    {
        Recording(j).State = Recording(j).PreviousState = RecordingState::Recording;
        Recording(j).FirstTimecode = 1;
        Recording(j).LastTimecodeTimeMs = clock.NowMs();
    }
    Recording(2).SecondsRecorded = 4;
    Recording(3).SecondsRecorded = 7;
    // Source 1 ended; nobody has acted on it yet.
    Recording(1).PreviousState = RecordingState::Recording;
    Recording(1).FirstTimecode = 55;
    Recording(1).SecondsRecorded = 2;
    Recording(1).OutputLine = "<recor";

    handler.Tick();
    handler.Tick();
    // Two Ticks give two reports of 4 seconds, the time of source 2, the first selected source
    // still recording. Source 3's 7 seconds and unselected source 0's 9 seconds are not used.
    EXPECT_EQ(first.Times, (std::vector<double>{4, 4}));
    // On arriving in Idle, a selected source has its timecode, its seconds and any half-read
    // output line cleared, and the edge is marked as handled.
    EXPECT_EQ(Recording(1).PreviousState, RecordingState::Idle);
    EXPECT_EQ(Recording(1).FirstTimecode, 0);
    EXPECT_EQ(Recording(1).SecondsRecorded, 0);
    EXPECT_EQ(Recording(1).OutputLine, "");
    // The single-source recording's Idle edge is its view's to act on.
    Recording(0).State = RecordingState::Idle;
    handler.Tick();
    // An unselected source's edge is left pending, with PreviousState unchanged.
    EXPECT_EQ(Recording(0).PreviousState, RecordingState::Recording);
}

TEST_F(RecordingHandlerTest, SynchronizedStartWithNothingSelectedEndsAtOnce)
{
    // Zero pending recorders, as when nothing was selected, ends the synchronized start on the
    // next Tick without sending any start call.
    multiviews[1].PendingSynchronizedRecorders = 0;
    CLogLines log;
    handler.Tick();
    EXPECT_EQ(multiviews[1].PendingSynchronizedRecorders, -1);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"DEBUG recordings ready"});
    EXPECT_EQ(first.Calls, std::vector<std::string>{});
}

TEST_F(RecordingHandlerTest, GracefulStopTellsTheSinksWhereTheRecordingIs)
{
    Recording(2).State = RecordingState::Recording;
    // A graceful stop of a recording source moves it to Stopping and tells every sink.
    handler.StopRecording(Recording(2), true);
    EXPECT_EQ(Recording(2).State, RecordingState::Stopping);
    EXPECT_EQ(first.Calls, std::vector<std::string>{StateCall(1, 2, RecordingState::Stopping)});
    EXPECT_EQ(second.Calls, first.Calls);

    // Nothing to stop without a recorder.
    handler.StopRecording(Recording(1), true);
    EXPECT_EQ(Recording(1).State, RecordingState::Idle);
    // A source in Idle is left unchanged, and no further call is sent.
    EXPECT_EQ(first.Calls.size(), 1u);
}

// A recorder that is not where it is looked for: the log names the program and the folders it
// was looked for in, so that the user can tell what to install or where to put it.
TEST_F(RecordingHandlerTest, ARecorderThatCannotBeStartedIsNamedWithWhereItWasLookedFor)
{
    CTempFolder emptyFolder;
    const std::string program = std::string("\"") + CRecordingHandler::kRecorderProgram + "\"";
    const struct
    {
        const char* name;
        std::optional<std::string> path;
        std::string logged;
    } cases[] = {
        {"not on PATH", emptyFolder.Path() + ":" + emptyFolder.File("missing"),
         "ERROR Could not start the recorder " + program + " (looked for on PATH=" + emptyFolder.Path() + ":" +
             emptyFolder.File("missing") + "): No such file or directory"},
        {"PATH not set", std::nullopt,
         "ERROR Could not start the recorder " + program +
             " (looked for on the default path /bin:/usr/bin, PATH not being set): No such file or directory"},
    };
    for (size_t j = 0; j < std::size(cases); ++j)
    {
        SCOPED_TRACE(cases[j].name);
        CLogLines log;
        {
            // PATH is changed only inside this block and is restored before the checks, so the
            // rest of the test runs with the PATH it had before.
            CPathForOneTest path(cases[j].path);
            // Sources 0 and 1 are used in turn, one per case, with a fixed file base name.
            handler.StartRecording(multiviews[1].Sources[j], "/rec/take", false);
        }
        EXPECT_EQ(log.LinesWith("ERROR"), std::vector<std::string>{cases[j].logged});
        // A Process object exists even though starting it failed, and its StartError holds the
        // nonzero error behind the logged message.
        ASSERT_NE(Recording(j).Process, nullptr);
        EXPECT_NE(Recording(j).Process->StartError(), 0);
    }
}
