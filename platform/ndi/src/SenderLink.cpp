/*
 * Lets several threads write to one socket, one at a time. A thread takes the turn by setting
 * writing_ under the mutex, writes with the mutex released, then EndTurn writes any give-backs
 * queued meanwhile and hands the turn on. Attach numbers each connection, so a write or give-back
 * aimed at an earlier connection is refused. A failed or partial write shuts the socket down and
 * sets fd_ to -1, so every later call fails until the next Attach.
 */
#include "SenderLink.h"

#include "Socket.h"

namespace ndi_layer
{

uint64_t SenderLink::Attach(int fd)
{
    std::lock_guard lock(mutex_);
    fd_ = fd;
    // Pre-increment makes the first connection 1, which keeps 0 free to mean "whatever connection"
    // in WriteInTurn.
    return ++connection_;
}

void SenderLink::Detach()
{
    std::unique_lock lock(mutex_);
    // Waiting for the turn means no writer still uses fd_ once the caller closes the socket.
    turnEnded_.wait(lock, [this] { return !writing_; });
    fd_ = -1;
    waiting_.clear();
}

bool SenderLink::Write(uint64_t connection, const std::vector<uint8_t>& message)
{
    return WriteInTurn(connection, message);
}

bool SenderLink::Write(const std::vector<uint8_t>& message)
{
    return WriteInTurn(0, message);
}

bool SenderLink::WriteInTurn(uint64_t connection, const std::vector<uint8_t>& message)
{
    std::unique_lock lock(mutex_);
    turnEnded_.wait(lock, [this] { return !writing_; });
    if (fd_ < 0 || (connection != 0 && connection != connection_))
        return false;
    writing_ = true;
    const int fd = fd_;
    // The mutex is free during the write, so GiveBack never blocks behind it and queues instead.
    lock.unlock();
    const bool written = WriteAllWithin(fd, message.data(), message.size(), stallLimit_);
    lock.lock();
    return EndTurn(lock, fd, written, true);
}

void SenderLink::GiveBack(uint64_t connection, EncodedMessage release)
{
    std::unique_lock lock(mutex_);
    if (fd_ < 0 || connection != connection_)
        return;
    if (writing_)
    {
        // Another thread has the turn and will write this in EndTurn. Past kMaxWaitingGiveBacks
        // the socket is shut down instead.
        if (waiting_.size() < kMaxWaitingGiveBacks)
            waiting_.push_back(std::move(release));
        else
            ShutDownLocked();
        return;
    }
    writing_ = true;
    const int fd = fd_;
    lock.unlock();
    // A full socket (WouldBlock) counts as not written too, which costs the connection.
    const bool written = TryWriteWhole(fd, release->data(), release->size()) == TryWriteResult::Written;
    lock.lock();
    EndTurn(lock, fd, written, false);
}

bool SenderLink::EndTurn(std::unique_lock<std::mutex>& lock, int fd, bool written, bool mayWait)
{
    // Loops because more give-backs may queue while the batch is written unlocked. The fd_ check
    // stops once a give-back overflow has shut this socket down.
    while (written && !waiting_.empty() && fd_ == fd)
    {
        const auto releases = std::move(waiting_);
        waiting_.clear();
        lock.unlock();
        for (const auto& release : releases)
            written = written && (mayWait ? WriteAllWithin(fd, release->data(), release->size(), stallLimit_)
                                          : TryWriteWhole(fd, release->data(), release->size()) ==
                                                TryWriteResult::Written);
        lock.lock();
    }
    // Part of a message may have gone: the stream is out of step, so the connection ends and
    // the receiver connects afresh.
    if (!written && fd_ == fd)
        ShutDownLocked();
    // The turn is handed on only after waiting_ is drained or cleared, so no give-back is left
    // without a writer.
    writing_ = false;
    turnEnded_.notify_all();
    return written;
}

void SenderLink::ShutDownLocked()
{
    ShutdownSocket(fd_);
    fd_ = -1;
    waiting_.clear();
}

}  // namespace ndi_layer
