// Emulated streams and events. An immediate stream runs its work on the calling thread; a
// deferred stream queues it for a thread of its own, which runs it in order. Events complete
// when the work queued before their record has run.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "Emulator.h"

// Keeps live streams and events in maps of shared pointers keyed by their handles, under one
// mutex. Work reaches a stream through Submit. The null stream drains every blocking stream and
// runs the work on the caller, an immediate stream runs it at once, and a deferred stream queues
// it for its worker, which pops items in order in RunQueue. Events count records requested and
// records completed; each record queues a completion, and waits and synchronizes block until the
// count reaches that record's number. HoldStreams pauses deferred workers between items.
struct MvEmulatedStream
{
    unsigned int Flags = cudaStreamDefault;
    // Fixed at creation from the mode current at that time.
    bool Deferred = false;
    std::mutex Mutex;
    std::condition_variable Changed;
    std::deque<std::function<void()>> Queue;
    bool Busy = false;  // the worker is running an item taken off the queue
    // Set by cudaStreamDestroy; the worker then runs what is left in the queue and exits.
    bool Stop = false;
    std::thread Worker;
};

struct MvEmulatedEvent
{
    unsigned int Flags = cudaEventDefault;
    std::mutex Mutex;
    std::condition_variable Changed;
    uint64_t Recorded = 0;   // records requested
    uint64_t Completed = 0;  // records whose preceding work has run
    // The steady-clock time at which Completed last advanced; cudaEventElapsedTime subtracts two
    // of these.
    std::chrono::steady_clock::time_point CompletedAt;
};

namespace mvcuemu
{
namespace
{

using StreamPointer = std::shared_ptr<MvEmulatedStream>;
using EventPointer = std::shared_ptr<MvEmulatedEvent>;

struct Objects
{
    std::mutex Mutex;
    // The maps own the objects. Lookups and queued closures hold extra references, so a destroyed
    // object outlives any work still using it.
    std::map<MvEmulatedStream*, StreamPointer> Streams;
    std::map<MvEmulatedEvent*, EventPointer> Events;
    // Deferred only when the variable equals "deferred"; unset or any other value gives Immediate.
    // It is read when Live first builds the objects.
    StreamMode Mode = std::getenv("MV_CUEMU_STREAMS") && std::strcmp(std::getenv("MV_CUEMU_STREAMS"), "deferred") == 0
                          ? StreamMode::Deferred
                          : StreamMode::Immediate;
    // Atomic, so workers read it under their own stream mutex without taking the objects mutex.
    std::atomic<bool> Held{false};
};

Objects& Live()
{
    // Never destroyed: objects that are themselves destroyed at exit (singletons holding device or
    // page-locked memory) still call into the runtime then.
    static Objects* objects = new Objects;
    return *objects;
}

StreamPointer FindStream(cudaStream_t stream)
{
    Objects& objects = Live();
    std::lock_guard lock(objects.Mutex);
    auto found = objects.Streams.find(stream);
    // Returns a shared reference, so the stream stays usable after the lock is released even if it
    // is destroyed meanwhile.
    return found == objects.Streams.end() ? nullptr : found->second;
}

EventPointer FindEvent(cudaEvent_t event)
{
    Objects& objects = Live();
    std::lock_guard lock(objects.Mutex);
    auto found = objects.Events.find(event);
    return found == objects.Events.end() ? nullptr : found->second;
}

bool Held()
{
    return Live().Held.load();
}

void RunQueue(MvEmulatedStream& stream)
{
    std::unique_lock lock(stream.Mutex);
    for (;;)
    {
        // Once Stop is set, Held no longer pauses the worker, so queued items still run before it
        // exits.
        stream.Changed.wait(lock, [&] { return stream.Stop || (!stream.Queue.empty() && !Held()); });
        // The queue can only be empty here after Stop was set.
        if (stream.Queue.empty())
            return;  // stopped with nothing left
        std::function<void()> work = std::move(stream.Queue.front());
        stream.Queue.pop_front();
        stream.Busy = true;
        // The work runs without the lock, so Submit can keep queueing. Busy lets Drain and
        // cudaStreamQuery see the item already taken off the queue.
        lock.unlock();
        work();
        lock.lock();
        stream.Busy = false;
        // Wakes Drain waiters, which check the queue and Busy again.
        stream.Changed.notify_all();
    }
}

void Drain(MvEmulatedStream& stream)
{
    // Immediate streams run work on the caller, so they never have anything pending.
    if (!stream.Deferred)
        return;
    std::unique_lock lock(stream.Mutex);
    // Both conditions are needed, because an item leaves the queue before it finishes running.
    stream.Changed.wait(lock, [&] { return stream.Queue.empty() && !stream.Busy; });
}

void CompleteRecord(MvEmulatedEvent& event, uint64_t record)
{
    std::lock_guard lock(event.Mutex);
    // Completion only moves forward. Example: an event recorded on two streams whose record 2
    // completes first keeps Completed at 2 when record 1 completes later.
    if (record > event.Completed)
    {
        event.Completed = record;
        event.CompletedAt = std::chrono::steady_clock::now();
    }
    event.Changed.notify_all();
}

void WaitForRecord(MvEmulatedEvent& event, uint64_t record)
{
    std::unique_lock lock(event.Mutex);
    // A wait for record 0 returns at once.
    event.Changed.wait(lock, [&] { return event.Completed >= record; });
}

}  // namespace

void SetStreamMode(StreamMode mode)
{
    Objects& objects = Live();
    std::lock_guard lock(objects.Mutex);
    // Only streams created after this take the new mode.
    objects.Mode = mode;
}

void HoldStreams(bool hold)
{
    std::vector<StreamPointer> streams;
    {
        Objects& objects = Live();
        std::lock_guard lock(objects.Mutex);
        objects.Held = hold;
        for (auto& [handle, stream] : objects.Streams)
            streams.push_back(stream);
    }
    for (const StreamPointer& stream : streams)
    {
        // Notifying under each stream's mutex ensures a worker between checking Held and sleeping
        // cannot miss the change.
        std::lock_guard lock(stream->Mutex);
        stream->Changed.notify_all();
    }
}

void Submit(cudaStream_t handle, std::function<void()> work)
{
    // The default stream: work queued on blocking streams runs first, then this work runs on the
    // caller.
    if (handle == nullptr)
    {
        detail::DrainBlockingStreams();
        work();
        return;
    }
    StreamPointer stream = FindStream(handle);
    // Callers check StreamIsLive beforehand; if the handle was destroyed since then, the work is
    // dropped unrun.
    if (!stream)
        return;
    if (!stream->Deferred)
    {
        work();
        return;
    }
    std::lock_guard lock(stream->Mutex);
    stream->Queue.push_back(std::move(work));
    stream->Changed.notify_all();
}

namespace detail
{

void DrainBlockingStreams()
{
    // A snapshot of shared pointers, so the objects mutex is not held while waiting, and streams
    // destroyed meanwhile stay valid.
    std::vector<StreamPointer> streams;
    {
        Objects& objects = Live();
        std::lock_guard lock(objects.Mutex);
        for (auto& [handle, stream] : objects.Streams)
        {
            // Non-blocking streams do not order against the default stream.
            if ((stream->Flags & cudaStreamNonBlocking) == 0)
                streams.push_back(stream);
        }
    }
    for (const StreamPointer& stream : streams)
        Drain(*stream);
}

bool StreamIsLive(cudaStream_t stream)
{
    // Null is the default stream, which is always live.
    return stream == nullptr || FindStream(stream) != nullptr;
}

size_t StreamCount()
{
    Objects& objects = Live();
    std::lock_guard lock(objects.Mutex);
    return objects.Streams.size();
}

size_t EventCount()
{
    Objects& objects = Live();
    std::lock_guard lock(objects.Mutex);
    return objects.Events.size();
}

}  // namespace detail
}  // namespace mvcuemu

using namespace mvcuemu::detail;

cudaError_t cudaStreamCreate(cudaStream_t* stream)
{
    return cudaStreamCreateWithFlags(stream, cudaStreamDefault);
}

cudaError_t cudaStreamCreateWithFlags(cudaStream_t* handle, unsigned int flags)
{
    if (cudaError_t error = EnterWithDevice("cudaStreamCreate"))
        return error;
    // Only cudaStreamNonBlocking is accepted; any other bit is refused.
    if (handle == nullptr || (flags & ~static_cast<unsigned int>(cudaStreamNonBlocking)) != 0)
        return Result(cudaErrorInvalidValue);
    auto stream = std::make_shared<MvEmulatedStream>();
    stream->Flags = flags;
    mvcuemu::Objects& objects = mvcuemu::Live();
    std::lock_guard lock(objects.Mutex);
    stream->Deferred = objects.Mode == mvcuemu::StreamMode::Deferred;
    // The worker holds a reference to the stream object, which stays alive until cudaStreamDestroy
    // joins the worker.
    if (stream->Deferred)
        stream->Worker = std::thread(mvcuemu::RunQueue, std::ref(*stream));
    objects.Streams[stream.get()] = stream;
    *handle = stream.get();
    return cudaSuccess;
}

cudaError_t cudaStreamDestroy(cudaStream_t handle)
{
    const cudaError_t earlier = Enter("cudaStreamDestroy");
    mvcuemu::StreamPointer stream;
    {
        mvcuemu::Objects& objects = mvcuemu::Live();
        std::lock_guard lock(objects.Mutex);
        auto found = objects.Streams.find(handle);
        if (found == objects.Streams.end())
            return Result(cudaErrorInvalidResourceHandle);
        stream = std::move(found->second);
        // Erased first, so later lookups fail and no new work reaches the stream through this
        // handle.
        objects.Streams.erase(found);
    }
    // The work already queued still runs, as on a device.
    if (stream->Deferred)
    {
        {
            std::lock_guard lock(stream->Mutex);
            // Setting Stop also wakes a worker paused by HoldStreams, since Stop overrides Held.
            stream->Stop = true;
            stream->Changed.notify_all();
        }
        mvcuemu::Drain(*stream);
        // The worker returns once the queue is empty, so the join follows the drain.
        stream->Worker.join();
    }
    return earlier;
}

cudaError_t cudaStreamSynchronize(cudaStream_t handle)
{
    if (cudaError_t error = EnterWithDevice("cudaStreamSynchronize"))
        return error;
    if (handle == nullptr)
    {
        // The default stream waits for every blocking stream.
        DrainBlockingStreams();
        return cudaSuccess;
    }
    mvcuemu::StreamPointer stream = mvcuemu::FindStream(handle);
    if (!stream)
        return Result(cudaErrorInvalidResourceHandle);
    mvcuemu::Drain(*stream);
    return cudaSuccess;
}

cudaError_t cudaStreamQuery(cudaStream_t handle)
{
    if (cudaError_t error = EnterWithDevice("cudaStreamQuery"))
        return error;
    // The default stream is reported idle without looking at other streams.
    if (handle == nullptr)
        return cudaSuccess;
    mvcuemu::StreamPointer stream = mvcuemu::FindStream(handle);
    if (!stream)
        return Result(cudaErrorInvalidResourceHandle);
    std::lock_guard lock(stream->Mutex);
    return stream->Queue.empty() && !stream->Busy ? cudaSuccess : cudaErrorNotReady;
}

cudaError_t cudaStreamGetFlags(cudaStream_t handle, unsigned int* flags)
{
    if (cudaError_t error = EnterWithDevice("cudaStreamGetFlags"))
        return error;
    if (flags == nullptr)
        return Result(cudaErrorInvalidValue);
    if (handle == nullptr)
    {
        *flags = cudaStreamDefault;
        return cudaSuccess;
    }
    mvcuemu::StreamPointer stream = mvcuemu::FindStream(handle);
    if (!stream)
        return Result(cudaErrorInvalidResourceHandle);
    *flags = stream->Flags;
    return cudaSuccess;
}

cudaError_t cudaStreamWaitEvent(cudaStream_t stream, cudaEvent_t handle, unsigned int flags)
{
    if (cudaError_t error = EnterWithDevice("cudaStreamWaitEvent"))
        return error;
    mvcuemu::EventPointer event = mvcuemu::FindEvent(handle);
    if (!event || !StreamIsLive(stream))
        return Result(cudaErrorInvalidResourceHandle);
    uint64_t record = 0;
    {
        std::lock_guard lock(event->Mutex);
        // A snapshot: records made after this call do not extend the wait.
        record = event->Recorded;
    }
    // An event never recorded is complete: nothing to wait for.
    if (record == 0)
        return cudaSuccess;
    // On a deferred stream the wait occupies its worker and holds back later items. On the null or
    // an immediate stream, the caller blocks here until the record completes.
    mvcuemu::Submit(stream, [event, record] { mvcuemu::WaitForRecord(*event, record); });
    return cudaSuccess;
}

cudaError_t cudaEventCreate(cudaEvent_t* event)
{
    return cudaEventCreateWithFlags(event, cudaEventDefault);
}

cudaError_t cudaEventCreateWithFlags(cudaEvent_t* handle, unsigned int flags)
{
    if (cudaError_t error = EnterWithDevice("cudaEventCreate"))
        return error;
    if (handle == nullptr)
        return Result(cudaErrorInvalidValue);
    auto event = std::make_shared<MvEmulatedEvent>();
    event->Flags = flags;
    mvcuemu::Objects& objects = mvcuemu::Live();
    std::lock_guard lock(objects.Mutex);
    objects.Events[event.get()] = event;
    *handle = event.get();
    return cudaSuccess;
}

cudaError_t cudaEventDestroy(cudaEvent_t handle)
{
    const cudaError_t earlier = Enter("cudaEventDestroy");
    mvcuemu::Objects& objects = mvcuemu::Live();
    // Closures already queued keep their own reference, so their records still complete after the
    // erase.
    std::lock_guard lock(objects.Mutex);
    // Queued records and waits keep their own reference to the event.
    const cudaError_t released =
        Result(objects.Events.erase(handle) == 1 ? cudaSuccess : cudaErrorInvalidResourceHandle);
    return earlier != cudaSuccess ? earlier : released;
}

cudaError_t cudaEventRecord(cudaEvent_t handle, cudaStream_t stream)
{
    if (cudaError_t error = EnterWithDevice("cudaEventRecord"))
        return error;
    mvcuemu::EventPointer event = mvcuemu::FindEvent(handle);
    if (!event || !StreamIsLive(stream))
        return Result(cudaErrorInvalidResourceHandle);
    uint64_t record = 0;
    {
        std::lock_guard lock(event->Mutex);
        // Example: the first record gets number 1, and cudaEventQuery reports not ready until
        // completion 1 runs.
        record = ++event->Recorded;
    }
    mvcuemu::Submit(stream, [event, record] { mvcuemu::CompleteRecord(*event, record); });
    return cudaSuccess;
}

cudaError_t cudaEventSynchronize(cudaEvent_t handle)
{
    if (cudaError_t error = EnterWithDevice("cudaEventSynchronize"))
        return error;
    mvcuemu::EventPointer event = mvcuemu::FindEvent(handle);
    if (!event)
        return Result(cudaErrorInvalidResourceHandle);
    uint64_t record = 0;
    {
        std::lock_guard lock(event->Mutex);
        record = event->Recorded;
    }
    // An event never recorded has Recorded 0 and returns at once.
    mvcuemu::WaitForRecord(*event, record);
    return cudaSuccess;
}

cudaError_t cudaEventQuery(cudaEvent_t handle)
{
    if (cudaError_t error = EnterWithDevice("cudaEventQuery"))
        return error;
    mvcuemu::EventPointer event = mvcuemu::FindEvent(handle);
    if (!event)
        return Result(cudaErrorInvalidResourceHandle);
    std::lock_guard lock(event->Mutex);
    // A fresh event gives 0 >= 0 and reports complete.
    return event->Completed >= event->Recorded ? cudaSuccess : cudaErrorNotReady;
}

cudaError_t cudaEventElapsedTime(float* milliseconds, cudaEvent_t startHandle, cudaEvent_t endHandle)
{
    if (cudaError_t error = EnterWithDevice("cudaEventElapsedTime"))
        return error;
    mvcuemu::EventPointer start = mvcuemu::FindEvent(startHandle);
    mvcuemu::EventPointer end = mvcuemu::FindEvent(endHandle);
    if (milliseconds == nullptr)
        return Result(cudaErrorInvalidValue);
    // Timing is refused if either event was created with cudaEventDisableTiming.
    if (!start || !end || ((start->Flags | end->Flags) & cudaEventDisableTiming) != 0)
        return Result(cudaErrorInvalidResourceHandle);
    std::unique_lock startLock(start->Mutex);
    std::unique_lock endLock(end->Mutex, std::defer_lock);
    // The same event passed twice has its mutex locked only once; locking a std::mutex the thread
    // already holds is undefined behavior.
    if (end != start)
        endLock.lock();
    if (start->Recorded == 0 || end->Recorded == 0)
        return Result(cudaErrorInvalidResourceHandle);
    if (start->Completed < start->Recorded || end->Completed < end->Recorded)
        return Result(cudaErrorNotReady);
    *milliseconds = std::chrono::duration<float, std::milli>(end->CompletedAt - start->CompletedAt).count();
    return cudaSuccess;
}
