#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <NDIlib.h>

#include "NdiReceiverCache.h"
#include "SharedPicture.h"

namespace multiviewer
{

// One shared connection: its network instances, its three threads and its receivers.
struct CNdiReceiverCache::CacheEntry
{
    CacheEntry(std::string name, bool lowQuality, bool audioOnly)
        : Name(std::move(name)), LowQuality(lowQuality), AudioOnly(audioOnly)
    {}

    const std::string Name;
    const bool LowQuality;
    const bool AudioOnly;
    std::atomic<bool> Stop{false};
    // Published by the connect thread once made; captures may look at any time. Picture owns
    // them.
    std::atomic<NDIlib_recv_instance_t> Receiver{nullptr};
    std::atomic<NDIlib_framesync_instance_t> FrameSync{nullptr};
    std::thread ConnectThread;
    std::thread MetadataThread;            // started by the connect thread
    std::thread AudioThread;               // started by the connect thread
    std::vector<CNdiReceiver*> Receivers;  // in registration order, under the cache lock
    CSharedPicture Picture;                // the instances and the latest picture
};

}  // namespace multiviewer
