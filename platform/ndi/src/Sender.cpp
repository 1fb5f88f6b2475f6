/*
 * Publishes one source and serves its receivers. Create builds the wake-up pipe, the listening
 * socket, the registry entry and the accept thread, in that order. The accept thread checks each
 * new socket's user, lets the greeting queue finish the handshake, admits receivers up to the
 * limits and reaps closed connections. Each send validates the frame, encodes each needed version
 * once and offers it to a snapshot of the open connections; video for receivers that take shared
 * memory goes through one pool buffer instead. Connections report back through OnConnectionChanged
 * and OnReceiverMetadata, which bump state under mutex_ and wake Capture, GetTally and
 * GetConnections waiting on changed_.
 */
#include "Sender.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <poll.h>
#include <unistd.h>

#include "Environment.h"
#include "GreetingQueue.h"
#include "ProxyPicture.h"
#include "Socket.h"
#include "Wire.h"

namespace ndi_layer
{

namespace
{

// How long the accept thread leaves the listener alone when the process is out of descriptors:
// the listener stays readable meanwhile, and retrying at once would spin.
constexpr auto kAcceptBackoff = std::chrono::milliseconds(100);

// While accept fails with one of these errors the pending connection stays queued and the listener
// stays readable, so the caller backs off instead of retrying.
bool IsOutOfResources(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

// Only the synthesize marker is replaced, by the current tick count; any other timecode passes
// through unchanged.
int64_t TimecodeOrNow(int64_t timecode)
{
    return timecode == NDIlib_send_timecode_synthesize ? NowTicks() : timecode;
}

// Bytes of metadata text without its terminator; a null pointer counts as no text.
uint32_t TextBytes(const char* text)
{
    return text ? static_cast<uint32_t>(std::strlen(text)) : 0;
}

}  // namespace

// Each failure returns nullptr; once the Sender object exists, the discarded unique_ptr runs its
// destructor.
std::unique_ptr<Sender> Sender::Create(const NDIlib_send_create_t& settings)
{
    if (FailureRequested("sender") || !settings.p_ndi_name || !*settings.p_ndi_name)
        return nullptr;
    const std::string folder = RegistryFolder();
    if (folder.empty())
        return nullptr;
    int wakePipe[2] = {-1, -1};
    if (FailureRequested("pipe") || pipe2(wakePipe, O_CLOEXEC) != 0)
    {
        ReportProblemOnce("cannot make the wake-up pipe of a sender");
        return nullptr;
    }
    // The listed name joins host and caller's name: host "studio" and name "Cam 1" give "studio
    // (Cam 1)".
    SourceEntry entry{HostName() + " (" + settings.p_ndi_name + ")", NewSocketPath(folder)};
    const int listener = ListenUnix(entry.address);
    // From here on the sender owns the pipe and the listener, and its destructor undoes
    // whatever part of the start was done.
    auto sender = std::unique_ptr<Sender>(new Sender(std::move(entry), listener, wakePipe, settings.clock_video));
    // Checked only after construction, so that the destructor still closes both ends of the pipe.
    if (listener < 0)
        return nullptr;
    sender->registration_ = SourceRegistration::Claim(folder, sender->entry_);
    // An empty registration ends the start; the destructor then unlinks the socket path.
    if (!sender->registration_)
        return nullptr;
    try
    {
        // The raw pointer stays valid because the destructor joins this thread before anything the
        // loop uses goes away.
        sender->acceptThread_ = std::thread([s = sender.get()] { s->AcceptLoop(); });
    }
    catch (const std::system_error&)
    {
        ReportProblemOnce("cannot start the thread of a sender");
        return nullptr;
    }
    return sender;
}

// source_ points into entry_'s strings, which are const and live as long as the sender, so
// Source() stays valid for the sender's whole life.
Sender::Sender(SourceEntry entry, int listener, const int wakePipe[2], bool clockVideo)
    : entry_(std::move(entry)), listener_(listener), wakePipe_{wakePipe[0], wakePipe[1]}, clockVideo_(clockVideo)
{
    source_.p_ndi_name = entry_.name.c_str();
    source_.p_url_address = entry_.address.c_str();
}

Sender::~Sender()
{
    // Withdraw the source first, so no finder lists it while it shuts down.
    registration_.reset();
    // Only a started accept thread is woken: one byte on the pipe makes its poll report the first
    // entry and the loop returns.
    if (acceptThread_.joinable())
    {
        const char stop = 1;
        (void)!write(wakePipe_[1], &stop, 1);
        acceptThread_.join();
    }
    // Taken out under the lock and destroyed after it is released, because a connection's threads
    // call OnConnectionChanged, which takes mutex_.
    std::list<std::shared_ptr<SenderConnection>> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    connections.clear();  // joins their threads, which may call back into this sender
    // The listener closes and its path is unlinked only after the accept thread and every
    // connection have stopped.
    CloseSocket(listener_);
    unlink(entry_.address.c_str());
    for (int fd : wakePipe_)
        CloseSocket(fd);
}

void Sender::AcceptLoop()
{
    GreetingQueue greetings;
    auto backOffUntil = std::chrono::steady_clock::time_point{};
    std::vector<pollfd> waiting;
    for (;;)
    {
        const bool backingOff = std::chrono::steady_clock::now() < backOffUntil;
        // Entry 0 is the wake pipe, entry 1 the listener; while backing off the listener's
        // descriptor is -1, which poll skips. Sockets still greeting follow from index 2.
        waiting.assign({{wakePipe_[0], POLLIN, 0}, {backingOff ? -1 : listener_, POLLIN, 0}});
        greetings.AppendPollFds(waiting);
        // The 100 ms timeout lets the back-off expire and reaping run even when no descriptor is
        // ready.
        poll(waiting.data(), waiting.size(), 100);
        if (waiting[0].revents)
            return;
        // Collect looks at the entries from index 2 on, those that AppendPollFds added.
        for (const auto& greeted : greetings.Collect(waiting, 2))
            Admit(greeted);
        if (waiting[1].revents & POLLIN)
        {
            const int fd = AcceptConnection(listener_);
            // Pictures are for this user's programs alone, whatever the modes of the files.
            if (fd >= 0 && PeerProcessOfThisUser(fd) < 0)
                CloseSocket(fd);
            else if (fd >= 0)
                greetings.Add(fd);
            else if (IsOutOfResources(errno))
                backOffUntil = std::chrono::steady_clock::now() + kAcceptBackoff;
        }
        // Runs on every pass, timeouts included, so connections that closed are joined within
        // about 100 ms.
        ReapClosedConnections();
    }
}

// With 32 and 8, once 24 connections are open only a process with none open gets in, until 32. The
// lock is released while the connection starts its threads; only this thread adds connections, so
// the count can only fall meanwhile.
void Sender::Admit(const GreetingQueue::Greeted& greeted)
{
    {
        std::lock_guard lock(mutex_);
        const auto open = static_cast<size_t>(CountOpen());
        const bool firstOfItsProcess = CountOpenFrom(PeerProcessOfThisUser(greeted.fd)) == 0;
        if (open >= kMaxConnections || (!firstOfItsProcess && open >= kMaxConnections - kKeptForNewProcesses))
        {
            CloseSocket(greeted.fd);
            return;
        }
    }
    try
    {
        // On failure the connection's constructor closes the socket before rethrowing, so nothing
        // is left to close here.
        auto connection = std::make_shared<SenderConnection>(greeted.fd, *this, greeted.bandwidth, greeted.sharedVideo,
                                                             greeted.releaseArea);
        std::lock_guard lock(mutex_);
        connections_.push_back(std::move(connection));
    }
    catch (const std::system_error&)
    {
        ReportProblemOnce("cannot start the threads of a receiver's connection; such receivers are refused");
        return;
    }
    // Counts as a status change, waking Capture and GetConnections.
    OnConnectionChanged();
}

void Sender::ReapClosedConnections()
{
    std::list<std::shared_ptr<SenderConnection>> closed;
    {
        std::lock_guard lock(mutex_);
        for (auto it = connections_.begin(); it != connections_.end();)
        {
            // Taken before the splice, which moves the node at it into closed.
            auto next = std::next(it);
            if ((*it)->IsClosed())
                closed.splice(closed.end(), connections_, it);
            it = next;
        }
    }
    // Destroyed outside the lock: their threads take it on their way out.
}

// A snapshot, so senders offer frames without holding mutex_ while a connection queues or writes.
std::vector<std::shared_ptr<SenderConnection>> Sender::OpenConnections()
{
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<SenderConnection>> greeted;
    for (const auto& connection : connections_)
        if (!connection->IsClosed())
            greeted.push_back(connection);
    return greeted;
}

// Only when the sender clocks video and the frame carries a positive rate. At 30000/1001 the
// period is about 33.37 ms. nextVideoTime_ starts at the clock's epoch, so the first call resets
// the schedule to now; a caller late by less than one period keeps its slots and sleeps less next
// time.
void Sender::PaceVideo(int rateN, int rateD)
{
    if (!clockVideo_ || rateN <= 0 || rateD <= 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(rateD) / rateN));
    // After a pause the schedule starts afresh rather than sending a burst to catch up.
    if (nextVideoTime_ < now - period)
        nextVideoTime_ = now;
    std::this_thread::sleep_until(nextVideoTime_);
    nextVideoTime_ += period;
}

void Sender::SendVideo(const NDIlib_video_frame_v2_t& frame)
{
    if (!frame.p_data)
        return;
    const auto planes = PlaneLayout(frame.FourCC, frame.xres, frame.yres,
                                    frame.line_stride_in_bytes > 0 ? size_t(frame.line_stride_in_bytes) : 0);
    const float aspect = frame.picture_aspect_ratio > 0.0f
                             ? frame.picture_aspect_ratio
                             : static_cast<float>(frame.xres) / static_cast<float>(frame.yres);
    const VideoBody body{frame.xres,
                         frame.yres,
                         static_cast<uint32_t>(frame.FourCC),
                         frame.frame_rate_N,
                         frame.frame_rate_D,
                         aspect,
                         static_cast<int32_t>(frame.frame_format_type),
                         TextBytes(frame.p_metadata),
                         TimecodeOrNow(frame.timecode),
                         NowTicks()};
    // CheckVideo is given the whole message size: the body, the pixel bytes of the layout built
    // with stride 0, and the metadata text.
    if (planes.empty() || frame.line_stride_in_bytes < 0 ||
        !CheckVideo(body, sizeof body + BufferBytes(PlaneLayout(frame.FourCC, frame.xres, frame.yres, 0)) +
                              body.metadataBytes))
        return;
    // Paced after validation, so a rejected frame takes no slot.
    PaceVideo(frame.frame_rate_N, frame.frame_rate_D);
    // Each version of the picture is made once, and only when some receiver wants it.
    EncodedMessage full, proxy;
    bool proxyMade = false;
    std::vector<std::shared_ptr<SenderConnection>> sharing;
    for (const auto& connection : OpenConnections())
    {
        const auto bandwidth = connection->Bandwidth();
        if (bandwidth == NDIlib_recv_bandwidth_audio_only || bandwidth == NDIlib_recv_bandwidth_metadata_only)
            continue;
        // The proxy is tried at most once per frame; when MakeProxyPicture fails, proxy stays
        // empty and lowest-bandwidth receivers fall through to the shared or full picture.
        if (bandwidth == NDIlib_recv_bandwidth_lowest && !proxyMade)
        {
            proxyMade = true;
            if (auto picture = MakeProxyPicture(body.fourCC, body.xres, body.yres, planes, frame.p_data))
            {
                VideoBody proxyBody = body;
                proxyBody.xres = picture->xres;
                proxyBody.yres = picture->yres;
                proxy = EncodeVideo(proxyBody, PlaneLayout(body.fourCC, picture->xres, picture->yres, 0),
                                    picture->pixels.data(), frame.p_metadata);
            }
        }
        if (bandwidth == NDIlib_recv_bandwidth_lowest && proxy)
        {
            connection->OfferVideo(proxy);
            continue;
        }
        // Gathered and served after the loop, so one pool buffer carries the picture to all of
        // them.
        if (connection->TakesSharedVideo())
        {
            sharing.push_back(connection);
            continue;
        }
        if (!full)
            full = EncodeVideo(body, planes, frame.p_data, frame.p_metadata);
        connection->OfferVideo(full);
    }
    if (!sharing.empty())
        OfferShared(sharing, body, planes, frame.p_data, frame.p_metadata);
}

void Sender::OfferShared(const std::vector<std::shared_ptr<SenderConnection>>& connections, const VideoBody& body,
                         const std::vector<Plane>& planes, const uint8_t* pixels, const char* metadata)
{
    // Serialises picture numbering and use of pool_; numbers start at 1 and rise by one per shared
    // picture.
    std::lock_guard sending(sendMutex_);
    const uint64_t picture = ++sharedPictures_;
    const auto now = std::chrono::steady_clock::now();
    for (const auto& connection : connections)
    {
        connection->TakeBackReleased();
        // A receiver that keeps a picture back ties up a buffer that every receiver needs in
        // turn. One that stopped for a moment gives it back as soon as it goes on, so only a
        // picture held for long as well costs the connection.
        const auto oldest = connection->OldestHeldPicture();
        // Both limits must be passed: a connection far behind in numbers whose oldest picture was
        // offered only recently keeps going.
        if (oldest && picture - oldest->number > SenderConnection::kMaxHoldPictures &&
            now - oldest->offered > SenderConnection::kMaxHoldTime)
            connection->Drop();
    }
    const auto tight = PlaneLayout(body.fourCC, body.xres, body.yres, 0);
    // No index when no pool exists or every buffer is held and no connection could be dropped.
    const auto index = AcquireSharedBuffer(BufferBytes(tight));
    if (!index)
    {
        // The socket copy stands in whenever shared memory cannot be had.
        const auto message = EncodeVideo(body, planes, pixels, metadata);
        for (const auto& connection : connections)
            connection->OfferVideo(message);
        return;
    }
    // The caller's planes are copied into the pool buffer here, so the caller's pixels are not
    // read after the send returns.
    CopyPlanes(planes, pixels, tight, pool_->Buffer(*index));
    const auto message = EncodeSharedVideo(SharedVideoBody{body, pool_->Id(), *index}, metadata);
    // Each connection takes its own hold on the index before the sender's hold is let go below, so
    // the buffer cannot be reused in between.
    for (const auto& connection : connections)
        connection->OfferSharedVideo(message, pool_, *index, picture);
    pool_->Release(*index);  // the sender's own hold while it wrote
}

// A change from one picture size to another makes a new pool with the next id. After a failure at
// the same size a new attempt waits kPoolRetryInterval, two seconds; a pool that exists for the
// size is kept.
std::optional<uint32_t> Sender::AcquireSharedBuffer(size_t pictureBytes)
{
    // A pool that could not be made is tried again at the next picture size, or after a while
    // at the same size: a shortage of memory or descriptors may pass.
    if (pictureBytes != poolPictureBytes_ || (!pool_ && std::chrono::steady_clock::now() >= poolRetryTime_))
    {
        // Buffers of the old pool live on while receivers hold them.
        poolPictureBytes_ = pictureBytes;
        pool_ = VideoPool::Create(nextPoolId_++, pictureBytes);
        if (!pool_)
        {
            poolRetryTime_ = std::chrono::steady_clock::now() + kPoolRetryInterval;
            ReportProblemOnce("shared memory for pictures cannot be set up; they go through the sockets until it can");
        }
    }
    if (!pool_)
        return std::nullopt;
    for (;;)
    {
        if (const auto index = pool_->Acquire())
            return index;
        // Every buffer is held, which only receivers that keep pictures back or stopped reading
        // bring about: the one that holds the oldest picture goes first.
        std::shared_ptr<SenderConnection> oldest;
        std::optional<uint64_t> oldestPicture;
        // Closed connections are left out; Drop closes one, and Close clears its held and queued
        // buffers, so each pass either returns an index or removes one more holder, and the loop
        // ends.
        for (const auto& connection : OpenConnections())
        {
            const auto held = connection->OldestHeldPicture();
            if (held && (!oldestPicture || held->number < *oldestPicture))
            {
                oldest = connection;
                oldestPicture = held->number;
            }
        }
        if (!oldest)
            return std::nullopt;
        oldest->Drop();
    }
}

void Sender::SendAudio(const NDIlib_audio_frame_v2_t& frame)
{
    if (!frame.p_data)
        return;
    const AudioBody body{frame.sample_rate,
                         frame.no_channels,
                         frame.no_samples,
                         TextBytes(frame.p_metadata),
                         TimecodeOrNow(frame.timecode),
                         NowTicks()};
    const size_t channelBytes = static_cast<size_t>(frame.no_samples) * sizeof(float);
    // No stride given means packed channels: 1024 samples give 4096 bytes per channel; a stride
    // smaller than that is rejected.
    const size_t channelStride =
        frame.channel_stride_in_bytes > 0 ? static_cast<size_t>(frame.channel_stride_in_bytes) : channelBytes;
    if (channelStride < channelBytes || frame.no_channels < 1 || frame.no_samples < 1 ||
        !CheckAudio(body, sizeof body + channelBytes * static_cast<size_t>(frame.no_channels) + body.metadataBytes))
        return;
    EncodedMessage message;
    for (const auto& connection : OpenConnections())
    {
        if (connection->Bandwidth() == NDIlib_recv_bandwidth_metadata_only)
            continue;
        // Encoded only when some connection takes audio, and once for all of them.
        if (!message)
            message = EncodeAudio(body, frame.p_data, channelStride, frame.p_metadata);
        connection->QueueMessage(message);
    }
}

void Sender::SendMetadata(const NDIlib_metadata_frame_t& frame)
{
    if (!frame.p_data)
        return;
    // With a positive length, strnlen stops at the first NUL within it, so the text never runs
    // past the given bytes; otherwise the text must end in NUL.
    const size_t length = frame.length > 0 ? strnlen(frame.p_data, size_t(frame.length)) : std::strlen(frame.p_data);
    if (length > kMaxMetadataBytes)
        return;
    const auto message = EncodeMetadata(TimecodeOrNow(frame.timecode), frame.p_data, length);
    // Metadata goes to every open connection, whatever its bandwidth.
    for (const auto& connection : OpenConnections())
        connection->QueueMessage(message);
}

void Sender::OnConnectionChanged()
{
    {
        std::lock_guard lock(mutex_);
        // Bumped under the lock before notifying, so a waiter checking its predicate cannot miss
        // the change.
        ++statusVersion_;
    }
    changed_.notify_all();
}

void Sender::OnReceiverMetadata(std::string text, int64_t timecode)
{
    {
        std::lock_guard lock(mutex_);
        // At 64 waiting texts the oldest is dropped to make room.
        if (receivedMetadata_.size() >= kMaxReceivedMetadata)
            receivedMetadata_.pop_front();
        receivedMetadata_.emplace_back(std::move(text), timecode);
    }
    changed_.notify_all();
}

// Metadata is served before status. Several status changes between calls collapse into one report,
// since only the latest version is remembered.
NDIlib_frame_type_e Sender::Capture(NDIlib_metadata_frame_t* metadata, uint32_t timeoutMs)
{
    std::unique_lock lock(mutex_);
    const bool ready = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return (metadata && !receivedMetadata_.empty()) || statusVersion_ != capturedVersion_;
    });
    if (!ready)
        return NDIlib_frame_type_none;
    if (metadata && !receivedMetadata_.empty())
    {
        auto [text, timecode] = std::move(receivedMetadata_.front());
        receivedMetadata_.pop_front();
        auto copy = std::make_unique<char[]>(text.size() + 1);
        std::memcpy(copy.get(), text.c_str(), text.size() + 1);
        metadata->length = static_cast<int>(text.size());
        metadata->timecode = timecode;
        metadata->p_data = copy.get();
        // Kept, keyed by the pointer handed out, until FreeMetadata erases it or the sender is
        // destroyed.
        capturedMetadata_.emplace(copy.get(), std::move(copy));
        return NDIlib_frame_type_metadata;
    }
    capturedVersion_ = statusVersion_;
    return NDIlib_frame_type_status_change;
}

void Sender::FreeMetadata(const NDIlib_metadata_frame_t& metadata)
{
    std::lock_guard lock(mutex_);
    // A pointer that was never handed out, or already freed, erases nothing.
    capturedMetadata_.erase(metadata.p_data);
}

// Called with mutex_ held, then each connection's own lock is taken inside Tally; closed
// connections contribute an empty tally.
NDIlib_tally_t Sender::CombinedTally()
{
    NDIlib_tally_t combined;
    for (const auto& connection : connections_)
    {
        const NDIlib_tally_t tally = connection->Tally();
        combined.on_program |= tally.on_program;
        combined.on_preview |= tally.on_preview;
    }
    return combined;
}

// Called with mutex_ held, like CountOpenFrom.
int Sender::CountOpen()
{
    int count = 0;
    for (const auto& connection : connections_)
        count += connection->IsClosed() ? 0 : 1;
    return count;
}

size_t Sender::CountOpenFrom(pid_t process)
{
    size_t count = 0;
    for (const auto& connection : connections_)
        count += !connection->IsClosed() && connection->PeerProcess() == process ? 1 : 0;
    return count;
}

bool Sender::GetTally(NDIlib_tally_t* tally, uint32_t timeoutMs)
{
    std::unique_lock lock(mutex_);
    NDIlib_tally_t current;
    const auto differs = [&] {
        current = CombinedTally();
        return current.on_program != reportedTally_.on_program || current.on_preview != reportedTally_.on_preview;
    };
    // The predicate runs on every wake-up; reportedTally_ is updated even on timeout, so the
    // result says whether the tally changed since the last report.
    const bool changed = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), differs);
    reportedTally_ = current;
    if (tally)
        *tally = current;
    return changed;
}

int Sender::GetConnections(uint32_t timeoutMs)
{
    std::unique_lock lock(mutex_);
    int count = 0;
    // Returns at once when a connection is open; otherwise waits up to timeoutMs for the first and
    // returns 0 when none came.
    changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        count = CountOpen();
        return count > 0;
    });
    return count;
}

}  // namespace ndi_layer
