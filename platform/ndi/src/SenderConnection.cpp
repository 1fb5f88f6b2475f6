#include "SenderConnection.h"

#include <algorithm>

namespace ndi_layer
{

SenderConnection::SenderConnection(int fd, ConnectionOwner& owner, NDIlib_recv_bandwidth_e bandwidth)
    : fd_(fd), owner_(owner), bandwidth_(bandwidth)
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
        if (!WriteAllWithin(fd_, next->data(), next->size(), kWriteStallLimit))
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

}  // namespace ndi_layer
