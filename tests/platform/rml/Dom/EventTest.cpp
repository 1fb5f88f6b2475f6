/*
 * Tests how events travel through a small document with a body, an outer div and an inner div. The
 * tests cover the order of capture, target and bubble listeners, stopping propagation, parameters,
 * clicks on text nodes, listeners removed or deleted during dispatch, documents and elements
 * destroyed from inside handlers, and how key focus moves between elements and documents. Each
 * test attaches Recorder listeners made through Listen, which write "id:phase" into the fixture's
 * shared log. The test then compares that log with the sequence it expects.
 */
#include <gtest/gtest.h>

#include <list>

#include "RmlTestSupport.h"

using namespace rmltest;

namespace
{

// Records "id:phase" for every event it sees; may act on the event through a hook.
class Recorder : public Rml::EventListener
{
public:
    // The hook is optional. When it is empty, the recorder only logs.
    Recorder(std::vector<std::string>& log, std::function<void(Rml::Event&)> hook = {}) : log_(log), hook_(hook) {}
    void ProcessEvent(Rml::Event& event) override
    {
        // The array is indexed directly by the phase's integer value, so each name must sit at
        // that phase's value. Slot 3 is blank.
        static const char* phases[] = {"none", "capture", "target", "", "bubble"};
        log_.push_back(event.GetCurrentElement()->GetId() + ":" + phases[static_cast<int>(event.GetPhase())]);
        if (hook_)
            hook_(event);
    }

private:
    // This refers to the fixture's log, so that log must outlive every recorder.
    std::vector<std::string>& log_;
    std::function<void(Rml::Event&)> hook_;
};

class EventTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Every test gets a fresh document. The ids here are the "id" half of each log entry.
        document = rml.Load(R"(<rml><body id="doc"><div id="outer"><div id="inner">text</div></div></body></rml>)");
        outer = document->GetElementById("outer");
        inner = document->GetElementById("inner");
    }

    // Listeners must outlive the documents they are attached to, so they live in the fixture.
    Recorder& Listen(std::function<void(Rml::Event&)> hook = {}) { return recorders.emplace_back(log, hook); }

    // Shared by all recorders. Tests clear it between dispatches so that each comparison starts
    // empty.
    std::vector<std::string> log;
    // A std::list keeps each element's address when more are added, so the references that Listen
    // hands out stay valid. A vector could move them.
    std::list<Recorder> recorders;
    // Members are destroyed in reverse order, so the fixture and its documents go before the
    // recorders and the log they write to.
    RmlFixture rml;
    Rml::ElementDocument* document = nullptr;
    Rml::Element* outer = nullptr;
    Rml::Element* inner = nullptr;
};

TEST_F(EventTest, PhasesRunCaptureThenTargetThenBubbleInOrderAdded)
{
    Recorder& first = Listen();
    Recorder& second = Listen();
    for (Rml::Element* e : {static_cast<Rml::Element*>(document), outer, inner})
    {
        // The third argument registers "first" for the capture phase. The next line registers the
        // same object again for bubbling, so it appears twice on every element.
        e->AddEventListener("ping", &first, true);
        e->AddEventListener("ping", &first);
        e->AddEventListener("ping", &second);
    }
    // With default flags the event bubbles. The target runs all three registrations, and each
    // ancestor runs its capture listener on the way down and its two bubble listeners on the way
    // up. The dispatch returns true because nothing stopped it.
    EXPECT_TRUE(inner->DispatchEvent("ping", {{"value", 5}}));
    EXPECT_EQ(log,
              (std::vector<std::string>{"doc:capture", "outer:capture", "inner:target", "inner:target", "inner:target",
                                        "outer:bubble", "outer:bubble", "doc:bubble", "doc:bubble"}));

    log.clear();
    // The fourth argument false turns off bubbling, so the last listener to run is at the target.
    // Capture entries before it are not checked.
    EXPECT_TRUE(inner->DispatchEvent("ping", {}, true, false));
    EXPECT_EQ(log.back(), "inner:target");
}

TEST_F(EventTest, StoppedEventSkipsAncestorsAndReportsFalse)
{
    Recorder& stopper = Listen([](Rml::Event& e) { e.StopPropagation(); });
    Recorder& plain = Listen();
    inner->AddEventListener("hide", &stopper);
    // Stopping propagation ends the climb to ancestors. Listeners still queued on the current
    // element keep running.
    inner->AddEventListener("hide", &plain);  // same element: still runs
    outer->AddEventListener("hide", &plain);
    document->AddEventListener("hide", &plain);

    // An interruptible event that was stopped makes DispatchEvent report false.
    EXPECT_FALSE(inner->DispatchEvent("hide", {}, true, true));
    EXPECT_EQ(log, (std::vector<std::string>{"inner:target", "inner:target"}));

    // Not interruptible: the stop is ignored and the event goes on.
    log.clear();
    EXPECT_TRUE(inner->DispatchEvent("hide", {}, false, true));
    // Two entries come from inner and one each from outer and the document.
    EXPECT_EQ(log.size(), 4u);
}

TEST_F(EventTest, ParametersReachListeners)
{
    int key = -1;
    void* dragged = nullptr;
    Recorder& reader = Listen([&](Rml::Event& e) {
        key = e.GetParameter<int>("key_identifier", 0);
        dragged = e.GetParameter<void*>("drag_element", nullptr);
        // An absent parameter yields the supplied default.
        EXPECT_EQ(e.GetParameter<Rml::String>("missing", "x"), "x");
        // The listener sits on the document, yet the target is still the element that dispatched.
        EXPECT_EQ(e.GetTargetElement(), inner);
    });
    document->AddEventListener("custom", &reader);
    inner->DispatchEvent("custom", {{"key_identifier", 72}, {"drag_element", static_cast<void*>(outer)}});
    EXPECT_EQ(key, 72);
    EXPECT_EQ(dragged, outer);
}

TEST_F(EventTest, TextNodesAreNeverTargets)
{
    Recorder& recorder = Listen([&](Rml::Event& e) { EXPECT_EQ(e.GetTargetElement(), inner); });
    inner->AddEventListener("click", &recorder);
    // The click starts on the text child, but the event reports inner as its target, and inner's
    // listener runs in the target phase.
    inner->GetFirstChild()->Click();
    EXPECT_EQ(log, (std::vector<std::string>{"inner:target"}));
}

TEST_F(EventTest, ListenerRemovedOrDeletedByAnEarlierListenerIsNotCalled)
{
    int later_calls = 0;
    auto* later = CountedListener::Create([&](Rml::Event&) { ++later_calls; });
    // Removing the listener that is queued next on the same element must stop it from being called
    // in this dispatch.
    Recorder& remover = Listen([&](Rml::Event&) { inner->RemoveEventListener("click", later); });
    inner->AddEventListener("click", &remover);
    inner->AddEventListener("click", later);  // deletes itself when removed
    inner->Click();
    EXPECT_EQ(later_calls, 0);

    // A listener deleted outright by an earlier one: skipped now, and never touched again
    // when its element goes.
    int deleted_calls = 0;
    auto* victim = CountedListener::Create([&](Rml::Event&) { ++deleted_calls; });
    // This deletes a listener while it is still registered on outer, after the click has reached
    // inner.
    Recorder& killer = Listen([&](Rml::Event&) { delete victim; });
    outer->AddEventListener("click", &killer);
    outer->AddEventListener("click", victim);
    inner->Click();
    auto removed = document->RemoveChild(outer);
    // Destroying outer runs its listener cleanup. The deleted victim must not be called or touched
    // there.
    removed.reset();
    EXPECT_EQ(deleted_calls, 0);
}

TEST_F(EventTest, DocumentUnloadedInItsOwnClickHandlerDiesAtTheNextUpdate)
{
    int detaches_seen = 0;
    bool after_unload_ran = false;
    // Counts OnDetach calls, to show when inner is actually torn down.
    struct Tracker : Rml::EventListener
    {
        int& detaches;
        explicit Tracker(int& d) : detaches(d) {}
        void ProcessEvent(Rml::Event&) override {}
        void OnDetach(Rml::Element*) override { ++detaches; }
    } tracker(detaches_seen);
    inner->AddEventListener("focus", &tracker);

    auto* closer = CountedListener::Create([&](Rml::Event& event) {
        // The document is unloaded while its own element is mid-dispatch.
        rml.context->UnloadDocument(event.GetCurrentElement()->GetOwnerDocument());
        // This Update runs inside the handler. The current element must still be alive and report
        // its id afterwards.
        rml.context->Update();  // views update from inside handlers; nothing may die here
        EXPECT_EQ(detaches_seen, 0);
        EXPECT_EQ(event.GetCurrentElement()->GetId(), "inner");
    });
    inner->AddEventListener("click", closer);
    Recorder& after = Listen([&](Rml::Event&) { after_unload_ran = true; });
    document->AddEventListener("click", &after);

    inner->Click();
    // Bubbling goes on to the unloaded document's own listener.
    EXPECT_TRUE(after_unload_ran);
    // The context stops counting the document at once, but inner is detached only by the first
    // Update after the dispatch returns.
    EXPECT_EQ(rml.context->GetNumDocuments(), 0);
    EXPECT_EQ(detaches_seen, 0);
    rml.context->Update();
    EXPECT_EQ(detaches_seen, 1);
}

TEST_F(EventTest, ElementsRemovedInAHandlerGoWithTheContextWhenNoUpdateFollows)
{
    int detaches_seen = 0;
    struct Tracker : Rml::EventListener
    {
        int& detaches;
        explicit Tracker(int& d) : detaches(d) {}
        void ProcessEvent(Rml::Event&) override {}
        void OnDetach(Rml::Element*) override { ++detaches; }
    } tracker(detaches_seen);
    inner->AddEventListener("focus", &tracker);
    // Emptying outer removes inner while inner's click is still being dispatched.
    Recorder& emptier = Listen([&](Rml::Event&) { outer->SetInnerRML(""); });
    outer->AddEventListener("click", &emptier);

    inner->Click();
    EXPECT_EQ(detaches_seen, 0) << "the clicked element outlives the dispatch";
    // Removing the fixture's context destroys what the handler removed, even though no Update ran
    // in between.
    ASSERT_TRUE(Rml::RemoveContext("test"));
    EXPECT_EQ(detaches_seen, 1);
}

TEST_F(EventTest, KeysGoToTheFocusedElementAndBubbleToItsDocument)
{
    // Showing the document gives it the focus, as the check below confirms.
    document->Show();
    int key = 0;
    Recorder& recorder = Listen([&](Rml::Event& e) { key = e.GetParameter<int>("key_identifier", 0); });
    document->AddEventListener("keyup", &recorder);
    EXPECT_EQ(rml.context->GetFocusElement(), document);

    ASSERT_TRUE(inner->Focus());
    EXPECT_TRUE(inner->IsPseudoClassSet("focus"));
    // The key event goes to inner, the focused element, and only the document listens. So the
    // single log entry is the document in the bubble phase.
    rml.context->ProcessKeyUp(Rml::Input::KI_RETURN, 0);
    EXPECT_EQ(key, 72);
    EXPECT_EQ(log, (std::vector<std::string>{"doc:bubble"}));

    // Removing the focused element's ancestor drops the focus instead of leaving it dangling.
    auto removed = document->RemoveChild(outer);
    EXPECT_EQ(rml.context->GetFocusElement(), nullptr);
    EXPECT_FALSE(inner->IsPseudoClassSet("focus"));
}

// A view shows a box over itself; a handle pulled to the front every turn never had the focus.
// When the box goes, the keys must reach the view again, not the handle.
TEST_F(EventTest, AHiddenDocumentGivesTheFocusBackToTheOneThatHadItBefore)
{
    document->Show();
    Rml::ElementDocument* handle = rml.Load(R"(<rml><body id="handle"/></rml>)");
    // Shown without taking the focus.
    handle->Show(Rml::ModalFlag::None, Rml::FocusFlag::None);
    Rml::ElementDocument* box = rml.Load(R"(<rml><body id="box"/></rml>)");
    box->Show();
    ASSERT_EQ(rml.context->GetFocusElement(), box);
    // Moves the handle to the front, so the document that regains focus below is not simply the
    // frontmost one.
    handle->PullToFront();

    box->Hide();
    // Focus returns to the document that held it before the box, not to the handle.
    EXPECT_EQ(rml.context->GetFocusElement(), document);
    // With nothing focused before it that is still shown, the front document takes the focus.
    box->Show();
    document->Hide();
    box->Close();
    // The earlier holder is hidden, so focus falls to the handle, the front document still shown.
    EXPECT_EQ(rml.context->GetFocusElement(), handle);
}

}  // namespace
