#include <gtest/gtest.h>

#include <list>

#include "FixedTextMetrics.h"
#include "RmlTestSupport.h"

using namespace rmltest;

namespace
{

// Records "type:id" of the events it hears.
class EventLog : public Rml::EventListener
{
public:
    std::vector<std::string> entries;
    void ProcessEvent(Rml::Event& event) override
    {
        Rml::Element* target = event.GetTargetElement();
        entries.push_back(event.GetType() + ":" + target->GetId());
        if (auto* dragged = event.GetParameter<Rml::Element*>("drag_element", nullptr))
            entries.back() += "<" + dragged->GetId();
    }
};

class PointerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        document = rml.Load(R"(<rml><head><style>
            body { margin: 0; }
            #button { position: absolute; left: 0; top: 0; width: 100px; height: 40px; cursor: hand; }
            #other { position: absolute; left: 200px; top: 0; width: 100px; height: 40px; }
            #list { position: absolute; left: 0; top: 100px; width: 200px; height: 100px; overflow: auto; }
            .entry { height: 30px; drag: drag; }
            #cell { position: absolute; left: 400px; top: 100px; width: 300px; height: 200px; }
            #fixed { position: absolute; left: 400px; top: 400px; width: 50px; height: 50px; drag: block; }
            #wide { position: absolute; left: 0; top: 500px; width: 100px; height: 50px; overflow: auto; }
            #strip { width: 300px; height: 20px; }
            </style></head><body id="doc">
            <div id="button"/><div id="other"/>
            <div id="list"><div class="entry" id="e0"/><div class="entry" id="e1"/><div class="entry" id="e2"/>
              <div class="entry" id="e3"/><div class="entry" id="e4"/><div class="entry" id="e5"/></div>
            <div id="cell"/><div id="fixed"><div id="pinned" style="height: 30px"/></div>
            <div id="wide"><div id="strip"/></div>
            </body></rml>)");
        document->Show();
        for (const char* type : {"mouseover", "mouseout", "mousedown", "mouseup", "click", "dblclick", "dragstart",
                                 "drag", "dragend", "dragover", "dragmove", "dragout", "dragdrop"})
            document->AddEventListener(type, &log);
        rml.context->Update();
    }

    void ClickAt(int x, int y)
    {
        rml.context->ProcessMouseMove(x, y, 0);
        rml.context->ProcessMouseButtonDown(0, 0);
        rml.context->ProcessMouseButtonUp(0, 0);
    }

    std::vector<std::string> Only(std::initializer_list<std::string> types)
    {
        std::vector<std::string> kept;
        for (const auto& entry : log.entries)
            for (const auto& type : types)
                if (entry.rfind(type + ":", 0) == 0)
                    kept.push_back(entry);
        return kept;
    }

    EventLog log;
    FixedTextMetrics metrics;
    RmlFixture rml;
    Rml::ElementDocument* document = nullptr;
};

TEST_F(PointerTest, HoverThenClickFocusesAndSetsTheCursor)
{
    auto* button = document->GetElementById("button");
    rml.context->ProcessMouseMove(10, 10, 0);
    EXPECT_TRUE(button->IsPseudoClassSet("hover"));
    EXPECT_TRUE(document->IsPseudoClassSet("hover"));
    EXPECT_EQ(rml.system.cursors.back(), "hand");
    rml.context->ProcessMouseButtonDown(0, 0);
    EXPECT_TRUE(button->IsPseudoClassSet("active"));
    rml.context->ProcessMouseButtonUp(0, 0);
    EXPECT_FALSE(button->IsPseudoClassSet("active"));
    rml.context->ProcessMouseMove(250, 10, 0);
    EXPECT_FALSE(button->IsPseudoClassSet("hover"));
    EXPECT_EQ(rml.system.cursors.back(), "");
    EXPECT_EQ(log.entries, (std::vector<std::string>{"mouseover:button", "mousedown:button", "mouseup:button",
                                                     "click:button", "mouseout:button", "mouseover:other"}));
    EXPECT_EQ(rml.context->GetFocusElement(), document);

    // Pressed on one element and released on another: no click.
    log.entries.clear();
    rml.context->ProcessMouseButtonDown(0, 0);
    rml.context->ProcessMouseMove(10, 10, 0);
    rml.context->ProcessMouseButtonUp(0, 0);
    EXPECT_TRUE(Only({"click"}).empty());
}

TEST_F(PointerTest, SecondClickWithinHalfASecondIsADoubleClick)
{
    rml.system.time = 10.0;
    ClickAt(10, 10);
    rml.system.time = 10.3;
    ClickAt(10, 10);
    rml.system.time = 10.5;
    ClickAt(10, 10);  // a third click starts over
    rml.system.time = 12.0;
    ClickAt(10, 10);  // too late for the third
    EXPECT_EQ(Only({"click", "dblclick"}), (std::vector<std::string>{"click:button", "click:button", "dblclick:button",
                                                                     "click:button", "click:button"}));
}

TEST_F(PointerTest, DraggingAnEntryOntoACellSendsTheEventsInOrder)
{
    rml.context->ProcessMouseMove(50, 115, 0);  // over e0
    rml.context->ProcessMouseButtonDown(0, 0);
    rml.context->ProcessMouseMove(60, 145, 0);  // over e1: the entry itself is not a drop target
    rml.context->ProcessMouseMove(450, 150, 0);
    rml.context->ProcessMouseMove(460, 160, 0);
    rml.context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(Only({"dragstart", "drag", "dragover", "dragmove", "dragout", "dragdrop", "dragend", "click"}),
              (std::vector<std::string>{"dragstart:e0", "drag:e0<e0", "dragover:e1<e0", "dragmove:e1<e0", "drag:e0<e0",
                                        "dragout:e1<e0", "dragover:cell<e0", "dragmove:cell<e0", "drag:e0<e0",
                                        "dragmove:cell<e0", "dragdrop:cell<e0", "dragend:e0<e0"}));

    // drag: block on an ancestor stops the drag of what is inside it.
    log.entries.clear();
    rml.context->ProcessMouseMove(410, 410, 0);
    rml.context->ProcessMouseButtonDown(0, 0);
    rml.context->ProcessMouseMove(450, 150, 0);
    rml.context->ProcessMouseButtonUp(0, 0);
    EXPECT_TRUE(Only({"drag"}).empty());
}

TEST_F(PointerTest, APressBecomesADragOnlyPastAFewDpOfTravel)
{
    struct Case
    {
        float dp_ratio;
        std::vector<Rml::Vector2i> moves;  // from the press, in window pixels
        bool drags;
    };
    const Case cases[] = {
        {1.0f, {{1, 0}, {3, 0}}, false},  // a shaking hand: still a click
        {1.0f, {{2, 2}}, false},
        {1.0f, {{4, 0}}, true},
        {1.0f, {{3, 0}, {0, -4}}, true},  // the travel counts from the press, not the last move
        {2.0f, {{6, 0}}, false},          // 4 dp are 8 pixels here
        {2.0f, {{6, 6}}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.dp_ratio << " dp, " << c.moves.back().x << "," << c.moves.back().y);
        rml.context->SetDensityIndependentPixelRatio(c.dp_ratio);
        log.entries.clear();
        const Rml::Vector2i press{50, 115};  // on e0
        rml.context->ProcessMouseMove(press.x, press.y, 0);
        rml.context->ProcessMouseButtonDown(0, 0);
        for (Rml::Vector2i move : c.moves)
            rml.context->ProcessMouseMove(press.x + move.x, press.y + move.y, 0);
        rml.context->ProcessMouseButtonUp(0, 0);
        const std::vector<std::string> dragged{"dragstart:e0", "dragend:e0<e0"};
        EXPECT_EQ(Only({"dragstart", "dragend", "click"}), c.drags ? dragged : std::vector<std::string>{"click:e0"});
        rml.system.time += 1.0;  // no double clicks between the cases
    }
}

TEST_F(PointerTest, WheelScrollsAListToItsEnd)
{
    auto* list = document->GetElementById("list");
    rml.context->ProcessMouseMove(50, 150, 0);
    for (int i = 0; i < 20; ++i)
        rml.context->ProcessMouseWheel(1.0f, 0);
    EXPECT_EQ(list->GetScrollTop(), 80.0f);  // 6 x 30 - 100
    EXPECT_EQ(document->GetElementById("e5")->GetAbsoluteTop() + 30.0f, 200.0f);
    // What is under the pointer follows the scroll.
    EXPECT_TRUE(document->GetElementById("e4")->IsPseudoClassSet("hover"));
    rml.context->ProcessMouseWheel(-100.0f, 0);
    EXPECT_EQ(list->GetScrollTop(), 0.0f);
}

TEST_F(PointerTest, HorizontalWheelScrollsWhatOverflowsSideways)
{
    auto* wide = document->GetElementById("wide");
    auto* list = document->GetElementById("list");
    rml.context->ProcessMouseMove(50, 510, 0);
    rml.context->ProcessMouseWheel(Rml::Vector2f(1.0f, 0.0f), 0);
    EXPECT_FLOAT_EQ(wide->GetScrollLeft(), 3.0f * 14.4f);          // three lines of the 12px default text
    rml.context->ProcessMouseWheel(Rml::Vector2f(0.0f, 1.0f), 0);  // nothing to scroll down here
    EXPECT_EQ(wide->GetScrollTop(), 0.0f);
    rml.context->ProcessMouseWheel(Rml::Vector2f(10.0f, 0.0f), 0);
    EXPECT_EQ(wide->GetScrollLeft(), 200.0f);  // 300 - 100
    // Both at once over the list: only what can move does.
    rml.context->ProcessMouseMove(50, 150, 0);
    rml.context->ProcessMouseWheel(Rml::Vector2f(1.0f, 1.0f), 0);
    EXPECT_EQ(list->GetScrollLeft(), 0.0f);
    EXPECT_FLOAT_EQ(list->GetScrollTop(), 3.0f * 14.4f);
}

TEST_F(PointerTest, ScrollBarThumbsFollowThePointer)
{
    auto* list = document->GetElementById("list");
    // The list's vertical bar: the right 6px of its 200x100 box at (0, 100); content 180 high,
    // so the thumb is 100 * 100 / 180 long and travels the rest of the 100px track.
    const float thumb = 100.0f * 100.0f / 180.0f, travel = 100.0f - thumb;
    rml.context->ProcessMouseMove(197, 110, 0);  // on the thumb, 10px below its top
    rml.context->ProcessMouseButtonDown(0, 0);
    const struct
    {
        int y;
        float scroll;
    } moves[] = {{110 + 22, 22.0f / travel * 80.0f}, {400, 80.0f}, {0, 0.0f}, {110, 0.0f}};
    for (const auto& move : moves)
    {
        rml.context->ProcessMouseMove(197, move.y, 0);
        EXPECT_NEAR(list->GetScrollTop(), move.scroll, 0.01f) << "pointer at " << move.y;
    }
    rml.context->ProcessMouseButtonUp(0, 0);
    rml.context->ProcessMouseMove(197, 180, 0);  // released: the list stays
    EXPECT_EQ(list->GetScrollTop(), 0.0f);
    // Pressing the bar is no press on the entries below it: no focus, click or drag of an entry.
    EXPECT_TRUE(Only({"mousedown", "click", "dragstart"}).empty());

    // A press on the track beside the thumb centres the thumb on the pointer.
    list->SetScrollTop(80.0f);  // the thumb at the bottom of the track
    rml.context->ProcessMouseMove(197, 130, 0);
    rml.context->ProcessMouseButtonDown(0, 0);
    EXPECT_NEAR(list->GetScrollTop(), (130.0f - 100.0f - thumb / 2.0f) / travel * 80.0f, 0.01f);
    rml.context->ProcessMouseButtonUp(0, 0);

    // The horizontal bar along the bottom of #wide (a 100px track, content 300 wide).
    auto* wide = document->GetElementById("wide");
    rml.context->ProcessMouseMove(5, 547, 0);
    rml.context->ProcessMouseButtonDown(0, 0);
    rml.context->ProcessMouseMove(5 + 20, 547, 0);
    EXPECT_NEAR(wide->GetScrollLeft(), 20.0f / (100.0f - 100.0f / 3.0f) * 200.0f, 0.01f);
    rml.context->ProcessMouseButtonUp(0, 0);

    // The element of a held thumb going away ends the hold: the next press is an ordinary one.
    rml.context->ProcessMouseMove(197, 110, 0);
    rml.context->ProcessMouseButtonDown(0, 0);
    document->RemoveChild(list);
    rml.context->Update();
    rml.context->ProcessMouseMove(250, 10, 0);
    rml.context->ProcessMouseButtonUp(0, 0);
    ClickAt(250, 10);
    EXPECT_EQ(Only({"click"}), (std::vector<std::string>{"click:other"}));
}

TEST_F(PointerTest, DocumentUnloadedByItsOwnClickHandler)
{
    auto* closer = CountedListener::Create(
        [&](Rml::Event& event) { rml.context->UnloadDocument(event.GetCurrentElement()->GetOwnerDocument()); });
    document->GetElementById("button")->AddEventListener("click", closer);
    ClickAt(10, 10);
    EXPECT_EQ(rml.context->GetNumDocuments(), 0);
    rml.context->Update();
    // The pointer moves on over nothing; no element of the destroyed document is touched.
    rml.context->ProcessMouseMove(20, 20, 0);
    rml.context->ProcessMouseButtonDown(0, 0);
    rml.context->ProcessMouseButtonUp(0, 0);
    EXPECT_EQ(rml.context->GetHoverElement(), nullptr);
}

}  // namespace
