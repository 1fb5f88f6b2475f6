// What every view shares and needs no window for: the document conventions (templates, closing
// dialogs), the event listener's lifetime, the synchronized-recording summary and RML escaping.
#include <gtest/gtest.h>

#include <Rml/Core.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "VevizerorSettings.h"
#include "View.h"
#include "ViewDocumentRules.h"
#include "ViewRecordingSummary.h"

namespace multiviewer
{
namespace
{

// A GUI context without a window: documents are parsed and their events dispatched, nothing is
// drawn.
class DocumentContext : public ::testing::Test
{
protected:
    void SetUp() override { m_context = Rml::CreateContext("rules", Rml::Vector2i(640, 360)); }
    void TearDown() override { Rml::Shutdown(); }

    Rml::ElementDocument* Load(const std::string& body)
    {
        Rml::ElementDocument* document = m_context->LoadDocumentFromMemory("<rml><body>" + body + "</body></rml>");
        EXPECT_NE(document, nullptr);
        return document;
    }

    static std::vector<std::string> ChildIds(Rml::Element* parent)
    {
        std::vector<std::string> ids;
        for (int i = 0; i < parent->GetNumChildren(); ++i)
            ids.push_back(parent->GetChild(i)->GetId() + "." + parent->GetChild(i)->GetClassNames());
        return ids;
    }

    Rml::Context* m_context = nullptr;
};

using TemplateExpansion = DocumentContext;

// A template stands "data-repeat" times (at least once) between its neighbours, every copy with
// the classes it has besides "template"; a missing or unreadable count is one.
TEST_F(TemplateExpansion, StandsAsOftenAsItsRepeatSays)
{
    struct Case
    {
        std::string repeat;
        int expectedCopies;
    };
    for (const Case& c : std::vector<Case>{{"data-repeat='6'", 6},
                                           {"data-repeat='1'", 1},
                                           {"data-repeat='0'", 1},
                                           {"data-repeat='-3'", 1},
                                           {"data-repeat='many'", 1},
                                           {"", 1}})
    {
        SCOPED_TRACE(c.repeat);
        Rml::ElementDocument* document =
            Load("<div id='list'><p id='before'/><div id='card' class='card template wide' " + c.repeat +
                 "><span class='name'/></div><p id='after'/></div>");
        ExpandTemplates(document);
        Rml::Element* list = document->GetElementById("list");
        std::vector<std::string> expected{"before."};
        for (int i = 0; i < c.expectedCopies; ++i)
            expected.push_back("card.card wide");
        expected.push_back("after.");
        EXPECT_EQ(ChildIds(list), expected);
        Rml::ElementList names;
        document->GetElementsByClassName(names, "name");
        EXPECT_EQ(names.size(), static_cast<size_t>(c.expectedCopies)) << "each copy is deep";
        m_context->UnloadDocument(document);
    }
}

// A template inside a template is expanded in every copy of the outer one.
TEST_F(TemplateExpansion, ExpandsNestedTemplatesInEveryCopy)
{
    Rml::ElementDocument* document = Load("<div id='grid'><div class='row template' data-repeat='3'>"
                                          "<span class='cell template' data-repeat='4'/></div></div>");
    ExpandTemplates(document);
    Rml::Element* grid = document->GetElementById("grid");
    ASSERT_EQ(grid->GetNumChildren(), 3);
    for (int row = 0; row < 3; ++row)
    {
        Rml::Element* rowElement = grid->GetChild(row);
        EXPECT_EQ(rowElement->GetClassNames(), "row");
        ASSERT_EQ(rowElement->GetNumChildren(), 4) << "row " << row;
        for (int cell = 0; cell < 4; ++cell)
            EXPECT_EQ(rowElement->GetChild(cell)->GetClassNames(), "cell");
    }
    Rml::ElementList left;
    document->GetElementsByClassName(left, "template");
    EXPECT_TRUE(left.empty());
}

// A page with two dialogs in the container "modal" and one in "modal2". Each dialog records the
// "hide" events it hears; the one named in refuse stops them.
class DialogDismissal : public DocumentContext
{
protected:
    void SetUp() override
    {
        DocumentContext::SetUp();
        m_document = Load(R"(
            <div id='modal'>
              <div id='settings' class='modal'><div id='close' class='dismiss-modal'>x</div><p id='text'/></div>
              <div id='confirm' class='modal'/>
              <div id='closed' class='modal hidden'/>
            </div>
            <div id='modal2'><div id='other' class='modal'/></div>
            <div id='loose' class='dismiss-modal'/>)");
        for (const char* id : {"settings", "confirm", "closed", "other"})
        {
            Rml::Element* dialog = m_document->GetElementById(id);
            dialog->AddEventListener("hide", CView::CEventListener::Create([this, id](Rml::Event& event) {
                // Only the event sent to this dialog, not one bubbling up from inside it.
                if (event.GetTargetElement() != event.GetCurrentElement())
                    return;
                m_heard.push_back(id);
                if (m_refuse == id)
                    event.StopPropagation();
            }));
        }
    }

    bool Hidden(const char* id) { return m_document->GetElementById(id)->IsClassSet("hidden"); }

    void ClickOn(const char* id)
    {
        Rml::ElementList scratch;
        DismissModals(m_document->GetElementById(id), scratch);
    }

    Rml::ElementDocument* m_document = nullptr;
    std::string m_refuse;
    std::vector<std::string> m_heard;
};

TEST_F(DialogDismissal, ClosesEveryOpenDialogOfTheContainerAndTheContainer)
{
    ClickOn("close");
    EXPECT_EQ(m_heard, (std::vector<std::string>{"settings", "confirm"})) << "only open dialogs are asked";
    EXPECT_TRUE(Hidden("settings"));
    EXPECT_TRUE(Hidden("confirm"));
    EXPECT_TRUE(Hidden("modal"));
    EXPECT_FALSE(Hidden("other")) << "another container's dialog";
    EXPECT_FALSE(Hidden("modal2"));
}

TEST_F(DialogDismissal, ARefusingDialogStaysOpenWithItsContainer)
{
    m_refuse = "settings";
    ClickOn("close");
    EXPECT_EQ(m_heard, (std::vector<std::string>{"settings", "confirm"}));
    EXPECT_FALSE(Hidden("settings"));
    EXPECT_TRUE(Hidden("confirm")) << "the other dialog still closes";
    EXPECT_FALSE(Hidden("modal")) << "the page behind a dialog that stays must stay covered";
}

// Clicks that close nothing: on an element that does not dismiss (even inside a dialog), and on a
// dismissing element with no container above it.
TEST_F(DialogDismissal, OtherClicksCloseNothing)
{
    for (const char* id : {"text", "settings", "loose"})
    {
        SCOPED_TRACE(id);
        ClickOn(id);
        EXPECT_TRUE(m_heard.empty());
        for (const char* element : {"settings", "confirm", "modal", "other", "modal2"})
            EXPECT_FALSE(Hidden(element)) << element;
    }
}

// The "hide" a dialog is sent bubbles: a listener on the container hears it and may refuse.
TEST_F(DialogDismissal, HideBubblesToTheContainer)
{
    int heardAtContainer = 0;
    m_document->GetElementById("modal")->AddEventListener(
        "hide", CView::CEventListener::Create([&](Rml::Event& event) {
            ++heardAtContainer;
            if (event.GetTargetElement()->GetId() == "confirm")
                event.StopPropagation();
        }));
    ClickOn("close");
    EXPECT_EQ(heardAtContainer, 2);
    EXPECT_TRUE(Hidden("settings"));
    EXPECT_FALSE(Hidden("confirm"));
    EXPECT_FALSE(Hidden("modal"));
}

using EventListenerLifetime = DocumentContext;

// The listener's callback holds a token: while the listener lives, so does the token's copy.
TEST_F(EventListenerLifetime, LivesUntilDetachedFromItsLastElement)
{
    Rml::ElementDocument* document = Load("<div id='a'/><div id='b'/>");
    auto token = std::make_shared<int>(0);
    int calls = 0;
    CView::CEventListener* listener = CView::CEventListener::Create([token, &calls](Rml::Event&) { ++calls; });
    document->GetElementById("a")->AddEventListener(Rml::EventId::Click, listener);
    document->GetElementById("a")->AddEventListener(Rml::EventId::Mousedown, listener);
    document->GetElementById("b")->AddEventListener(Rml::EventId::Click, listener);
    EXPECT_EQ(listener->GetReferenceCount(), 3);

    document->GetElementById("b")->Click();
    EXPECT_EQ(calls, 1);
    Rml::Element* a = document->GetElementById("a");
    a->GetParentNode()->RemoveChild(a);
    EXPECT_EQ(listener->GetReferenceCount(), 1);
    EXPECT_EQ(token.use_count(), 2);
    document->GetElementById("b")->RemoveEventListener(Rml::EventId::Click, listener);
    EXPECT_EQ(token.use_count(), 1) << "deleted with its last attachment";
}

// A pinned listener survives the elements it serves being rebuilt and goes when its owner lets go
// after the last element did, or at the last element when the owner let go first.
TEST_F(EventListenerLifetime, APinnedListenerOutlivesRebuiltElementsAndGoesWithItsOwner)
{
    Rml::ElementDocument* document = Load("<div id='list'><div id='row'/></div>");
    auto token = std::make_shared<int>(0);
    int calls = 0;
    auto pinned = CView::CEventListener::CreatePinned([token, &calls](Rml::Event&) { ++calls; });
    Rml::Element* list = document->GetElementById("list");
    for (int rebuild = 0; rebuild < 3; ++rebuild)
    {
        list->SetInnerRML("<div id='row'/><div id='row2'/>");
        list->GetElementById("row")->AddEventListener(Rml::EventId::Click, pinned.get());
        list->GetElementById("row2")->AddEventListener(Rml::EventId::Click, pinned.get());
        list->GetElementById("row2")->Click();
    }
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(pinned->GetReferenceCount(), 3);

    pinned.reset();
    EXPECT_EQ(token.use_count(), 2) << "still attached to the rows";
    list->SetInnerRML("");
    EXPECT_EQ(token.use_count(), 1);

    auto unused = CView::CEventListener::CreatePinned([token](Rml::Event&) {});
    EXPECT_EQ(token.use_count(), 2);
    unused.reset();
    EXPECT_EQ(token.use_count(), 1) << "never attached: goes with its owner";
}

struct SummaryCase
{
    const char* name;
    std::vector<std::pair<bool, RecordingState>> sources;  // selected, state
    SynchronizedRecordingSummary expected;
    std::vector<std::tuple<bool, bool>> indicators;  // on, blink per source
};

// The summary and each source's indicator for the mixes of states a multiview goes through.
TEST(SynchronizedRecordingSummaryTest, SummarisesTheSelectedSources)
{
    using S = RecordingState;
    const std::vector<SummaryCase> cases{
        {"none selected",
         {{false, S::Recording}, {false, S::Ready}},
         {false, true, false, false, false, false, 0},
         {{false, false}, {false, false}}},
        {"recording and idle",
         {{true, S::Recording}, {true, S::Idle}},
         {true, true, true, false, false, true, 1},
         {{true, false}, {false, false}}},
        {"ready",
         {{true, S::Ready}},
         {false, false, false, true, false, true, 0},
         {{true, true}}},
        {"launched, asked to start and unselected",
         {{true, S::Launched}, {true, S::StartRequested}, {false, S::Recording}},
         {false, false, false, true, false, true, 0},
         {{true, true}, {true, true}, {false, false}}},
        {"stopping beside two recording",
         {{true, S::Recording}, {true, S::Stopping}, {true, S::Recording}},
         {true, false, false, false, true, true, 2},
         {{true, false}, {true, true}, {true, false}}},
    };
    for (const SummaryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        VevizerorSettings settings(3);
        settings.Sources.clear();
        for (const auto& [selected, state] : c.sources)
        {
            SourceSettings source("CAM");
            source.SelectedForSynchronizedRecording = selected;
            source.Recording->State = state;
            settings.Sources.push_back(std::move(source));
        }
        std::vector<std::tuple<bool, bool>> indicators;
        const SynchronizedRecordingSummary summary =
            SummarizeSynchronizedRecording(settings, [&](bool on, bool blink, int index) {
                EXPECT_EQ(index, static_cast<int>(indicators.size())) << "sources in order";
                indicators.emplace_back(on, blink);
            });
        EXPECT_EQ(summary.anyRecording, c.expected.anyRecording);
        EXPECT_EQ(summary.allRecordingOrIdle, c.expected.allRecordingOrIdle);
        EXPECT_EQ(summary.anyIdle, c.expected.anyIdle);
        EXPECT_EQ(summary.anyStarting, c.expected.anyStarting);
        EXPECT_EQ(summary.anyStopping, c.expected.anyStopping);
        EXPECT_EQ(summary.anySelected, c.expected.anySelected);
        EXPECT_EQ(summary.recordingCount, c.expected.recordingCount);
        EXPECT_EQ(indicators, c.indicators);
    }
}

TEST(EscapeRmlTest, MarkupCharactersBecomeEntitiesOnce)
{
    EXPECT_EQ(EscapeRml("a<b & c>d"), "a&lt;b &amp; c&gt;d");
    EXPECT_EQ(EscapeRml("&lt;"), "&amp;lt;") << "an entity in the text stays text";
    EXPECT_EQ(EscapeRml("CAM 1 (Studio)"), "CAM 1 (Studio)");
}

}  // namespace
}  // namespace multiviewer
