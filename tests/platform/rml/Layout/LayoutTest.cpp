/*
 * Checks the boxes laid out for small RML pages: absolute placement and centring, flex rows, grids
 * and wrapping, scroll ranges, wrapped text, resizing and hit testing. Doc wraps each test's style
 * and body into a page whose body has no margin and the id 'body', so absolute coordinates start
 * at 0 and hit tests can name the body. The context's default size is 1920 x 1080, as the
 * percentages below show. Tests compare Rects read from the laid-out elements.
 */
#include <gtest/gtest.h>

#include "FixedTextMetrics.h"
#include "Layout/HitTest.h"
#include "RmlTestSupport.h"

using namespace rmltest;

namespace
{

std::string Doc(const std::string& style, const std::string& body)
{
    return "<rml><head><style>body { margin: 0; } " + style + "</style></head><body id='body'>" + body +
           "</body></rml>";
}

// Defaulted == compares all four floats exactly, so expected values must come out exact; the grid
// test uses EXPECT_NEAR instead.
struct Rect
{
    float left, top, width, height;
    bool operator==(const Rect&) const = default;
};

// Lets gtest print a Rect when an EXPECT_EQ on it fails.
std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << "(" << r.left << ", " << r.top << ", " << r.width << " x " << r.height << ")";
}

Rect RectOf(Rml::Element* element)
{
    return {element->GetAbsoluteLeft(), element->GetAbsoluteTop(), element->GetOffsetWidth(),
            element->GetOffsetHeight()};
}

class LayoutTest : public testing::Test
{
protected:
    Rml::ElementDocument* Load(const std::string& style, const std::string& body) { return rml.Load(Doc(style, body)); }

    // Declared before rml, so it is constructed before the fixture's context and destroyed after
    // it.
    FixedTextMetrics metrics;
    RmlFixture rml;
};

TEST_F(LayoutTest, DialogIsCentredByOffsetsAndByAutoMargins)
{
    auto* document = Load("#dialog { position: absolute; left: 50%; top: 50%; width: 600px; height: 400px; "
                          "margin-left: -300px; margin-top: -200px; padding: 10px; border: 2px #fff; "
                          "box-sizing: border-box; }"
                          "#flow { width: 400px; height: 20px; margin: 0 auto; }",
                          "<div id='flow'/><div id='dialog'><p id='title' style='height: 30px'/></div>");
    // 50% of 1920 less the 300px margin gives 660, and 50% of 1080 less 200 gives 340; border-box
    // keeps 600 x 400 as the outer size. Client width drops the two 2px borders: 600 - 4 = 596.
    // The title starts inside border and padding at 660 + 12. Auto margins centre #flow at (1920 -
    // 400) / 2 = 760.
    EXPECT_EQ(RectOf(document->GetElementById("dialog")), (Rect{660, 340, 600, 400}));
    EXPECT_EQ(document->GetElementById("dialog")->GetClientWidth(), 596.0f);
    EXPECT_EQ(RectOf(document->GetElementById("title")), (Rect{672, 352, 576, 30}));
    EXPECT_EQ(RectOf(document->GetElementById("flow")), (Rect{760, 0, 400, 20}));
}

TEST_F(LayoutTest, CellsPlacedByPropertiesAsTheViewsDo)
{
    auto* document = Load(".cell { position: absolute; } .label { position: absolute; right: 4px; bottom: 4px; "
                          "width: 50px; height: 10px; }",
                          "<div class='cell' id='c0'><div class='label' id='l0'/></div><div class='cell' id='c1'/>");
    auto* c0 = document->GetElementById("c0");
    for (auto [name, value] : {std::pair{"left", "100px"}, {"top", "50px"}, {"width", "640px"}, {"height", "360px"}})
        c0->SetProperty(name, value);
    // The label is placed from c0's right and bottom edges: 100 + 640 - 4 - 50 = 686 and 50 + 360
    // - 4 - 10 = 396.
    EXPECT_EQ(RectOf(c0), (Rect{100, 50, 640, 360}));
    EXPECT_EQ(RectOf(document->GetElementById("l0")), (Rect{686, 396, 50, 10}));

    c0->SetProperty("left", "200px");  // moved: the label follows
    // Read straight after SetProperty with no Update in between.
    EXPECT_EQ(RectOf(document->GetElementById("l0")), (Rect{786, 396, 50, 10}));
}

TEST_F(LayoutTest, CardGridFillsTwoRowsOfThreeAtEitherResolution)
{
    for (Rml::Vector2i size : {Rml::Vector2i{1920, 1080}, Rml::Vector2i{1280, 720}})
    {
        SCOPED_TRACE(size.x);
        rml.context->SetDimensions(size);
        std::string cards;
        for (int i = 0; i < 6; ++i)
            cards += "<div class='card' id='card" + std::to_string(i) + "'/>";
        auto* document = Load("#grid { display: flex; flex-wrap: wrap; gap: 10px; height: 100%; padding: 10px; "
                              "box-sizing: border-box; }"
                              ".card { flex: 1 1 30%; height: 40%; }",
                              "<div id='grid'>" + cards + "</div>");
        // Two 10px paddings and two 10px gaps leave a third of the rest per card, 626.67 at 1920.
        // With a 30% basis, four cards and their gaps would overfill a line, so three share each
        // line.
        const float w = (size.x - 20 - 20) / 3.0f;
        // 40% of the content height: 1060 x 0.4 = 424 at 1080.
        const float h = (size.y - 20) * 0.4f;
        // The two lines stretch to share the grid's height (align-content: stretch).
        const float line = (size.y - 20 - 10) / 2.0f;
        for (int i = 0; i < 6; ++i)
        {
            // At 1080 each line is (1080 - 30) / 2 = 525 high, so the second row starts at 10 +
            // 525 + 10 = 545 while the cards keep their 424.
            Rect expected{10 + (i % 3) * (w + 10), 10 + (i / 3) * (line + 10), w, h};
            Rect actual = RectOf(document->GetElementById("card" + std::to_string(i)));
            EXPECT_NEAR(actual.left, expected.left, 0.01) << i;
            EXPECT_NEAR(actual.top, expected.top, 0.01) << i;
            EXPECT_NEAR(actual.width, expected.width, 0.01) << i;
            EXPECT_NEAR(actual.height, expected.height, 0.01) << i;
        }
        rml.context->UnloadDocument(document);
    }
}

TEST_F(LayoutTest, ScrollingListHasItsScrollRange)
{
    std::string entries;
    for (int i = 0; i < 10; ++i)
        entries += "<div class='entry' id='e" + std::to_string(i) + "'/>";
    auto* document = Load("#list { height: 100px; width: 200px; overflow: auto; padding: 5px; } "
                          ".entry { height: 30px; }",
                          "<div id='list'>" + entries + "</div>");
    auto* list = document->GetElementById("list");
    // Client height includes the padding: 100 + 2 x 5 = 110. Scroll height is ten 30px entries
    // plus the padding, 310, so the offset can reach 310 - 110 = 200.
    EXPECT_EQ(list->GetClientHeight(), 110.0f);
    EXPECT_EQ(list->GetScrollHeight(), 310.0f);
    // Too large an offset clamps to 200, which leaves e9 at 5 + 9 x 30 - 200 = 75. A negative
    // offset clamps to 0.
    list->SetScrollTop(1000.0f);
    EXPECT_EQ(list->GetScrollTop(), 200.0f);
    EXPECT_EQ(document->GetElementById("e9")->GetAbsoluteTop(), 5.0f + 270.0f - 200.0f);
    list->SetScrollTop(-5.0f);
    EXPECT_EQ(list->GetScrollTop(), 0.0f);

    // Fewer entries: the offset is clamped to the new range.
    list->SetScrollTop(200.0f);
    for (int i = 0; i < 5; ++i)
        list->RemoveChild(list->GetLastChild());
    // Five entries give 5 x 30 + 10 = 160, so the greatest offset becomes 160 - 110 = 50 and the
    // earlier 200 is pulled down to it.
    EXPECT_EQ(list->GetScrollHeight(), 160.0f);
    EXPECT_EQ(list->GetScrollTop(), 50.0f);
}

// A dialog of its content's height that stands on the lower margin grows upwards until its
// percentage cap, and beyond it keeps its place and scrolls what it holds.
TEST_F(LayoutTest, BottomAnchoredBoxGrowsUpToItsCapAndThenScrolls)
{
    // content is the inner div's height, dialog the expected border box and range the greatest
    // scroll offset. With 200 of content the dialog is 240 high, its top at 760 - 240 = 520. 680
    // fills the 720 cap exactly. 1000 needs 1040, giving a range of 1040 - 720 = 320.
    struct Case
    {
        float content;
        Rect dialog;
        float range;
    };
    // 1000 x 800 page: the cap is 720, the lower edge stays at 760; 20px padding around content.
    for (const Case& c : {Case{200, {100, 520, 400, 240}, 0}, Case{680, {100, 40, 400, 720}, 0},
                          Case{1000, {100, 40, 400, 720}, 320}})
    {
        SCOPED_TRACE(c.content);
        // Set in each case because the context otherwise keeps 1920 x 1080.
        rml.context->SetDimensions({1000, 800});
        auto* document = Load("#cover { position: absolute; left: 0; top: 0; width: 100%; height: 100%; } "
                              "#dialog { position: absolute; left: 100px; bottom: 5%; width: 400px; "
                              "max-height: 90%; overflow-y: auto; padding: 20px; box-sizing: border-box; }",
                              "<div id='cover'><div id='dialog'><div id='content' style='height: " +
                                  std::to_string(static_cast<int>(c.content)) + "px'/></div></div>");
        auto* dialog = document->GetElementById("dialog");
        EXPECT_EQ(RectOf(dialog), c.dialog);
        EXPECT_EQ(dialog->GetScrollHeight() - dialog->GetClientHeight(), c.range);
        // An offset past the end clamps to the range, so the check below holds for the cases that
        // do not scroll too.
        dialog->SetScrollTop(10000.0f);
        // Scrolled to its end, the content's lower edge stands at the padding's inner edge.
        auto* content = document->GetElementById("content");
        EXPECT_EQ(content->GetAbsoluteTop() + content->GetOffsetHeight(), c.dialog.top + c.dialog.height - 20.0f);
        rml.context->UnloadDocument(document);
    }
}

TEST_F(LayoutTest, NestedFlexRowsGrowShrinkAndWrap)
{
    auto* document =
        Load(".row { display: flex; width: 1000px; height: 100px; } "
             "#fixed { width: 100px; } #one { flex-grow: 1; } #two { flex-grow: 2; } "
             "#inner { display: flex; flex-direction: column; justify-content: center; } "
             "#inner div { height: 20px; } "
             ".wrap { display: flex; flex-wrap: wrap; width: 250px; } .wrap div { width: 100px; height: 10px; } "
             ".shrink { display: flex; width: 300px; } .shrink div { width: 200px; height: 5px; } "
             "#s2 { flex-shrink: 3; } ",
             "<div class='row'><div id='fixed'/><div id='one'/><div id='two'><div id='inner'>"
             "<div id='i1'/><div id='i2'/></div></div></div>"
             "<div class='wrap'><div id='w1'/><div id='w2'/><div id='w3'/></div>"
             "<div class='shrink'><div id='s1'/><div id='s2'/></div>");
    // The 900px left beside #fixed is split 1:2 by flex-grow, giving 300 and 600.
    EXPECT_EQ(RectOf(document->GetElementById("fixed")), (Rect{0, 0, 100, 100}));
    EXPECT_EQ(RectOf(document->GetElementById("one")), (Rect{100, 0, 300, 100}));
    EXPECT_EQ(RectOf(document->GetElementById("two")), (Rect{400, 0, 600, 100}));
    // The nested column is a block child of a stretched flex item: it takes the item's width.
    EXPECT_EQ(RectOf(document->GetElementById("inner")), (Rect{400, 0, 600, 40}));
    EXPECT_EQ(RectOf(document->GetElementById("i2")), (Rect{400, 20, 600, 20}));

    // Two 100px items fit in 250, so #w3 wraps to a second line at 100 + 10.
    EXPECT_EQ(RectOf(document->GetElementById("w2")), (Rect{100, 100, 100, 10}));
    EXPECT_EQ(RectOf(document->GetElementById("w3")), (Rect{0, 110, 100, 10}));

    // 100px too wide: shrink weighted 1:3 by flex-shrink.
    EXPECT_EQ(RectOf(document->GetElementById("s1")), (Rect{0, 120, 175, 5}));
    // Shrinking is weighted by flex-shrink times the 200px basis, 200 against 600, so #s1 gives up
    // 25 and #s2 gives up 75. Both sit at 120, below the 100px row and the two 10px wrapped lines.
    EXPECT_EQ(RectOf(document->GetElementById("s2")), (Rect{175, 120, 125, 5}));
}

TEST_F(LayoutTest, TextWrapsAtSpacesAndAligns)
{
    // 20px font: every character 10px wide, lines 24px high.
    auto* document = Load("#box { width: 100px; font-size: 20px; line-height: 1.2; text-align: center; } "
                          "#nowrap { white-space: nowrap; width: 50px; font-size: 20px; } "
                          "#shrink { display: inline-block; font-size: 10px; }",
                          "<div id='box'>aaaa bbbb cc</div><div id='nowrap'>aaaa bbbb</div>"
                          "<div><span id='shrink'>abc de</span></div>");
    auto* box = document->GetElementById("box");
    // The first line holds the two words that fit in 100px and 'cc' wraps, so two 24px lines make
    // 48.
    EXPECT_EQ(box->GetOffsetHeight(), 48.0f);
    auto* text = dynamic_cast<Rml::ElementText*>(box->GetFirstChild());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(RectOf(text), (Rect{5, 0, 90, 48}));  // "aaaa bbbb" is 90px, centred in 100
    // Kept to one 24px line by nowrap, this block ends the two blocks above at 48 + 24 = 72; the
    // inline-block below then stands 1.8 lower, at 73.8.
    EXPECT_EQ(RectOf(document->GetElementById("nowrap")).height, 24.0f);
    // On the baseline: its text's baseline (1 + 8) meets the line's (1.2 + 9.6).
    EXPECT_EQ(RectOf(document->GetElementById("shrink")), (Rect{0, 73.8f, 30, 12}));
}

TEST_F(LayoutTest, HiddenDocumentHasLayoutStraightAfterShowAndResizeFollowsTheWindow)
{
    auto* document = Load("#panel { width: 50%; height: 25%; } .gone { display: none; }",
                          "<div id='panel'/><div id='x' class='gone'>text</div>");
    int resizes = 0;
    auto* listener = CountedListener::Create([&](Rml::Event&) { ++resizes; });
    document->AddEventListener("resize", listener);
    document->Show();
    // Read directly after Show with no Update: 50% of 1920 is 960, and the display: none element
    // gets no box.
    EXPECT_EQ(document->GetElementById("panel")->GetClientWidth(), 960.0f);
    EXPECT_EQ(document->GetElementById("x")->GetClientWidth(), 0.0f);
    EXPECT_FALSE(document->GetElementById("x")->IsVisible());
    rml.context->Update();
    // The count after the first Update is the base, so the checks below hold whether or not that
    // Update sent a resize.
    const int after_first_layout = resizes;
    rml.context->Update();
    EXPECT_EQ(resizes, after_first_layout);  // nothing changed, no event

    // A new window size sends exactly one resize on the next Update; 25% of 720 gives 180.
    rml.context->SetDimensions({1280, 720});
    rml.context->Update();
    EXPECT_EQ(resizes, after_first_layout + 1);
    EXPECT_EQ(document->GetElementById("panel")->GetClientHeight(), 180.0f);
}

TEST_F(LayoutTest, ChangeInsideAFixedBoxMatchesAFreshLayout)
{
    const std::string style = "#cell { position: absolute; left: 10px; top: 10px; width: 300px; height: 200px; } "
                              ".big { height: 50px; } .small { height: 5px; }";
    const std::string body = "<div id='cell'><div id='a' class='small'/><div id='b' class='small'/></div>"
                             "<div id='after' style='height: 7px'/>";
    auto* document = Load(style, body);
    // GetBox is called before the class change, so the rects below come from a page already laid
    // out. The fresh document, loaded into the same context, gives the reference.
    document->GetBox();
    document->GetElementById("a")->SetClassNames("big");
    Rect changed = RectOf(document->GetElementById("b"));
    Rect after = RectOf(document->GetElementById("after"));

    auto* fresh = Load(style, "<div id='cell'><div id='a' class='big'/><div id='b' class='small'/></div>"
                              "<div id='after' style='height: 7px'/>");
    EXPECT_EQ(changed, RectOf(fresh->GetElementById("b")));
    EXPECT_EQ(after, RectOf(fresh->GetElementById("after")));
    // With #a now 50px high, #b stands at 10 + 50 inside the absolute cell.
    EXPECT_EQ(changed, (Rect{10, 60, 300, 5}));
}

TEST_F(LayoutTest, HidingAnEntryOfAScrollingListMovesTheRestUp)
{
    auto* document = Load(".list { height: 50px; overflow: auto; } .entry { height: 20px; } .hidden { display: none; }",
                          "<div class='list'><div class='entry' id='a'/><div class='entry' id='b'/>"
                          "<div class='entry' id='c'/></div>");
    auto* list = document->GetFirstChild();
    EXPECT_EQ(document->GetElementById("c")->GetAbsoluteTop(), 40.0f);
    document->GetElementById("a")->SetClass("hidden", true);
    // After Update the hidden entry takes no space. The two entries left make 40px, less than the
    // 50px list, so its scroll height stays 50.
    rml.context->Update();
    EXPECT_EQ(document->GetElementById("c")->GetAbsoluteTop(), 20.0f);
    EXPECT_EQ(list->GetScrollHeight(), 50.0f);
    document->GetElementById("a")->SetClass("hidden", false);
    // Read without an Update this time: showing #a again brings back 40, and three entries give a
    // scroll height of 60.
    EXPECT_EQ(document->GetElementById("c")->GetAbsoluteTop(), 40.0f);
    EXPECT_EQ(list->GetScrollHeight(), 60.0f);
}

TEST_F(LayoutTest, HitTestingFollowsTransformsOverflowAndOrder)
{
    auto* document =
        Load("#big { position: absolute; left: 100px; top: 100px; width: 200px; height: 100px; "
             "transform: scale(2); transform-origin: 0 0; } "
             "#thin { position: absolute; left: 100px; top: 400px; width: 200px; height: 100px; "
             "transform: scaleX(0.5); } "
             "#clip { position: absolute; left: 0; top: 600px; width: 50px; height: 50px; overflow: hidden; } "
             "#out { position: absolute; left: 60px; top: 0; width: 50px; height: 50px; } "
             "#under { position: absolute; left: 0; top: 800px; width: 50px; height: 50px; z-index: 2; } "
             "#over { position: absolute; left: 0; top: 800px; width: 50px; height: 50px; z-index: 1; } ",
             "<div id='big'/><div id='thin'/><div id='clip'><div id='out'/></div>"
             "<div id='under'/><div id='over'/>");
    document->Show();
    // A null result, as after Hide, is mapped to "none".
    auto hit = [&](float x, float y) {
        Rml::Element* element = Rml::ElementAtPoint(*rml.context, {x, y});
        return element ? element->GetId() : std::string("none");
    };
    // scale(2) from the top-left corner stretches #big over x 100..500 and y 100..300, so (490,
    // 290) hits it and (510, 150) falls to the body.
    EXPECT_EQ(hit(490, 290), "big");  // only inside once scaled
    EXPECT_EQ(hit(510, 150), "body");
    EXPECT_EQ(hit(140, 450), "body");  // scaled to 150..250 about its centre
    EXPECT_EQ(hit(240, 450), "thin");
    // #out lies at x 60..110, past #clip's 50px width, so overflow: hidden keeps it from being
    // hit.
    EXPECT_EQ(hit(70, 610), "body");   // clipped away
    // #under comes first in the markup, but its z-index 2 puts it above #over.
    EXPECT_EQ(hit(25, 825), "under");  // the higher z-index wins
    document->Hide();
    EXPECT_EQ(hit(240, 450), "none");
}

}  // namespace
