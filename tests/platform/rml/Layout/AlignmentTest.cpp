#include <gtest/gtest.h>

#include "Dom/ElementTreeAccess.h"
#include "FixedTextMetrics.h"
#include "RmlTestSupport.h"

using namespace rmltest;

namespace
{

class AlignmentTest : public testing::Test
{
protected:
    Rml::ElementDocument* Load(const std::string& style, const std::string& body)
    {
        return rml.Load("<rml><head><style>body { margin: 0; font-size: 20px; line-height: 1; } " + style +
                        "</style></head><body>" + body + "</body></rml>");
    }

    float Top(const char* id) { return document->GetElementById(id)->GetAbsoluteTop(); }

    // The words laid out in the element's first text node, its line pieces joined.
    static std::string ShownText(Rml::Element* element)
    {
        auto* text = dynamic_cast<Rml::ElementText*>(element->GetFirstChild());
        std::string shown;
        for (const Rml::TextFragment& fragment : Rml::ElementTreeAccess::Fragments(*text))
            shown += fragment.text;
        return shown;
    }

    FixedTextMetrics metrics;  // 20px text: ascent 16, descent 4, lines 20 high
    RmlFixture rml;
    Rml::ElementDocument* document = nullptr;
};

// One line of text "Ab" and one inline-block beside it: where each stands and how high the
// line grows.
TEST_F(AlignmentTest, VerticalAlignPlacesInlineBlocksInTheirLine)
{
    struct Row
    {
        const char* name;
        std::string box;  // the inline-block's style and content
        float box_top, text_top, row_height;
    };
    const Row rows[] = {
        // No line inside: the bottom edge sits on the baseline, which moves down to 40.
        {"empty on baseline", "style='height: 40px'>", 0, 24, 44},
        // Its own line's baseline (8 down in 10px text) meets the row's (16 down).
        {"text on baseline", "style='font-size: 10px'>xy", 8, 0, 20},
        // A control's text baseline: 4px padding, then a 20px line with its baseline at 16.
        {"input on baseline", "style='padding: 4px'>", 0, 4, 28},
        // Its middle 10 above the baseline less half the x-height (5): top at 16 - 15.
        {"middle", "style='height: 20px; vertical-align: middle'>", 1, 0, 21},
        {"top", "style='height: 40px; vertical-align: top'>", 0, 0, 40},
        // Aligned at the line's bottom, the taller box pushes the text down.
        {"bottom", "style='height: 40px; vertical-align: bottom'>", 0, 20, 40},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const bool input = std::string(row.name).rfind("input", 0) == 0;
        const std::string box = input ? "<input type='text' class='b' " + row.box + "</input>"
                                      : "<div class='b' " + row.box + "</div>";
        document = Load(".b { display: inline-block; width: 30px; } input { width: 60px; }",
                        "<div id='row'>Ab" + box + "</div>");
        Rml::Element* line = document->GetElementById("row");
        Rml::Element* inline_block = line->GetChild(1);
        EXPECT_FLOAT_EQ(inline_block->GetAbsoluteTop(), row.box_top);
        EXPECT_FLOAT_EQ(line->GetFirstChild()->GetAbsoluteTop(), row.text_top);
        EXPECT_FLOAT_EQ(line->GetOffsetHeight(), row.row_height);
        rml.context->UnloadDocument(document);
    }
}

// Two lines of one item each in a 100px-high wrapping row: where align-content puts them.
TEST_F(AlignmentTest, AlignContentSharesTheCrossSpaceAmongWrappedLines)
{
    struct Case
    {
        const char* align;
        float first_top, second_top, height;
    };
    const Case cases[] = {
        {"stretch", 0, 50, 50},  // items of auto height grow with their lines
        {"flex-start", 0, 10, 10},
        {"flex-end", 80, 90, 10},
        {"center", 40, 50, 10},
        {"space-between", 0, 90, 10},
        {"space-around", 20, 70, 10},
        {"space-evenly", 80.0f / 3.0f, 160.0f / 3.0f + 10.0f, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.align);
        document = Load(std::string("#grid { display: flex; flex-wrap: wrap; width: 100px; height: 100px; "
                                    "align-content: ") +
                            c.align + "; } #grid div { width: 60px; min-height: 10px; }",
                        "<div id='grid'><div id='one'/><div id='two'/></div>");
        EXPECT_FLOAT_EQ(Top("one"), c.first_top);
        EXPECT_FLOAT_EQ(Top("two"), c.second_top);
        EXPECT_FLOAT_EQ(document->GetElementById("two")->GetOffsetHeight(), c.height);
        rml.context->UnloadDocument(document);
    }
}

TEST_F(AlignmentTest, EllipsisEndsALineTooLongForItsBox)
{
    // 100px wide, 10px per character: nine characters and the ellipsis fit.
    struct Case
    {
        const char* style;
        const char* text;
        const char* shown;
    };
    const Case cases[] = {
        {"", "Studio", "Studio"},
        {"", "Studio Camera One", "Studio Ca\u2026"},
        {"", "Abcdefghijklmnop", "Abcdefghi\u2026"},
        {"", "\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc\u00df\u00c4\u00d6\u00dc\u00e4", "\u00c4\u00d6\u00dc\u00e4\u00f6\u00fc"
                                                                                   "\u00df\u00c4\u00d6\u2026"},
        {"", "Studio12 Cam", "Studio12 \u2026"},  // no letter of the word fits beside it
        {"overflow: visible;", "Studio Camera One", "Studio Camera One"},  // nothing clipped: no ellipsis
        {"text-overflow: clip;", "Studio Camera One", "Studio Camera One"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        document = Load(std::string("#name { width: 100px; white-space: nowrap; overflow: hidden; "
                                    "text-overflow: ellipsis; ") +
                            c.style + " }",
                        std::string("<div id='name'>") + c.text + "</div>");
        Rml::Element* name = document->GetElementById("name");
        document->GetBox();
        EXPECT_EQ(ShownText(name), c.shown);
        EXPECT_FLOAT_EQ(name->GetOffsetHeight(), 20.0f);
        rml.context->UnloadDocument(document);
    }
}

// The rows that show names beside controls, as the program's lists, cards and boxes build them,
// with one word far wider than the row: the word ends in an ellipsis inside its box on the row's
// first line, and the control beside it keeps its size.
TEST_F(AlignmentTest, UnbrokenNameEndsInAnEllipsisBesideControlsThatKeepTheirSize)
{
    const std::string word = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";  // 360px
    const char* cut = "overflow: hidden; text-overflow: ellipsis; white-space: nowrap;";
    struct Case
    {
        const char* what;
        std::string style;
        std::string body;
        const char* shown;  // the text shown in #name's last child, a text node
        float control_left;
        float control_width;
    };
    const Case cases[] = {
        // 200 - 2 x 32 = 136px for the title: twelve letters and the ellipsis.
        {"card title before icons",
         std::string("#row { display: flex; width: 200px; } #name { flex: 1; min-width: 0; ") + cut +
             " } .icon { flex-shrink: 0; width: 32px; height: 32px; }",
         "<div id='row'><span id='name'>" + word + "</span><div id='control' class='icon'/><div class='icon'/></div>",
         "ABCDEFGHIJKL\u2026", 136, 32},
        // The radio stands first in the line; the name after its 28px, sixteen letters.
        {"list entry after its radio",
         std::string("#name { display: block; width: 200px; ") + cut +
             " } #control { display: inline-block; width: 20px; height: 20px; margin-right: 8px; "
             "vertical-align: middle; }",
         "<div id='name'><div id='control'/>" + word + "</div>", "ABCDEFGHIJKLMNOP\u2026", 0, 20},
        // Words after the cut are dropped, and the text's box ends at the ellipsis.
        {"list entry of several words",
         std::string("#name { display: block; width: 200px; ") + cut +
             " } #control { display: inline-block; width: 20px; height: 20px; margin-right: 8px; }",
         "<div id='name'><div id='control'/>HOST (" + word + ") 5</div>", "HOST (ABCDEFGHIJ\u2026", 0, 20},
        // The name block is 176px beside the 24px icon; after its 8px ghost, fifteen letters.
        {"session row before its icon",
         std::string("#row { display: flex; width: 200px; } #block { flex-grow: 1; flex-shrink: 1; min-width: 0; ") +
             cut + " } ghost { display: inline-block; width: 8px; } #control { flex-shrink: 0; width: 24px; "
                   "height: 24px; }",
         "<div id='row'><div id='block'><ghost/><span id='name'>" + word + "</span></div><div id='control'/></div>",
         "ABCDEFGHIJKLMNO\u2026", 176, 24},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        document = Load(c.style, c.body);
        Rml::Element* name = document->GetElementById("name");
        Rml::Element* control = document->GetElementById("control");
        document->GetBox();
        Rml::Element* text = name->GetLastChild();  // the text follows the radio
        std::string shown;
        for (const Rml::TextFragment& fragment : Rml::ElementTreeAccess::Fragments(*dynamic_cast<Rml::ElementText*>(text)))
            shown += fragment.text;
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(text->GetAbsoluteLeft() + text->GetOffsetWidth(), 200.0f);
        EXPECT_LT(text->GetAbsoluteTop(), 20.0f) << "on the first line";
        EXPECT_FLOAT_EQ(control->GetAbsoluteLeft(), c.control_left);
        EXPECT_FLOAT_EQ(control->GetOffsetWidth(), c.control_width);
        EXPECT_FLOAT_EQ(control->GetOffsetHeight(), c.control_width);
        rml.context->UnloadDocument(document);
    }
}

// A message that wraps at spaces: the long word gets a line of its own and ends in an ellipsis;
// the words around it stay on their lines.
TEST_F(AlignmentTest, WrappedTextCutsOnlyTheWordTooLongForItsLine)
{
    document = Load("#name { width: 200px; overflow: hidden; text-overflow: ellipsis; }",
                    "<div id='name'>Loading of session ABCDEFGHIJKLMNOPQRSTUVWXYZ failed.</div>");
    Rml::Element* name = document->GetElementById("name");
    document->GetBox();
    EXPECT_EQ(ShownText(name), "Loading of sessionABCDEFGHIJKLMNOPQRS\u2026failed.");
    EXPECT_FLOAT_EQ(name->GetOffsetHeight(), 60.0f);
    EXPECT_LE(name->GetFirstChild()->GetOffsetWidth(), 200.0f);
}

}  // namespace
