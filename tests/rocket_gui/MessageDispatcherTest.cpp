/*
 * Exercises CMessageDispatcher, whose subscriptions pair a message id with a user pointer and a
 * callback. The tests check delivery order, refusal of duplicate subscriptions, removal one at a
 * time or all at once, subscription changes made from inside a callback, a publish nested in a
 * delivery, and the size and id fields the Make*Message functions fill in. Each test's Subscriber
 * objects write into one shared vector, so the order of calls across subscribers can be compared
 * in a single check.
 */
#include "MessageDispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace multiviewer;

namespace
{

// A subscriber that records "name:id" for every message it receives and can run an action
// from inside its callback.
struct Subscriber
{
    std::string name;
    // Not owned; every subscriber in a test points at the same vector so the calls interleave in
    // delivery order.
    std::vector<std::string>* calls;
    // Runs after the call is recorded, which lets a callback re-enter the dispatcher.
    void (*action)(Subscriber&) = nullptr;
    CMessageDispatcher* dispatcher = nullptr;
    // The subscriber that the action subscribes or removes.
    Subscriber* other = nullptr;

    // userData is the Subscriber itself; 10000 and 20001 in the expectations are the ids the Key
    // and WindowFocus messages carry.
    static void Callback(void* userData, const MessageHeader* message)
    {
        auto& self = *static_cast<Subscriber*>(userData);
        self.calls->push_back(self.name + ":" + std::to_string(message->id));
        if (self.action)
            self.action(self);
    }
};

TEST(MessageDispatcherTest, DeliversInSubscriptionOrderAndRefusesDuplicates)
{
    CMessageDispatcher bus;
    std::vector<std::string> calls;
    Subscriber a{"a", &calls};
    Subscriber b{"b", &calls};
    // b subscribes before a, so b is expected first.
    EXPECT_TRUE(bus.Subscribe(Key, &b, Subscriber::Callback));
    EXPECT_TRUE(bus.Subscribe(Key, &a, Subscriber::Callback));
    // The same id, pointer and callback a second time is refused.
    EXPECT_FALSE(bus.Subscribe(Key, &b, Subscriber::Callback));
    // The same pair under another id counts as a new subscription.
    EXPECT_TRUE(bus.Subscribe(MouseMove, &a, Subscriber::Callback));

    bus.Publish(MakeKeyMessage(13, 0, true));
    bus.Publish(MakeWindowFocusMessage(true));  // nobody listens
    // Delivery follows subscription order, and the focus message with no subscriber calls nobody.
    EXPECT_EQ(calls, (std::vector<std::string>{"b:10000", "a:10000"}));

    EXPECT_TRUE(bus.Unsubscribe(Key, &b, Subscriber::Callback));
    // Removing a subscription that is gone returns false, as does one never made.
    EXPECT_FALSE(bus.Unsubscribe(Key, &b, Subscriber::Callback));
    EXPECT_FALSE(bus.Unsubscribe(WindowFocus, &a, Subscriber::Callback));
    calls.clear();
    bus.Publish(MakeKeyMessage(13, 0, false));
    EXPECT_EQ(calls, (std::vector<std::string>{"a:10000"}));

    // Returns true because a still held subscriptions, to Key and to MouseMove.
    EXPECT_TRUE(bus.UnsubscribeAll(&a));
    calls.clear();
    bus.Publish(MakeKeyMessage(13, 0, false));
    bus.Publish(MakeMouseMoveMessage({}, {}, 0));
    EXPECT_TRUE(calls.empty());
    // A pair removed can subscribe again.
    EXPECT_TRUE(bus.Subscribe(Key, &a, Subscriber::Callback));
}

TEST(MessageDispatcherTest, CallbacksMayChangeSubscriptionsWhileAMessageIsDelivered)
{
    CMessageDispatcher bus;
    std::vector<std::string> calls;
    Subscriber late{"late", &calls};
    Subscriber added{"added", &calls};
    // The first removes itself and the last, and adds a new one; many more additions make the
    // list being delivered grow its storage and the map of ids grow its table.
    Subscriber first{"first", &calls, [](Subscriber& self) {
                         // Removes itself while its own delivery is in progress.
                         self.dispatcher->Unsubscribe(Key, &self, Subscriber::Callback);
                         // Removes late, which has not been reached yet in this delivery.
                         self.dispatcher->Unsubscribe(Key, self.other, Subscriber::Callback);
                         // other + 1 steps to pair[1], the copy of added.
                         self.dispatcher->Subscribe(Key, self.other + 1, Subscriber::Callback);
                         // Static so the addresses stay valid after the lambda returns; 64 extra
                         // subscriptions per delivery force growth during delivery.
                         static int filler[64];
                         for (int i = 0; i < 64; ++i)
                         {
                             self.dispatcher->Subscribe(Key, &filler[i], [](void*, const MessageHeader*) {});
                             // Subscribes each filler under the ids 0 to 63 as well.
                             self.dispatcher->Subscribe(i, &filler[i], [](void*, const MessageHeader*) {});
                         }
                     }};
    first.dispatcher = &bus;
    Subscriber middle{"middle", &calls};
    // Copies placed side by side in an array so that other + 1 reaches added.
    Subscriber pair[2] = {late, added};
    first.other = &pair[0];
    bus.Subscribe(Key, &first, Subscriber::Callback);
    bus.Subscribe(Key, &middle, Subscriber::Callback);
    bus.Subscribe(Key, &pair[0], Subscriber::Callback);

    bus.Publish(MakeKeyMessage(1, 0, true));
    // late was removed before its turn, so it is skipped, and added, subscribed during this
    // delivery, is not called for it.
    EXPECT_EQ(calls, (std::vector<std::string>{"first:10000", "middle:10000"}));

    calls.clear();
    bus.Publish(MakeKeyMessage(1, 0, true));
    // first is gone, added now gets the message, and the fillers record nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"middle:10000", "added:10000"}));
}

TEST(MessageDispatcherTest, ACallbackMayPublishAndUnsubscribeAllInsideADelivery)
{
    CMessageDispatcher bus;
    std::vector<std::string> calls;
    Subscriber echo{"echo", &calls, [](Subscriber& self) {
                        // Answers a key with a focus message, then leaves the bus entirely.
                        self.dispatcher->Publish(MakeWindowFocusMessage(true));
                        // Removes listener from both Key and WindowFocus while the key is still
                        // being delivered.
                        self.dispatcher->UnsubscribeAll(self.other);
                    }};
    Subscriber listener{"listener", &calls};
    echo.dispatcher = &bus;
    echo.other = &listener;
    bus.Subscribe(Key, &echo, Subscriber::Callback);
    bus.Subscribe(Key, &listener, Subscriber::Callback);
    bus.Subscribe(WindowFocus, &listener, Subscriber::Callback);

    bus.Publish(MakeKeyMessage(1, 0, true));
    // The nested focus message reached listener before it left, and the key never did, because
    // listener was removed first.
    EXPECT_EQ(calls, (std::vector<std::string>{"echo:10000", "listener:20001"}));
    // Succeeding again shows that UnsubscribeAll removed the focus subscription too.
    EXPECT_TRUE(bus.Subscribe(WindowFocus, &listener, Subscriber::Callback));
}

TEST(MessageDispatcherTest, RecordsCarryTheirSizeAndId)
{
    const KeyMessage text = MakeTextInputMessage("é");
    // A record's size field holds the byte size of its own struct.
    EXPECT_EQ(text.size, static_cast<int32_t>(sizeof(KeyMessage)));
    EXPECT_EQ(text.id, TextInput);
    // Text input carries the text and a keycode of 0.
    EXPECT_EQ(text.keycode, 0);
    EXPECT_EQ(text.text, "é");
    const PenMessage move = MakePenMoveMessage(0.25f, 0.5f, 0.75f, 3);
    EXPECT_EQ(move.id, PenMove);
    // A move message has down set to 0.
    EXPECT_EQ(move.down, 0);
    EXPECT_EQ(move.pointerIndex, 3);
    EXPECT_EQ(MakeDrawableSizeMessage(1, 2).size, static_cast<int32_t>(sizeof(DrawableSizeMessage)));
}

}  // namespace
