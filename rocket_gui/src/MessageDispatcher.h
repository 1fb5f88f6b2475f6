#pragma once

#include "Messages.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace multiviewer
{

// A subscriber's callback: its own user data and the message, valid only during the call.
using MessageCallback = void (*)(void* userData, const MessageHeader* message);

// The program's message bus: delivers each message synchronously, on the publishing thread, to
// the callbacks subscribed to its id in subscription order. Callbacks may subscribe and
// unsubscribe (themselves or others) and publish while a message is being delivered: a pair
// removed during a delivery is not called afterwards, a pair added during one gets the next
// message.
class CMessageDispatcher
{
public:
    // False when the same (user data, callback) pair is already subscribed to the id.
    bool Subscribe(int32_t id, void* userData, MessageCallback callback);
    // Removes the pair; false when it was not subscribed to the id.
    bool Unsubscribe(int32_t id, void* userData, MessageCallback callback);
    // Removes every pair with this user data from every id.
    bool UnsubscribeAll(void* userData);
    void Publish(const MessageHeader& message);

    // The process-wide bus that the window layer publishes to.
    static CMessageDispatcher& Global();

private:
    struct Subscription
    {
        void* userData;
        MessageCallback callback;
        bool removed;
    };

    void Remove(std::vector<Subscription>& list, std::vector<Subscription>::iterator where);
    void PurgeRemoved();

    // unordered_map nodes stay where they are when the map grows, so a list being delivered
    // stays valid while callbacks subscribe to new ids; lists are never erased.
    std::unordered_map<int32_t, std::vector<Subscription>> m_lists;
    int m_publishDepth = 0;
    bool m_hasRemoved = false;
};

// Publishes on the process-wide bus.
void PublishMessage(const MessageHeader& message);

}  // namespace multiviewer
