#include "SenderConnection.h"

#include <algorithm>

#include "Socket.h"

namespace ndi_layer
{

SenderConnection::SenderConnection(int fd, ConnectionOwner& owner, NDIlib_recv_bandwidth_e bandwidth, bool sharedVideo,
                                   bool releaseArea)
    : fd_(fd), peerProcess_(PeerProcessOfThisUser(fd)), owner_(owner), bandwidth_(bandwidth), sharedVideo_(sharedVideo),
      // Without an area the receiver gives buffers back by message, as one that asks for none.
      releaseArea_(sharedVideo && releaseArea ? ReleaseArea::Create() : nullptr)
{
    try
    {
        writer_ = std::thread([this] { WriteLoop(); });
        reader_ = std::thread([this] { ReadLoop(); });
    }
    catch (...)
    {
        Close();
        if (writer_.joinable())
            writer_.join();
        CloseSocket(fd_);
        throw;
    }
}

SenderConnection::~SenderConnection()
{
    Close();
    writer_.join();
    reader_.join();
    CloseSocket(fd_);
}

void SenderConnection::OfferVideo(EncodedMessage video)
{
    QueueVideo(std::move(video), nullptr);
}

void SenderConnection::OfferSharedVideo(EncodedMessage video, const std::shared_ptr<VideoPool>& pool, uint32_t index,
                                        uint64_t picture)
{
    TakeBackReleased();
    auto held = std::make_unique<HeldBuffer>(pool, index, picture);
    if (!TryWriteDirectly(video, held))
        QueueVideo(std::move(video), std::move(held));
}

bool SenderConnection::TryWriteDirectly(const EncodedMessage& video, std::unique_ptr<HeldBuffer>& held)
{
    const HeldBuffer* const buffer = held.get();
    const uint32_t poolId = buffer->Pool()->Id(), index = buffer->Index();
    bool wordTaken;
    {
        std::lock_guard lock(mutex_);
        // Anything queued or being written goes first, and a new pool's descriptor goes with
        // the writer thread. A receiver that holds many pictures is behind: the writer thread,
        // which also decides when it holds too many, serves it.
        if (closed_ || writing_ || !queue_.empty() || held_.size() >= kMaxHeldBuffers / 2 ||
            video->size() > kMaxDirectWriteBytes || !announcedPools_.contains(buffer->Pool()->Id()))
            return false;
        // Held before the write, so that a quick give-back finds it.
        wordTaken = !HoldForWriteLocked(std::move(held));
        writing_ = !wordTaken;
    }
    if (wordTaken)
    {
        Drop();
        return true;
    }
    const TryWriteResult result = TryWriteWhole(fd_, video->data(), video->size());
    bool wakeWriter;
    {
        std::lock_guard lock(mutex_);
        writing_ = false;
        wakeWriter = !queue_.empty();  // queued while this thread wrote
        if (result == TryWriteResult::WouldBlock)
        {
            // The receiver is behind: the writer thread waits for room, holding the buffer.
            const auto found = std::find_if(held_.begin(), held_.end(),
                                            [&](const std::unique_ptr<HeldBuffer>& h) { return h.get() == buffer; });
            if (found != held_.end())
            {
                held = std::move(*found);
                held_.erase(found);
                if (releaseArea_)
                    releaseArea_->GiveBack(poolId, index);  // it was never named to the receiver
            }
        }
    }
    if (wakeWriter)
        wake_.notify_all();
    if (result == TryWriteResult::Failed)
        Drop();
    return result != TryWriteResult::WouldBlock || !held;
}

void SenderConnection::QueueVideo(EncodedMessage video, std::unique_ptr<HeldBuffer> held)
{
    std::vector<Pending> displaced;  // their buffers are let go outside the lock
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        // Waiting pictures in shared memory tie up buffers of the pool just as those written and
        // not yet given back: together they stay within kMaxHeldBuffers, so a receiver that is
        // behind ties up no more of the pool than one that holds its limit. One picture, the
        // newest, may always wait; the writer thread writes it once the receiver has room.
        if (held)
            TakeBackReleasedLocked();
        const auto overBound = [&] {
            size_t pictures = 0;
            size_t buffers = held_.size() + (held ? 1 : 0);
            for (const Pending& pending : queue_)
            {
                pictures += pending.video ? 1 : 0;
                buffers += pending.held ? 1 : 0;
            }
            return pictures >= kMaxQueuedPictures || (held && pictures > 0 && buffers > kMaxHeldBuffers);
        };
        while (overBound())
        {
            const auto oldest = std::find_if(queue_.begin(), queue_.end(), [](const Pending& p) { return p.video; });
            displaced.push_back(std::move(*oldest));
            queue_.erase(oldest);
        }
        queue_.push_back({std::move(video), true, std::move(held)});
    }
    wake_.notify_all();
}

void SenderConnection::Drop()
{
    Close();
    owner_.OnConnectionChanged();
}

size_t SenderConnection::HeldBuffers() const
{
    std::lock_guard lock(mutex_);
    size_t queued = 0;
    for (const auto& pending : queue_)
        queued += pending.held ? 1 : 0;
    return held_.size() + queued;
}

std::optional<SenderConnection::HeldPicture> SenderConnection::OldestHeldPicture() const
{
    std::optional<HeldPicture> oldest;
    const auto consider = [&oldest](const std::unique_ptr<HeldBuffer>& held) {
        if (held && (!oldest || held->Picture() < oldest->number))
            oldest = HeldPicture{held->Picture(), held->Offered()};
    };
    std::lock_guard lock(mutex_);
    for (const auto& held : held_)
        consider(held);
    for (const auto& pending : queue_)
        consider(pending.held);
    return oldest;
}

void SenderConnection::QueueMessage(EncodedMessage message)
{
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        const size_t others =
            static_cast<size_t>(std::count_if(queue_.begin(), queue_.end(), [](const Pending& p) { return !p.video; }));
        if (others >= kMaxQueuedMessages)
            queue_.erase(std::find_if(queue_.begin(), queue_.end(), [](const Pending& p) { return !p.video; }));
        queue_.push_back({std::move(message), false, nullptr});
    }
    wake_.notify_all();
}

bool SenderConnection::IsClosed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

NDIlib_recv_bandwidth_e SenderConnection::Bandwidth() const
{
    return bandwidth_;
}

NDIlib_tally_t SenderConnection::Tally() const
{
    std::lock_guard lock(mutex_);
    return closed_ ? NDIlib_tally_t{} : tally_;
}

void SenderConnection::Close()
{
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        closed_ = true;
        queue_.clear();
        held_.clear();
    }
    ShutdownSocket(fd_);
    wake_.notify_all();
}

void SenderConnection::WriteLoop()
{
    for (;;)
    {
        Pending next;
        std::shared_ptr<VideoPool> pool;
        bool announce, announceArea, wordTaken = false;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closed_ || (!writing_ && !queue_.empty()); });
            if (closed_)
                return;
            if (!FrontMayGoLocked())
            {
                // Given back by message, a buffer wakes this thread; in the release area, nothing
                // does, so the area is looked at again shortly.
                wake_.wait_for(lock, kRoomPollInterval);
                continue;
            }
            next = std::move(queue_.front());
            queue_.pop_front();
            writing_ = true;
            if (next.held)
            {
                pool = next.held->Pool();
                // Held from before the write on, so that a receiver's quick give-back finds it.
                wordTaken = !HoldForWriteLocked(std::move(next.held));
            }
            announce = pool && announcedPools_.insert(pool->Id()).second;
            // The area goes out before the first pool, so every picture is given back through it.
            announceArea = announce && releaseArea_ && !releaseAreaAnnounced_;
            releaseAreaAnnounced_ = releaseAreaAnnounced_ || announceArea;
        }
        if (wordTaken)
        {
            Drop();
            return;
        }
        if (announceArea && !Write(EncodeReleaseArea(releaseArea_->Words()), releaseArea_->Descriptor()))
            return;
        if (announce)
        {
            const auto message = EncodePool(PoolBody{pool->Id(), VideoPool::kBuffers, pool->BufferBytes()});
            if (!Write(message, pool->ReadOnlyDescriptor()))
                return;
        }
        if (!Write(next.message))
            return;
        std::lock_guard lock(mutex_);
        writing_ = false;
    }
}

bool SenderConnection::Write(const EncodedMessage& message, int descriptor)
{
    if (WriteAllWithin(fd_, message->data(), message->size(), kWriteStallLimit, descriptor))
        return true;
    Drop();
    return false;
}

void SenderConnection::ReadLoop()
{
    // The receiver takes in a picture message at every picture; a thread blocked in a read of
    // this socket would wake each time.
    while (WaitReadable(fd_) && ReadOneMessage())
    {}
    Close();
    owner_.OnConnectionChanged();
}

bool SenderConnection::ReadOneMessage()
{
    MessageHeader header;
    if (!ReadBody(fd_, header) || !IsValidHeader(header))
        return false;
    switch (static_cast<MessageType>(header.type))
    {
    case MessageType::Tally:
    {
        TallyBody body;
        if (!ReadBody(fd_, body) || !CheckTally(body, header.bodyBytes))
            return false;
        std::lock_guard lock(mutex_);
        tally_.on_program = body.onProgram != 0;
        tally_.on_preview = body.onPreview != 0;
        break;
    }
    case MessageType::Release:
    {
        ReleaseBody body;
        return ReadBody(fd_, body) && CheckRelease(body, header.bodyBytes) && GiveBack(body);
    }
    case MessageType::Metadata:
    {
        MetadataBody body;
        std::vector<char> text;
        if (!ReadBody(fd_, body) || !CheckMetadata(body, header.bodyBytes) || !ReadText(fd_, body.textBytes, text))
            return false;
        owner_.OnReceiverMetadata(std::string(text.data(), body.textBytes), body.timecode);
        return true;
    }
    default:
        return false;  // a second greeting, or video and audio, which only go to receivers
    }
    owner_.OnConnectionChanged();
    return true;
}

void SenderConnection::TakeBackReleased()
{
    std::lock_guard lock(mutex_);
    TakeBackReleasedLocked();
}

void SenderConnection::TakeBackReleasedLocked()
{
    if (!releaseArea_)
        return;
    // Only buffers this connection holds are looked at: a bit that the receiver sets for any
    // other buffer means nothing.
    std::erase_if(held_, [this](const std::unique_ptr<HeldBuffer>& held) {
        return !releaseArea_->IsHeld(held->Pool()->Id(), held->Index());
    });
}

bool SenderConnection::FrontMayGoLocked()
{
    if (!queue_.front().held)
        return true;
    // A receiver that holds its share would keep the sender from reusing buffers that every
    // receiver needs: the picture waits until it gives one back. Decided here, between writes,
    // so that every picture it is sent reaches it whole.
    TakeBackReleasedLocked();
    return held_.size() < kMaxHeldBuffers;
}

bool SenderConnection::HoldForWriteLocked(std::unique_ptr<HeldBuffer> held)
{
    if (releaseArea_)
    {
        const uint32_t poolId = held->Pool()->Id();
        if (std::any_of(held_.begin(), held_.end(), [&](const std::unique_ptr<HeldBuffer>& other) {
                return other->Pool()->Id() != poolId && releaseArea_->SameWord(other->Pool()->Id(), poolId);
            }))
            return false;
        releaseArea_->MarkHeld(poolId, held->Index());
    }
    held_.push_back(std::move(held));
    return true;
}

bool SenderConnection::GiveBack(const ReleaseBody& release)
{
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(held_.begin(), held_.end(), [&](const std::unique_ptr<HeldBuffer>& held) {
        return held->Pool()->Id() == release.poolId && held->Index() == release.bufferIndex;
    });
    // Giving back what it does not hold is a fault of the receiver.
    if (found == held_.end())
        return false;
    held_.erase(found);
    wake_.notify_all();  // a picture may wait for the room
    return true;
}

}  // namespace ndi_layer
