/*
 * Runs one external recorder process per recorded source and turns its output into each source's
 * recording state. StartRecording launches the process with an argument vector and callbacks. On
 * its reader threads, standard output is split into lines whose timecodes fill the shared
 * SourceRecording, and standard error moves a waiting recorder from Launched to Ready. Tick, on
 * the GUI thread, first starts synchronized recordings whose recorders have all left Launched,
 * then checks each source against the start and silence limits. It kills all failed or orphaned
 * recorders before one common wait, and only then tells the sinks. Init must come first: until it
 * sets the multiview records, Tick and the sink notices in StopRecording do nothing.
 */
#include "RecordingHandler.h"

#include <easylogging++.h>
#include <process/Process.h>
#include <process/ProgramLookup.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <system_error>
#include <unordered_set>

#include "RecordingDirectoryCheck.h"
#include "RecordingFileName.h"
#include "StringHelpers.h"
#include "Utils.h"

namespace multiviewer
{
namespace
{

// The name shown to the user in failure messages: the custom name when one is set, otherwise the
// source name.
const std::string& DisplayName(const SourceSettings& source)
{
    return source.CustomSourceName.empty() ? source.SourceName : source.CustomSourceName;
}

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The digits of the first attribute timecode="<digits>" that follows white space, so that
// start_timecode does not count. One pass over the line: a recorder's line of any length costs
// time in proportion to it and no stack.
std::optional<std::string_view> FindTimecodeDigits(std::string_view line)
{
    constexpr std::string_view kAttribute = "timecode=\"";
    // The search starts at 1 so that line[at - 1] below always exists; an attribute at the very
    // start of the line is therefore never taken.
    for (size_t at = line.find(kAttribute, 1); at != std::string_view::npos; at = line.find(kAttribute, at + 1))
    {
        // Example: in <recording start_timecode="5" timecode="7"/> the first hit follows '_' and
        // is skipped, and the second follows a space and yields "7".
        if (!IsWhiteSpace(line[at - 1]))
            continue;
        const size_t first = at + kAttribute.size();
        size_t end = first;
        while (end < line.size() && IsDigit(line[end]))
            ++end;
        // At least one digit and then a closing quote are required, so timecode="" or
        // timecode="12x is passed over and the search goes on.
        if (end > first && end < line.size() && line[end] == '"')
            return line.substr(first, end - first);
    }
    return std::nullopt;
}

}  // namespace

CRecordingHandler::CRecordingHandler() : CRecordingHandler(SystemClock(), SystemWallClock()) {}

// The clocks are held by reference, so they must outlive the handler.
CRecordingHandler::CRecordingHandler(IClock& monotonicClock, IWallClock& wallClock, int64_t forcedStopWaitMs)
    : m_monotonicClock(monotonicClock), m_wallClock(wallClock), m_forcedStopWaitMs(forcedStopWaitMs)
{}

CRecordingHandler::~CRecordingHandler()
{
    for (const std::shared_ptr<SourceRecording>& recording : m_recorders)
    {
        // The record is shared with its source's settings, which may outlive the handler; nulling
        // the pointer leaves them no dangling process.
        delete recording->Process;
        recording->Process = nullptr;
    }
}

void CRecordingHandler::Init(std::vector<VevizerorSettings>* multiviews, std::vector<IRecordingSink*> sinks)
{
    // Not owned: the vector must stay valid for as long as Tick and StopRecording can run.
    m_multiviews = multiviews;
    m_sinks = std::move(sinks);
}

std::string CRecordingHandler::MakeRecordingFileName(const VevizerorSettings& multiview, int sourceIndex, bool isolated)
{
    // An index outside Sources gives an empty source name instead of an out-of-range access.
    const bool validIndex = sourceIndex >= 0 && static_cast<size_t>(sourceIndex) < multiview.Sources.size();
    const std::string sourceName = validIndex ? multiview.Sources[static_cast<size_t>(sourceIndex)].SourceName : "";
    // Wall-clock ticks are divided down to whole seconds: 10,000,000 per second, the same divisor
    // used for the timecodes below.
    const std::string timestamp = GetTimestampString(m_wallClock.NowTicks() / 10'000'000);
    const auto name = [&](const std::string& suffix) {
        return BuildRecordingFileName(multiview.RecordingDirectory, isolated, multiview.Name, sourceIndex, sourceName,
                                      timestamp, suffix);
    };

    // Names hold the second, so only the names of this second can be taken.
    if (timestamp != m_nameTimestamp)
    {
        // Clearing the set whenever the second changes keeps it to one second's names; names from
        // earlier seconds are not remembered.
        m_nameTimestamp = timestamp;
        m_namesThisSecond.clear();
    }
    std::string unique = name("");
    // insert() returns false for a name already taken, so suffixes are tried from 2 up until one
    // is new; that name stays in the set, reserving it.
    for (int suffix = 2; !m_namesThisSecond.insert(unique).second; ++suffix)
        unique = name("_" + std::to_string(suffix));
    return unique;
}

void CRecordingHandler::StartRecording(SourceSettings& source, const std::string& fileBaseName, bool noAutoStart)
{
    // The shared owner taken here is what goes into m_recorders below, so the record survives its
    // cell being replaced while the process runs.
    const std::shared_ptr<SourceRecording> shared = source.Recording.Share();
    SourceRecording& recording = *shared;
    // Any state but Idle means a recorder exists or is still ending; a second start is ignored.
    if (recording.State != RecordingState::Idle)
        return;

    const std::string& receiveName =
        source.ReceiveNameOverride.empty() ? source.SourceName : source.ReceiveNameOverride;
    // An argument vector, no shell: every value reaches the recorder as exactly one argument.
    std::vector<std::string> arguments{CUtils::Instance()->GetRecorderFolder() + kRecorderProgram,
                                       "-nothumbnail",
                                       "-i",
                                       receiveName,
                                       "-o",
                                       fileBaseName};
    // Such a recorder stays Launched until SynchronizedRecordingTick sends it <start/>; otherwise
    // it starts on its own and is StartRequested at once.
    if (noAutoStart)
        arguments.push_back("-noautostart");

    // A new recording starts from nothing, even when nobody has yet acted on the end of the
    // previous one.
    recording.OutputLine.clear();
    recording.FileBaseName = fileBaseName;
    recording.SecondsRecorded = 0;
    recording.FirstTimecode = 0;
    recording.LastTimecodeTimeMs = 0;
    recording.SelectedForSynchronizedRecording = source.SelectedForSynchronizedRecording;
    // TickSource measures kStartLimitMs from this moment.
    recording.StartTimeMs = NowMs();
    recording.PreviousState = RecordingState::Idle;
    recording.State = noAutoStart ? RecordingState::Launched : RecordingState::StartRequested;

    SourceRecording* reader = &recording;  // kept alive by m_recorders while the process lives
    recording.Process = new process::Process(
        arguments, [this, reader](const char* bytes, size_t length) { OnRecorderStdout(*reader, bytes, length); },
        [reader](const char*, size_t) { OnRecorderStderr(*reader); });
    // A failed launch is only logged. The state stays, so TickSource fails the recording once
    // kStartLimitMs passes without a timecode.
    if (recording.Process->StartError() != 0)
        LOG(ERROR) << "Could not start the recorder \"" << arguments[0] << "\" (looked for "
                   << process::DescribeProgramLookup(arguments[0])
                   << "): " << std::generic_category().message(recording.Process->StartError());
    // Commands reach the recorder's standard input one element per line, like <start/> and <exit/>
    // later.
    recording.Process->Write("<record_level gain=\"-20\"/>\n");
    // A recording restarted before the next tick is still listed once.
    if (std::find(m_recorders.begin(), m_recorders.end(), shared) == m_recorders.end())
        m_recorders.push_back(shared);
}

void CRecordingHandler::StopRecording(SourceRecording& recording, bool graceful)
{
    if (recording.State == RecordingState::Idle)
        return;  // no recorder to stop
    if (!graceful)
    {
        // The forced path ends Idle through ReleaseKilled and tells no sink.
        KilledRecorders killed;
        Kill(recording, killed);
        ReleaseKilled(killed);
        return;
    }
    // With no process left, only the state changes.
    if (recording.Process)
        recording.Process->Write("<exit/>\n");
    // Stopping lets TickSource release the recorder once HasExited reports its end.
    recording.State = RecordingState::Stopping;
    if (!m_multiviews)
        return;
    // Sinks speak in indices, so the record is found by address. A record that is no longer in any
    // cell gets no notice.
    for (size_t i = 0; i < m_multiviews->size(); ++i)
    {
        const std::vector<SourceSettings>& sources = (*m_multiviews)[i].Sources;
        for (size_t j = 0; j < sources.size(); ++j)
        {
            if (&*sources[j].Recording == &recording)
            {
                TellSinks([&](IRecordingSink& sink) {
                    sink.OnRecordingStateChanged(static_cast<int>(i), static_cast<int>(j),
                                                 static_cast<int>(RecordingState::Stopping));
                });
                return;
            }
        }
    }
}

void CRecordingHandler::Tick()
{
    // Nothing runs before Init.
    if (!m_multiviews)
        return;
    // This runs before the per-source walk, so recorders switched to StartRequested here are
    // checked in the same tick against their new StartTimeMs.
    SynchronizedRecordingTick();
    const int64_t now = NowMs();
    KilledRecorders killed;
    std::vector<SinkReport> reports;
    for (size_t i = 0; i < m_multiviews->size(); ++i)
    {
        for (size_t j = 0; j < (*m_multiviews)[i].Sources.size(); ++j)
        {
            const SourceSettings& source = (*m_multiviews)[i].Sources[j];
            SourceRecording& recording = *source.Recording;
            // Copied from the settings so that OnRecorderStderr, on a reader thread, sees the
            // current selection.
            recording.SelectedForSynchronizedRecording = source.SelectedForSynchronizedRecording;
            TickSource(static_cast<int>(i), static_cast<int>(j), recording, now, killed, reports);
        }
    }
    // Orphans join this tick's failures, so all of them share the single wait in ReleaseKilled.
    KillOrphanedRecorders(killed);
    // Every recorder that has to go is killed before the first wait, so they end side by side.
    ReleaseKilled(killed);
    // After ReleaseKilled, each killed record has no process, so this drops them. A record still
    // in a cell stays alive through its settings.
    std::erase_if(m_recorders, [](const std::shared_ptr<SourceRecording>& recording) { return !recording->Process; });

    // The sinks hear of this tick's changes only now: each recording they are told is Idle has no
    // process any more, and whatever they change in the records cannot disturb the walk above.
    for (const SinkReport& report : reports)
    {
        // Start failures carry only their error. The other reports give the new state first, then
        // any error.
        if (report.state)
        {
            TellSinks([&](IRecordingSink& sink) {
                sink.OnRecordingStateChanged(report.vevizeror, report.source, static_cast<int>(*report.state));
            });
        }
        if (!report.error.empty())
            TellSinks([&](IRecordingSink& sink) { sink.OnRecordingError(report.vevizeror, report.source, report.error); });
    }
}

void CRecordingHandler::SynchronizedRecordingTick()
{
    const int64_t now = NowMs();
    for (size_t i = 0; i < m_multiviews->size(); ++i)
    {
        const int vevizeror = static_cast<int>(i);
        // Only the first source found Recording reports the multiview's seconds.
        bool secondsReported = false;
        int stillLaunched = 0;
        for (size_t j = 0; j < (*m_multiviews)[i].Sources.size(); ++j)
        {
            const SourceSettings& source = (*m_multiviews)[i].Sources[j];
            if (!source.SelectedForSynchronizedRecording)
                continue;
            const std::shared_ptr<SourceRecording> recording = source.Recording.Share();
            recording->SelectedForSynchronizedRecording = true;
            const RecordingState state = recording->State;
            if (state != recording->PreviousState)
            {
                // A selected record newly seen Idle with no process is reset once; PreviousState
                // keeps this from repeating on later ticks.
                if (state == RecordingState::Idle && !recording->Process)
                    recording->Reset();
                recording->PreviousState = state;
            }
            if (state == RecordingState::Launched)
                ++stillLaunched;
            if (state == RecordingState::Recording && !secondsReported)
            {
                const double seconds = recording->SecondsRecorded;
                TellSinks([&](IRecordingSink& sink) { sink.OnRecordingTime(vevizeror, seconds); });
                secondsReported = true;
            }
        }

        VevizerorSettings& multiview = (*m_multiviews)[i];
        // Below zero means no synchronized start is pending for this multiview.
        if (multiview.PendingSynchronizedRecorders < 0)
            continue;
        // Counting down as recorders become ready would wait for ever for one that was never
        // launched (its source was busy) or that failed or was stopped first: a synchronized
        // start waits exactly for the selected recorders that are still launched.
        multiview.PendingSynchronizedRecorders = stillLaunched;
        // Example: three selected recorders, two Ready and one Launched, leave the count at 1 and
        // start nothing. Once the last leaves Launched, the Ready ones start together.
        if (stillLaunched != 0)
            continue;
        LOG(DEBUG) << "recordings ready";
        for (size_t j = 0; j < multiview.Sources.size(); ++j)
        {
            const std::shared_ptr<SourceRecording> recording = multiview.Sources[j].Recording.Share();
            // Only selected recorders can reach Ready, since OnRecorderStderr ignores the rest.
            if (recording->State != RecordingState::Ready)
                continue;
            recording->PreviousState = RecordingState::Ready;
            recording->State = RecordingState::StartRequested;
            // The start limit counts from the common start: a recorder that waited long for the
            // others is not failed before it could record.
            recording->StartTimeMs = now;
            if (recording->Process)
                recording->Process->Write("<start/>\n");
            TellSinks([&](IRecordingSink& sink) {
                sink.OnRecordingStateChanged(vevizeror, static_cast<int>(j),
                                             static_cast<int>(RecordingState::StartRequested));
            });
        }
        // Set back to -1 so the common start is issued only once.
        multiview.PendingSynchronizedRecorders = -1;
    }
}

void CRecordingHandler::TickSource(int vevizeror, int sourceIndex, SourceRecording& recording, int64_t nowMs,
                                   KilledRecorders& killed, std::vector<SinkReport>& reports)
{
    // A recorder says nothing of why it failed; what its file's folder shows now is said instead.
    const auto message = [&](const char* what) {
        const VevizerorSettings& multiview = (*m_multiviews)[static_cast<size_t>(vevizeror)];
        const std::string text =
            what + multiview.Name + "\n" + DisplayName(multiview.Sources[static_cast<size_t>(sourceIndex)]);
        // A recording with no file name gets no folder check.
        const std::string problem = recording.FileBaseName.empty() ? "" : CheckRecordingFile(recording.FileBaseName);
        return problem.empty() ? text : text + "\n" + problem;
    };
    const auto logName = [&] {
        return (*m_multiviews)[static_cast<size_t>(vevizeror)].Name + ":" + std::to_string(sourceIndex);
    };

    const RecordingState state = recording.State;
    // FirstTimecode stays 0 until ParseRecorderLine records the first timecode.
    const bool timecodeSeen = recording.FirstTimecode != 0;
    // Example: with StartTimeMs 1000, the recording fails at now 11001 (10001 > 10000) but not at
    // 11000.
    if ((state == RecordingState::Launched || state == RecordingState::StartRequested) && !timecodeSeen &&
        nowMs - recording.StartTimeMs > kStartLimitMs)
    {
        const std::string text = message("Recording could not be started:\n");
        LOG(ERROR) << text;
        Kill(recording, killed);
        // No state is reported here, only the error.
        reports.push_back({vevizeror, sourceIndex, std::nullopt, text});
    }
    else if (state == RecordingState::StartRequested && timecodeSeen)
    {
        LOG(INFO) << "Recording started: " << logName();
        recording.State = RecordingState::Recording;
        reports.push_back({vevizeror, sourceIndex, RecordingState::Recording, ""});
    }
    else if (state == RecordingState::Recording && nowMs - recording.LastTimecodeTimeMs > kSilenceLimitMs)
    {
        const std::string text = message("Recording terminated unexpectedly:\n");
        LOG(ERROR) << text;
        Kill(recording, killed);
        reports.push_back({vevizeror, sourceIndex, RecordingState::Idle, text});
    }
    else if (state == RecordingState::Stopping && HasExited(recording))
    {
        LOG(INFO) << "Recording stopped: " << logName();
        // Only reaps the ended process.
        Kill(recording, killed);
        reports.push_back({vevizeror, sourceIndex, RecordingState::Idle, ""});
    }
}

void CRecordingHandler::OnRecorderStdout(SourceRecording& recording, const char* bytes, size_t length)
{
    ParseRecorderOutput(recording, bytes, length);
}

void CRecordingHandler::OnRecorderStderr(SourceRecording& recording)
{
    // A waiting recorder speaks on standard error once it runs. The GUI thread may have moved
    // the state on meanwhile (a stop, a failure); that state stands.
    if (!recording.SelectedForSynchronizedRecording)
        return;
    RecordingState expected = RecordingState::Launched;
    // This only moves Launched to Ready. A state the GUI thread set meanwhile makes the exchange
    // fail and is kept.
    recording.State.compare_exchange_strong(expected, RecordingState::Ready);
}

void CRecordingHandler::ParseRecorderOutput(SourceRecording& recording, const char* bytes, size_t length)
{
    // Every line feed ends a line, wherever blocks begin and end.
    std::string& pending = recording.OutputLine;
    // Example: the blocks "<a\n<b" and "c\n" parse "<a", keep "<b", then parse "<bc".
    pending.append(bytes, length);
    size_t lineStart = 0;
    for (size_t lineEnd; (lineEnd = pending.find('\n', lineStart)) != std::string::npos; lineStart = lineEnd + 1)
        ParseRecorderLine(recording, std::string_view(pending).substr(lineStart, lineEnd - lineStart));
    // Only complete lines are removed; the unfinished tail waits for the next block.
    pending.erase(0, lineStart);
    // The cap bounds the memory one recorder can hold without sending a line feed.
    if (pending.size() > kMaxOutputLineBytes)
    {
        LOG(DEBUG) << "unknown line of " << pending.size() << " bytes without a line feed dropped";
        pending.clear();
    }
}

void CRecordingHandler::ParseRecorderLine(SourceRecording& recording, std::string_view line)
{
    // Lines without "<recording" are logged and ignored.
    if (line.find("<recording") == std::string_view::npos)
    {
        LOG(DEBUG) << "unknown line " << line;
        return;
    }
    const std::optional<std::string_view> digits = FindTimecodeDigits(line);
    if (!digits)
    {
        LOG(DEBUG) << "<recording, rex no match";
        return;
    }
    int64_t value = 0;
    // A value too large for int64_t fails here, and the line is ignored.
    if (std::from_chars(digits->data(), digits->data() + digits->size(), value).ec != std::errc())
    {
        LOG(DEBUG) << "<recording, timecode of " << digits->size() << " digits out of range";
        return;
    }

    // Any valid timecode line resets the silence limit, even when the timecode repeats.
    recording.LastTimecodeTimeMs = NowMs();
    int64_t first = recording.FirstTimecode;
    if (first == 0)
    {
        first = value;
        LOG(DEBUG) << "set firstTimecode " << value;
    }
    // Example: first timecode 50,000,000 and current 80,000,000 give 3.0 seconds.
    recording.SecondsRecorded = static_cast<double>(value - first) / 10'000'000.0;
    recording.FirstTimecode = first;
}

void CRecordingHandler::Kill(SourceRecording& recording, KilledRecorders& killed)
{
    // Only signals the process, without waiting. The record is listed even without a process, so
    // ReleaseKilled still sets it Idle.
    if (recording.Process)
        recording.Process->Kill();
    killed.push_back(&recording);
}

void CRecordingHandler::ReleaseKilled(const KilledRecorders& killed)
{
    using namespace std::chrono;
    // One deadline covers every recorder in the list.
    const steady_clock::time_point deadline = steady_clock::now() + milliseconds(m_forcedStopWaitMs);
    for (SourceRecording* recording : killed)
    {
        if (recording->Process)
        {
            // Later recorders get whatever is left. For example, with a 20 ms wait of which the
            // first recorder uses 15, the second waits at most 5, and any after that wait zero.
            const auto left = std::max(deadline - steady_clock::now(), steady_clock::duration::zero());
            recording->Process->GetExitStatus(duration_cast<milliseconds>(left));
            delete recording->Process;  // ends its reader threads at once, even while a descendant holds its output
            recording->Process = nullptr;
        }
        // Idle even when there was no process to release.
        recording->State = RecordingState::Idle;
    }
}

void CRecordingHandler::KillOrphanedRecorders(KilledRecorders& killed)
{
    if (m_recorders.empty())
        return;
    std::unordered_set<const SourceRecording*> live;
    for (const VevizerorSettings& multiview : *m_multiviews)
    {
        for (const SourceSettings& source : multiview.Sources)
            live.insert(&*source.Recording);
    }
    for (const std::shared_ptr<SourceRecording>& recording : m_recorders)
    {
        // Only records with a process that no cell reaches are killed.
        if (recording->Process && live.count(recording.get()) == 0)
        {
            LOG(WARNING) << "Recording stopped: its cell was removed";
            Kill(*recording, killed);
        }
    }
}

bool CRecordingHandler::HasExited(SourceRecording& recording)
{
    // No process counts as exited.
    return !recording.Process || recording.Process->TryGetExitStatus().has_value();
}

int64_t CRecordingHandler::NowMs()
{
    const int64_t counter = m_monotonicClock.Counter();
    const int64_t frequency = m_monotonicClock.Frequency();
    // The counter is split into whole seconds and a remainder so that counter * 1000 cannot
    // overflow. Example: counter 2,500,000 at frequency 1,000,000 gives 2000 + 500 = 2500 ms.
    return counter / frequency * 1000 + counter % frequency * 1000 / frequency;
}

}  // namespace multiviewer
