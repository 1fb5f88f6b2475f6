/*
 * Keeps, for each message id, a list of (user data, callback) pairs and calls them in order when a
 * message with that id is published. Removal waits while a Publish is running. Remove and
 * UnsubscribeAll only mark entries and set m_hasRemoved, and the DepthGuard in Publish purges the
 * marks when the outermost delivery returns. With no delivery running, Unsubscribe erases at once
 * and UnsubscribeAll purges before it returns.
 */
#include "MessageDispatcher.h"

#include <algorithm>

namespace multiviewer
{

bool CMessageDispatcher::Subscribe(int32_t id, void* userData, MessageCallback callback)
{
    std::vector<Subscription>& list = m_lists[id];
    // Marked entries are ignored here. A pair unsubscribed during a delivery can subscribe again
    // and then sits in the list twice until the purge, with the marked copy skipped.
    const bool present = std::any_of(list.begin(), list.end(), [&](const Subscription& s) {
        return !s.removed && s.userData == userData && s.callback == callback;
    });
    if (present)
        return false;
    list.push_back({userData, callback, false});
    return true;
}

bool CMessageDispatcher::Unsubscribe(int32_t id, void* userData, MessageCallback callback)
{
    auto found = m_lists.find(id);
    if (found == m_lists.end())
        return false;
    std::vector<Subscription>& list = found->second;
    auto where = std::find_if(list.begin(), list.end(), [&](const Subscription& s) {
        return !s.removed && s.userData == userData && s.callback == callback;
    });
    if (where == list.end())
        return false;
    Remove(list, where);
    return true;
}

bool CMessageDispatcher::UnsubscribeAll(void* userData)
{
    // Matches on user data alone, whatever the id or callback. The result is true even when
    // nothing matched.
    for (auto& [id, list] : m_lists)
    {
        for (Subscription& subscription : list)
        {
            if (subscription.userData == userData)
                subscription.removed = true;
        }
    }
    // Set without checking for a match, so a later purge may find nothing to erase.
    m_hasRemoved = true;
    if (m_publishDepth == 0)
        PurgeRemoved();
    return true;
}

void CMessageDispatcher::Publish(const MessageHeader& message)
{
    auto found = m_lists.find(message.id);
    if (found == m_lists.end())
        return;
    std::vector<Subscription>& list = found->second;

    // Raises the depth before the first callback and lowers it on every exit, exceptions included.
    // Only the return to depth 0 purges, so a nested Publish made by a callback cannot erase
    // entries that an outer loop still reaches by index.
    struct DepthGuard
    {
        CMessageDispatcher& dispatcher;
        explicit DepthGuard(CMessageDispatcher& d) : dispatcher(d) { ++dispatcher.m_publishDepth; }
        ~DepthGuard()
        {
            if (--dispatcher.m_publishDepth == 0 && dispatcher.m_hasRemoved)
                dispatcher.PurgeRemoved();
        }
    } guard(*this);

    // Indexes stay valid during the delivery: removals only mark entries until the outermost
    // delivery ends, and additions go to the end, past the count taken here. The entry is
    // copied before the call because an addition may move the list's storage.
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i)
    {
        const Subscription subscription = list[i];
        if (!subscription.removed)
            subscription.callback(subscription.userData, &message);
    }
}

CMessageDispatcher& CMessageDispatcher::Global()
{
    // Built on the first call to Global and kept until the process ends.
    static CMessageDispatcher dispatcher;
    return dispatcher;
}

// With no delivery running the entry is erased at once. During a delivery it is only marked, so
// every index still held by a running loop stays valid.
void CMessageDispatcher::Remove(std::vector<Subscription>& list, std::vector<Subscription>::iterator where)
{
    if (m_publishDepth == 0)
    {
        list.erase(where);
        return;
    }
    where->removed = true;
    m_hasRemoved = true;
}

void CMessageDispatcher::PurgeRemoved()
{
    for (auto& [id, list] : m_lists)
        std::erase_if(list, [](const Subscription& s) { return s.removed; });
    m_hasRemoved = false;
}

void PublishMessage(const MessageHeader& message)
{
    CMessageDispatcher::Global().Publish(message);
}

}  // namespace multiviewer
