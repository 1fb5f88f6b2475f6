#include "SenderConnection.h"

#include <algorithm>

namespace ndi_layer
{

SenderConnection::SenderConnection(int fd, ConnectionOwner& owner) : fd_(fd), owner_(owner)
{
    writer_ = std::thread([this] { WriteLoop(); });
    reader_ = std::thread([this] { ReadLoop(); });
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
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return;
        std::erase_if(queue_, [](const Pending& pending) { return pending.video; });
        queue_.push_back({std::move(video), true});
    }
    wake_.notify_all();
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
        queue_.push_back({std::move(message), false});
    }
    wake_.notify_all();
}

bool SenderConnection::IsGreeted() const
{
    std::lock_guard lock(mutex_);
    return greeted_ && !closed_;
}

bool SenderConnection::IsClosed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

NDIlib_recv_bandwidth_e SenderConnection::Bandwidth() const
{
    std::lock_guard lock(mutex_);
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
    }
    ShutdownSocket(fd_);
    wake_.notify_all();
}

void SenderConnection::WriteLoop()
{
    for (;;)
    {
        EncodedMessage next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return closed_ || !queue_.empty(); });
            if (closed_)
                return;
            next = std::move(queue_.front().message);
            queue_.pop_front();
        }
        if (!WriteAll(fd_, next->data(), next->size()))
        {
            Close();
            owner_.OnConnectionChanged();
            return;
        }
    }
}

void SenderConnection::ReadLoop()
{
    while (ReadOneMessage())
    {}
    Close();
    owner_.OnConnectionChanged();
}

bool SenderConnection::ReadOneMessage()
{
    MessageHeader header;
    if (!ReadBody(fd_, header) || !IsValidHeader(header))
        return false;
    const auto type = static_cast<MessageType>(header.type);
    bool greeted;
    {
        std::lock_guard lock(mutex_);
        greeted = greeted_;
    }
    // The greeting comes first and once.
    if ((type == MessageType::Hello) == greeted)
        return false;
    switch (type)
    {
    case MessageType::Hello:
    {
        HelloBody body;
        if (!ReadBody(fd_, body) || !CheckHello(body, header.bodyBytes))
            return false;
        std::lock_guard lock(mutex_);
        greeted_ = true;
        bandwidth_ = static_cast<NDIlib_recv_bandwidth_e>(body.bandwidth);
        break;
    }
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
        return false;  // video and audio only go from sender to receiver
    }
    owner_.OnConnectionChanged();
    return true;
}

}  // namespace ndi_layer
