/*
 * Runs one receiver. A background thread connects to a source, found by name in the registry
 * folder or else by address, greets the sender, and reads messages until the connection ends, then
 * waits briefly and reconnects. Video, audio and metadata become records that own their bytes;
 * they go into bounded queues or straight to an attached frame synchroniser, and Capture hands
 * them out by data pointer until the matching Free call. Video comes through the socket or as an
 * index into a sender's shared memory pool, in which case a lease gives the buffer back once let
 * go. mutex_ guards queues, captured tables, tally, allocator, frame synchroniser and fd_.
 */
#include "Receiver.h"

#include <chrono>
#include <cstring>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

#include "ColourConversion.h"
#include "Environment.h"
#include "FrameSync.h"
#include "Registry.h"
#include "Socket.h"
#include "Wire.h"

namespace ndi_layer
{

namespace
{

constexpr auto kReconnectDelay = std::chrono::milliseconds(100);

std::string CopyOrEmpty(const char* text)
{
    return text ? text : "";
}

}  // namespace

std::unique_ptr<Receiver> Receiver::Create(const NDIlib_recv_create_v3_t& settings)
{
    if (FailureRequested("receiver"))
        return nullptr;
    const auto& source = settings.source_to_connect_to;
    // Needs at least a name or an address.
    if ((!source.p_ndi_name || !*source.p_ndi_name) && (!source.p_url_address || !*source.p_url_address))
        return nullptr;
    // Passed to ConnectUnix so that the destructor can cut a pending connect short.
    const int wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0)
        return nullptr;
    auto receiver = std::unique_ptr<Receiver>(new Receiver(settings, wakeFd));
    try
    {
        // The thread gets a raw pointer; the destructor joins it before the object goes away. If
        // starting fails, the destructor finds the thread unjoinable and only closes wakeFd.
        receiver->thread_ = std::thread([r = receiver.get()] { r->Run(); });
    }
    catch (const std::system_error&)
    {
        ReportProblemOnce("cannot start the thread of a receiver");
        return nullptr;
    }
    return receiver;
}

// link_ lives as long as the receiver and is attached to each connection in turn.
Receiver::Receiver(const NDIlib_recv_create_v3_t& settings, int wakeFd)
    : sourceName_(CopyOrEmpty(settings.source_to_connect_to.p_ndi_name)),
      sourceAddress_(CopyOrEmpty(settings.source_to_connect_to.p_url_address)), colorFormat_(settings.color_format),
      bandwidth_(settings.bandwidth), wakeFd_(wakeFd), link_(std::make_shared<SenderLink>(kWriteStallLimit))
{}

Receiver::~Receiver()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Shutting down the current socket makes Serve's blocking read end. stopping_ is set under
        // the lock first, so every wakeup below sees it.
        ShutdownSocket(fd_);
    }
    const uint64_t stop = 1;
    (void)!write(wakeFd_, &stop, sizeof stop);
    // Wakes Run's reconnect delay and any Capture waiting for frames.
    arrived_.notify_all();
    if (thread_.joinable())
        thread_.join();
    close(wakeFd_);
}

int Receiver::ConnectToSource()
{
    // Only a sender of this user is greeted: another user's could feed it anything, and learn
    // what it is after.
    const auto connect = [this](const std::string& address) {
        const int fd = ConnectUnix(address, kConnectTimeout, wakeFd_);
        // A peer owned by another user is closed at once and counts as no connection.
        if (fd >= 0 && PeerProcessOfThisUser(fd) < 0)
        {
            CloseSocket(fd);
            return -1;
        }
        return fd;
    };
    if (!sourceName_.empty())
    {
        const std::string folder = RegistryFolder();
        // The name is tried first; when it is not live or the connect fails, the address is tried.
        if (auto entry = folder.empty() ? std::nullopt : FindLiveSource(folder, sourceName_))
        {
            const int fd = connect(entry->address);
            if (fd >= 0)
                return fd;
        }
    }
    return sourceAddress_.empty() ? -1 : connect(sourceAddress_);
}

void Receiver::Run()
{
    // The lock is dropped around connecting and serving, so that Capture, Free calls and the
    // destructor are not blocked by the network.
    std::unique_lock lock(mutex_);
    while (!stopping_)
    {
        lock.unlock();
        const int fd = ConnectToSource();
        lock.lock();
        if (fd < 0)
        {
            arrived_.wait_for(lock, kReconnectDelay, [this] { return stopping_; });
            continue;
        }
        // Stop came while connecting; fd_ was never set, so the destructor could not shut this
        // socket down, and it is closed here.
        if (stopping_)
        {
            CloseSocket(fd);
            break;
        }
        // Published so that the destructor can shut it down.
        fd_ = fd;
        lock.unlock();
        Serve(fd);
        lock.lock();
        // Cleared before the socket is closed, so the destructor never shuts down a number that is
        // already closed.
        fd_ = -1;
        lock.unlock();
        link_->Detach();
        CloseSocket(fd);
        lock.lock();
        if (!stopping_)
            arrived_.wait_for(lock, kReconnectDelay, [this] { return stopping_; });
    }
}

void Receiver::Serve(int fd)
{
    // Copied under the lock; the thread then writes without holding it.
    NDIlib_tally_t tally;
    {
        std::lock_guard lock(mutex_);
        tally = tally_;
    }
    const uint64_t connection = link_->Attach(fd);
    // Once a pool failed to map, later connections no longer ask for shared memory.
    const bool sharedVideo = !sharedVideoRefused_ && !FailureRequested("shm");
    releaseAreaAsked_ = sharedVideo && !releaseAreaRefused_;
    const uint32_t features = (sharedVideo ? kFeatureSharedVideo : 0) | (releaseAreaAsked_ ? kFeatureReleaseArea : 0);
    // The greeting and the tally go out before anything else from this receiver.
    const bool greeted = link_->Write(connection, *EncodeHello(bandwidth_, features)) &&
                         link_->Write(connection, *EncodeTally(tally.on_program, tally.on_preview));
    InboundStream in(fd);
    // Any false from ReadMessage ends the connection; Run then reconnects.
    while (greeted && ReadMessage(in, connection))
    {}
    pools_.clear();  // pictures still held keep their pool mapped, and their release area
    releaseArea_.reset();
}

bool Receiver::ReadMessage(InboundStream& in, uint64_t connection)
{
    MessageHeader header;
    // Anything that fails to read or check ends the connection.
    if (!in.ReadBody(header) || !IsValidHeader(header))
        return false;
    bool sound;
    switch (static_cast<MessageType>(header.type))
    {
    case MessageType::Video:
        sound = ReadVideo(in, header.bodyBytes);
        break;
    case MessageType::Pool:
        sound = ReadPool(in, header.bodyBytes);
        break;
    case MessageType::SharedVideo:
        sound = ReadSharedVideo(in, header.bodyBytes, connection);
        break;
    case MessageType::ReleaseArea:
        sound = ReadReleaseArea(in, header.bodyBytes);
        break;
    case MessageType::Audio:
        sound = ReadAudio(in, header.bodyBytes);
        break;
    case MessageType::Metadata:
        sound = ReadMetadata(in, header.bodyBytes);
        break;
    default:
        return false;  // greetings, tally and give-backs only go from receiver to sender
    }
    // Only a pool or a release area comes with a descriptor, and it takes it.
    return sound && !in.HoldsDescriptors();
}

template <typename Queue, typename Item>
void Receiver::Enqueue(Queue& queue, size_t limit, Item item)
{
    // Declared before the locked block, so a dropped oldest item is destroyed after the lock is
    // released; the queue never exceeds limit.
    Item dropped;  // let go outside the lock
    {
        std::lock_guard lock(mutex_);
        if (queue.size() >= limit)
        {
            dropped = std::move(queue.front());
            queue.pop_front();
        }
        queue.push_back(std::move(item));
    }
    // Notified after unlocking, so woken Capture calls do not contend for the lock.
    arrived_.notify_all();
}

bool Receiver::WantsVideo() const
{
    return bandwidth_ != NDIlib_recv_bandwidth_audio_only && bandwidth_ != NDIlib_recv_bandwidth_metadata_only;
}

bool Receiver::ReadVideo(InboundStream& in, uint64_t bodyBytes)
{
    VideoBody body;
    if (!in.ReadBody(body))
        return false;
    // Empty when the body does not match bodyBytes; otherwise the pixel byte count to read.
    const auto pixelBytes = CheckVideo(body, bodyBytes);
    // A sender that was asked for no video must not send any.
    if (!pixelBytes || !WantsVideo())
        return false;
    auto video = std::make_shared<ReceivedVideo>();
    // Left uninitialised: only the bytes that actually arrive touch memory.
    video->pixels = std::unique_ptr<uint8_t[]>(new uint8_t[*pixelBytes]);
    std::vector<char> metadata;
    // A short read or end of stream drops the record and ends the connection.
    if (!in.Read(video->pixels.get(), *pixelBytes) || !in.ReadText(body.metadataBytes, metadata))
        return false;
    video->frame.p_data = video->pixels.get();
    Deliver(body, metadata, std::move(video));
    return true;
}

bool Receiver::ReadPool(InboundStream& in, uint64_t bodyBytes)
{
    // Caps the mapped pools held by pools_ at four.
    constexpr size_t kMaxPools = 4;
    PoolBody body;
    const int descriptor = in.TakeDescriptor();
    // The descriptor is taken first so that it is closed on any failure below.
    if (descriptor < 0 || !in.ReadBody(body) || !CheckPool(body, bodyBytes) || sharedVideoRefused_)
    {
        CloseSocket(descriptor);
        return false;
    }
    // Map takes over the descriptor, so it is not closed here.
    auto pool = MappedPool::Map(descriptor, body);
    if (!pool)
    {
        // From now on this receiver asks its senders for pictures through the socket.
        ReportProblemOnce("a sender's shared memory cannot be used; pictures go through the socket");
        sharedVideoRefused_ = true;
        return false;
    }
    // Pools are replaced when the picture size changes; only the newest few are kept.
    pools_[body.poolId] = std::move(pool);
    if (pools_.size() > kMaxPools)
        pools_.erase(pools_.begin());
    return true;
}

bool Receiver::ReadReleaseArea(InboundStream& in, uint64_t bodyBytes)
{
    ReleaseAreaBody body;
    const int descriptor = in.TakeDescriptor();
    // One per connection, and only to a receiver that asked for it.
    if (descriptor < 0 || !in.ReadBody(body) || !CheckReleaseArea(body, bodyBytes) || !releaseAreaAsked_ ||
        releaseArea_)
    {
        CloseSocket(descriptor);
        return false;
    }
    releaseArea_ = ReleaseArea::Map(descriptor, body);
    if (!releaseArea_)
    {
        // From now on this receiver gives buffers back by message.
        ReportProblemOnce("a sender's release area cannot be used; buffers go back by message");
        releaseAreaRefused_ = true;
        return false;
    }
    return true;
}

bool Receiver::ReadSharedVideo(InboundStream& in, uint64_t bodyBytes, uint64_t connection)
{
    SharedVideoBody body;
    if (!in.ReadBody(body))
        return false;
    // The metadata length is checked with the rest before anything is allocated for it.
    const auto pixelBytes = CheckSharedVideo(body, bodyBytes);
    // The pool must already be known from an earlier Pool message on this connection.
    const auto pool = pools_.find(body.poolId);
    // Nothing outside the named buffer may be read.
    if (!pixelBytes || !WantsVideo() || pool == pools_.end() || body.bufferIndex >= pool->second->Count() ||
        *pixelBytes > pool->second->BufferBytes())
        return false;
    std::vector<char> metadata;
    if (!in.ReadText(body.video.metadataBytes, metadata))
        return false;
    auto video = std::make_shared<ReceivedVideo>();
    // The mapping is read-only; the frame type only has a non-const pointer.
    video->frame.p_data = const_cast<uint8_t*>(pool->second->Buffer(body.bufferIndex));
    // Holds the pool mapped, and gives the buffer back to this connection once let go.
    if (releaseArea_)
        video->lease =
            std::shared_ptr<void>(nullptr, [pool = pool->second, area = releaseArea_, poolId = body.poolId,
                                            index = body.bufferIndex](void*) { area->GiveBack(poolId, index); });
    else
        video->lease = std::shared_ptr<void>(nullptr, [pool = pool->second, link = link_, connection,
                                                       release = EncodeRelease(body.poolId, body.bufferIndex)](void*) {
            // Sent with the id of the connection the picture arrived on.
            link->GiveBack(connection, release);
        });
    Deliver(body.video, metadata, std::move(video));
    return true;
}

void Receiver::Deliver(const VideoBody& body, const std::vector<char>& metadata, std::shared_ptr<ReceivedVideo> video)
{
    const auto sent = static_cast<NDIlib_FourCC_video_type_e>(body.fourCC);
    // colorFormat_ decides whether the sent layout is delivered as is or converted.
    const auto delivered = DeliveredFourCC(colorFormat_, sent);
    if (delivered != sent)
    {
        const auto planes = PlaneLayout(delivered, body.xres, body.yres, 0);
        auto converted = std::make_unique<uint8_t[]>(BufferBytes(planes));
        if (!ConvertPicture(sent, PlaneLayout(sent, body.xres, body.yres, 0), video->frame.p_data, delivered, planes,
                            converted.get()))
            return;  // not a fault of the peer: this picture is just not deliverable
        video->pixels = std::move(converted);
        video->frame.p_data = video->pixels.get();
        // The converted copy no longer needs the sender's buffer, so it is given back now.
        video->lease.reset();
    }
    NDIlib_video_frame_v2_t& frame = video->frame;
    frame.xres = body.xres;
    frame.yres = body.yres;
    frame.FourCC = delivered;
    frame.frame_rate_N = body.frameRateN;
    frame.frame_rate_D = body.frameRateD;
    frame.picture_aspect_ratio = body.pictureAspectRatio;
    frame.frame_format_type = static_cast<NDIlib_frame_format_type_e>(body.frameFormatType);
    frame.timecode = body.timecode;
    frame.timestamp = body.timestamp;
    // Delivered pictures are always tightly packed, so the stride follows from FourCC and width.
    frame.line_stride_in_bytes = static_cast<int>(TightStride(delivered, body.xres));
    video->metadata.assign(metadata.data(), body.metadataBytes);
    frame.p_metadata = body.metadataBytes ? video->metadata.c_str() : nullptr;
    // A custom allocator that refuses or mismatches drops this picture only.
    if (!PlaceInCustomBuffer(*video))
        return;                                // dropped; the connection is sound
    std::shared_ptr<ReceivedVideo> displaced;  // let go outside the lock
    {
        std::lock_guard lock(mutex_);
        // displaced is declared outside this block, so the lock is released before the replaced
        // picture is destroyed.
        if (frameSync_)
        {
            displaced = frameSync_->OnVideo(std::move(video));
            return;
        }
    }
    Enqueue(videoQueue_, kMaxQueuedVideo, std::move(video));
}

bool Receiver::ReadAudio(InboundStream& in, uint64_t bodyBytes)
{
    AudioBody body;
    if (!in.ReadBody(body))
        return false;
    const auto sampleBytes = CheckAudio(body, bodyBytes);
    // Audio is refused only for metadata-only receivers; audio-only and video bandwidths both take
    // it.
    if (!sampleBytes || bandwidth_ == NDIlib_recv_bandwidth_metadata_only)
        return false;
    auto audio = std::make_unique<ReceivedAudio>();
    audio->samples.resize(*sampleBytes / sizeof(float));
    std::vector<char> metadata;
    if (!in.Read(audio->samples.data(), *sampleBytes) || !in.ReadText(body.metadataBytes, metadata))
        return false;
    NDIlib_audio_frame_v3_t& frame = audio->frame;
    frame.sample_rate = body.sampleRate;
    frame.no_channels = body.channels;
    frame.no_samples = body.samples;
    frame.timecode = body.timecode;
    frame.timestamp = body.timestamp;
    frame.FourCC = NDIlib_FourCC_audio_type_FLTP;
    frame.p_data = reinterpret_cast<uint8_t*>(audio->samples.data());
    // Planar, each channel tightly after the last.
    frame.channel_stride_in_bytes = body.samples * static_cast<int>(sizeof(float));
    audio->metadata.assign(metadata.data(), body.metadataBytes);
    frame.p_metadata = body.metadataBytes ? audio->metadata.c_str() : nullptr;
    {
        std::lock_guard lock(mutex_);
        if (frameSync_)
        {
            // OnAudio copies the samples into its backlog, so this record is dropped on return.
            frameSync_->OnAudio(*audio);
            return true;
        }
    }
    Enqueue(audioQueue_, kMaxQueuedAudio, std::move(audio));
    return true;
}

bool Receiver::ReadMetadata(InboundStream& in, uint64_t bodyBytes)
{
    MetadataBody body;
    auto metadata = std::make_unique<ReceivedMetadata>();
    if (!in.ReadBody(body) || !CheckMetadata(body, bodyBytes) || !in.ReadText(body.textBytes, metadata->text))
        return false;
    metadata->frame.length = static_cast<int>(body.textBytes);
    metadata->frame.timecode = body.timecode;
    metadata->frame.p_data = metadata->text.data();
    Enqueue(metadataQueue_, kMaxQueuedMetadata, std::move(metadata));
    return true;
}

NDIlib_frame_type_e Receiver::Capture(NDIlib_video_frame_v2_t* video, NDIlib_audio_frame_v3_t* audio,
                                      NDIlib_metadata_frame_t* metadata, uint32_t timeoutMs)
{
    std::unique_lock lock(mutex_);
    const auto available = [&] {
        return (video && !videoQueue_.empty()) || (audio && !audioQueue_.empty()) ||
               (metadata && !metadataQueue_.empty()) || stopping_;
    };
    // False from wait_for means timeout; stopping also yields no frame.
    if (!arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), available) || stopping_)
        return NDIlib_frame_type_none;
    // Video is handed out before audio, and audio before metadata.
    if (video && !videoQueue_.empty())
    {
        auto item = std::move(videoQueue_.front());
        videoQueue_.pop_front();
        *video = item->frame;
        // Kept by data pointer until FreeVideo, which drops this reference outside the lock.
        capturedVideo_.emplace(item->frame.p_data, std::move(item));
        return NDIlib_frame_type_video;
    }
    if (audio && !audioQueue_.empty())
    {
        auto item = std::move(audioQueue_.front());
        audioQueue_.pop_front();
        *audio = item->frame;
        capturedAudio_.emplace(item->frame.p_data, std::move(item));
        return NDIlib_frame_type_audio;
    }
    // Reached only when metadata was asked for and is queued, since the wait's condition held and
    // neither branch above was taken.
    auto item = std::move(metadataQueue_.front());
    metadataQueue_.pop_front();
    *metadata = item->frame;
    capturedMetadata_.emplace(item->frame.p_data, std::move(item));
    return NDIlib_frame_type_metadata;
}

void Receiver::FreeVideo(const NDIlib_video_frame_v2_t& video)
{
    // Declared before the lock so that the picture, and any lease or custom buffer it holds, is
    // let go unlocked.
    std::shared_ptr<ReceivedVideo> released;  // let go outside the lock
    std::lock_guard lock(mutex_);
    released = TakeCaptured(capturedVideo_, video.p_data);
}

void Receiver::FreeAudio(const NDIlib_audio_frame_v3_t& audio)
{
    std::lock_guard lock(mutex_);
    // Erasing destroys the record and the samples p_data pointed into.
    capturedAudio_.erase(audio.p_data);
}

void Receiver::FreeMetadata(const NDIlib_metadata_frame_t& metadata)
{
    std::lock_guard lock(mutex_);
    capturedMetadata_.erase(metadata.p_data);
}

bool Receiver::SetTally(const NDIlib_tally_t& tally)
{
    {
        std::lock_guard lock(mutex_);
        // Stored so that each new connection's greeting carries the latest tally.
        tally_ = tally;
    }
    // The write's result is ignored; with no connection the stored tally still goes out on the
    // next greeting.
    link_->Write(*EncodeTally(tally.on_program, tally.on_preview));
    return true;
}

bool Receiver::SendMetadata(const NDIlib_metadata_frame_t& metadata)
{
    if (!metadata.p_data)
        return false;
    // A positive length bounds the scan: length 10 over "abc" gives 3; otherwise the text must be
    // zero-terminated.
    const size_t length =
        metadata.length > 0 ? strnlen(metadata.p_data, size_t(metadata.length)) : std::strlen(metadata.p_data);
    if (length > kMaxMetadataBytes)
        return false;
    const int64_t timecode = metadata.timecode == NDIlib_send_timecode_synthesize ? NowTicks() : metadata.timecode;
    return link_->Write(*EncodeMetadata(timecode, metadata.p_data, length));
}

bool Receiver::PlaceInCustomBuffer(ReceivedVideo& video)
{
    // Copied under the lock so the allocator runs without it.
    void* opaque;
    NDIlib_video_alloc_t allocate;
    NDIlib_video_free_t release;
    {
        std::lock_guard lock(mutex_);
        opaque = allocatorOpaque_;
        allocate = allocator_;
        release = deallocator_;
    }
    // No allocator: the picture stays in its own buffer.
    if (!allocate)
        return true;
    NDIlib_video_frame_v2_t buffer = video.frame;
    // The allocator is expected to fill in p_data and the stride.
    buffer.p_data = nullptr;
    buffer.line_stride_in_bytes = 0;
    if (!allocate(opaque, &buffer))
        return false;
    // From here on the buffer goes back to its allocator whatever happens, and exactly once.
    auto giveBack = [opaque, release](const NDIlib_video_frame_v2_t& frame) { release(opaque, &frame); };
    const NDIlib_video_frame_v2_t& picture = video.frame;
    // A UYVA picture may also go into a UYVY buffer.
    const bool sameLayout = buffer.FourCC == picture.FourCC || (picture.FourCC == NDIlib_FourCC_video_type_UYVA &&
                                                                buffer.FourCC == NDIlib_FourCC_video_type_UYVY);
    // A stride of zero or less gives an empty layout, which is refused below.
    const auto to = buffer.line_stride_in_bytes > 0
                        ? PlaneLayout(buffer.FourCC, buffer.xres, buffer.yres, size_t(buffer.line_stride_in_bytes))
                        : std::vector<Plane>{};
    if (!buffer.p_data || !sameLayout || buffer.xres != picture.xres || buffer.yres != picture.yres || to.empty())
    {
        // A refused buffer is returned at once, so nothing leaks.
        giveBack(buffer);
        return false;
    }
    CopyPlanes(PlaneLayout(picture.FourCC, picture.xres, picture.yres, size_t(picture.line_stride_in_bytes)),
               picture.p_data, to, buffer.p_data);
    buffer.p_metadata = picture.p_metadata;
    // The picture now lives in the custom buffer, so its own bytes and any lease are let go, and
    // the record's destructor returns the buffer exactly once.
    video.frame = buffer;
    video.pixels.reset();
    video.lease.reset();
    video.freeBuffer = giveBack;
    return true;
}

bool Receiver::SetVideoAllocator(void* opaque, NDIlib_video_alloc_t allocator, NDIlib_video_free_t deallocator)
{
    // Both or neither must be given.
    if (!allocator != !deallocator)
        return false;
    std::lock_guard lock(mutex_);
    allocatorOpaque_ = opaque;
    allocator_ = allocator;
    deallocator_ = deallocator;
    return true;
}

bool Receiver::AttachFrameSync(FrameSync* frameSync)
{
    std::lock_guard lock(mutex_);
    // Only one frame synchroniser per receiver.
    if (frameSync_)
        return false;
    frameSync_ = frameSync;
    return true;
}

void Receiver::DetachFrameSync(FrameSync* frameSync)
{
    std::lock_guard lock(mutex_);
    // Compared so that a frame synchroniser whose attach failed cannot detach the attached one.
    if (frameSync_ == frameSync)
        frameSync_ = nullptr;
}

int Receiver::Connections()
{
    std::lock_guard lock(mutex_);
    // 1 while a connection is being served, otherwise 0.
    return fd_ >= 0 ? 1 : 0;
}

}  // namespace ndi_layer
