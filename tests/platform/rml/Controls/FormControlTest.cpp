#include <gtest/gtest.h>

#include "Controls/SelectList.h"
#include "FixedTextMetrics.h"
#include "RmlTestSupport.h"

using namespace rmltest;

namespace
{

class FormControlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        document = rml.Load(R"(<rml><head><style>
            body { margin: 0; font-size: 20px; line-height: 1; }
            #name { position: absolute; left: 0; top: 0; width: 200px; }
            #device { position: absolute; left: 0; top: 100px; width: 200px; }
            option { height: 20px; }
            #below { position: absolute; left: 0; top: 130px; width: 200px; height: 100px; }
            </style></head><body id="doc">
            <input type="text" id="name" value="ab"/>
            <select id="device"/>
            <div id="below"/>
            </body></rml>)");
        document->Show();
        input = dynamic_cast<Rml::ElementFormControlInput*>(document->GetElementById("name"));
        select = dynamic_cast<Rml::ElementFormControlSelect*>(document->GetElementById("device"));
        changes = CountedListener::Create([this](Rml::Event& e) {
            values.push_back(e.GetTargetElement()->GetId() + "=" + e.GetParameter<Rml::String>("value", "?"));
        });
        document->AddEventListener("change", changes);
        rml.context->Update();
    }

    void Key(Rml::Input::KeyIdentifier key, int modifiers = 0)
    {
        rml.context->ProcessKeyDown(key, modifiers);
        rml.context->ProcessKeyUp(key, modifiers);
    }

    void ClickAt(int x, int y)
    {
        rml.context->ProcessMouseMove(x, y, 0);
        rml.context->ProcessMouseButtonDown(0, 0);
        rml.context->ProcessMouseButtonUp(0, 0);
    }

    FixedTextMetrics metrics;
    RmlFixture rml;
    Rml::ElementDocument* document = nullptr;
    Rml::ElementFormControlInput* input = nullptr;
    Rml::ElementFormControlSelect* select = nullptr;
    CountedListener* changes = nullptr;
    std::vector<std::string> values;
};

TEST_F(FormControlTest, TypingEditsTheValueAttributeAndSendsChange)
{
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetOffsetHeight(), 20.0f);
    ClickAt(10, 10);
    EXPECT_EQ(rml.context->GetFocusElement(), input);
    Key(Rml::Input::KI_END);
    rml.context->ProcessTextInput("c\xC3\xA9");  // "cé"
    EXPECT_EQ(input->GetAttribute<Rml::String>("value", ""), "abc\xC3\xA9");
    Key(Rml::Input::KI_BACK);  // removes the whole two-byte character
    Key(Rml::Input::KI_LEFT);
    Key(Rml::Input::KI_LEFT);
    rml.context->ProcessTextInput("X");
    Key(Rml::Input::KI_DELETE);
    EXPECT_EQ(input->GetValue(), "aXc");
    rml.context->ProcessTextInput("\n");  // Return's line feed is not text
    EXPECT_EQ(values, (std::vector<std::string>{"name=abc\xC3\xA9", "name=abc", "name=aXbc", "name=aXc"}));

    // Select all, copy, paste twice at the end.
    Key(Rml::Input::KI_A, Rml::Input::KM_CTRL);
    Key(Rml::Input::KI_C, Rml::Input::KM_CTRL);
    Key(Rml::Input::KI_END);
    Key(Rml::Input::KI_V, Rml::Input::KM_CTRL);
    EXPECT_EQ(input->GetValue(), "aXcaXc");
    Key(Rml::Input::KI_HOME);
    Key(Rml::Input::KI_RIGHT, Rml::Input::KM_SHIFT);
    Key(Rml::Input::KI_X, Rml::Input::KM_CTRL);
    EXPECT_EQ(input->GetValue(), "XcaXc");

    // Disabled: keys and text change nothing.
    input->SetDisabled(true);
    values.clear();
    rml.context->ProcessTextInput("zz");
    Key(Rml::Input::KI_BACK);
    EXPECT_EQ(input->GetValue(), "XcaXc");
    EXPECT_TRUE(values.empty());
}

TEST_F(FormControlTest, MaxlengthBoundsTypingAndPastingAtCharacterBoundaries)
{
    // Five characters at most; "é" and "€" are two and three bytes of one character each.
    struct Case
    {
        const char* what;
        const char* value;
        std::function<void()> edit;
        const char* expected;
    };
    const Case cases[] = {
        {"typing stops at the limit", "ab", [&] { rml.context->ProcessTextInput("cdefg"); }, "abcde"},
        {"a paste is cut before the character that does not fit", "ab",
         [&] {
             rml.system.SetClipboardText("\xC3\xA9\xE2\x82\xAC\xC3\xA9\xE2\x82\xAC");
             Key(Rml::Input::KI_V, Rml::Input::KM_CTRL);
         },
         "ab\xC3\xA9\xE2\x82\xAC\xC3\xA9"},
        {"a full value takes nothing more", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC",
         [&] { rml.context->ProcessTextInput("x"); }, "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"},
        {"a replaced selection frees its characters", "abcde",
         [&] {
             Key(Rml::Input::KI_LEFT, Rml::Input::KM_SHIFT);
             Key(Rml::Input::KI_LEFT, Rml::Input::KM_SHIFT);
             rml.context->ProcessTextInput("XYZ");
         },
         "abcXY"},
        {"a megabyte paste keeps what fits", "ab",
         [&] {
             std::string huge;
             for (int i = 0; i < 1 << 19; ++i)
                 huge += "\xC3\xA9";
             rml.system.SetClipboardText(huge);
             Key(Rml::Input::KI_V, Rml::Input::KM_CTRL);
         },
         "ab\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"control characters of a paste take no room", "ab",
         [&] {
             rml.system.SetClipboardText("c\nd\t\x1b\x7F" "e\r\nfg");
             Key(Rml::Input::KI_V, Rml::Input::KM_CTRL);
         },
         "abcde"},
        {"a longer value set from outside stays and only shrinks", "abcdefgh",
         [&] {
             rml.context->ProcessTextInput("x");
             Key(Rml::Input::KI_BACK);
         },
         "abcdefg"},
    };
    input->SetAttribute("maxlength", 5);
    ClickAt(10, 10);
    for (const Case& c : cases)
    {
        input->SetValue(c.value);
        Key(Rml::Input::KI_END);
        c.edit();
        EXPECT_EQ(input->GetValue(), c.expected) << c.what;
        EXPECT_EQ(input->GetCaretIndex(), static_cast<int>(std::string(c.expected).size())) << c.what;
    }
    // Without the attribute nothing is cut.
    input->RemoveAttribute("maxlength");
    input->SetValue("abcde");
    Key(Rml::Input::KI_END);
    rml.context->ProcessTextInput("fgh");
    EXPECT_EQ(input->GetValue(), "abcdefgh");
}

// A value set from outside is a new text: whatever caret or selection the user left in the text
// before, typing next appends to the new one.
TEST_F(FormControlTest, ValueSetFromOutsidePutsTheCaretAtItsEndWithNothingSelected)
{
    struct Case
    {
        const char* what;
        const char* before;
        int selection_start, selection_end;
        const char* value;
    };
    const Case cases[] = {
        {"caret inside a longer value", "multiviewer 1", 8, 8, "Sixteen Wall"},
        {"a selection", "multiviewer 3", 9, 13, "Sixteen Wall"},
        {"a selection, the same value set again", "multiviewer 3", 9, 13, "multiviewer 3"},
        {"caret at the start", "ab", 0, 0, "\xE6\x9D\xB1\xE4\xBA\xAC"},  // two three-byte characters
        {"the value emptied", "ab", 0, 2, ""},
    };
    ClickAt(10, 10);
    for (const Case& c : cases)
    {
        input->SetAttribute("value", Rml::String(c.before));
        input->SetSelectionRange(c.selection_start, c.selection_end);
        input->SetAttribute("value", Rml::String(c.value));
        int start = -1, end = -1;
        input->GetSelection(&start, &end, nullptr);
        const int size = static_cast<int>(std::string(c.value).size());
        EXPECT_EQ(input->GetCaretIndex(), size) << c.what;
        EXPECT_EQ(start, size) << c.what;
        EXPECT_EQ(end, size) << c.what;
        rml.context->ProcessTextInput("Z");
        EXPECT_EQ(input->GetValue(), std::string(c.value) + "Z") << c.what;
    }
}

TEST_F(FormControlTest, LongValueScrollsToKeepTheCaretInView)
{
    // 30 characters of 10px in a 200px box: 101px more than it shows with the caret at the end.
    input->SetValue("/media/recordings/studio-b/cam");
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int caret;
        float scroll;
    };
    const Step steps[] = {
        {"set from outside: the caret at its end", [] {}, 30, 101},
        {"press on the scrolled text", [&] { ClickAt(5, 10); }, 11, 101},
        {"home", [&] { Key(Rml::Input::KI_HOME); }, 0, 0},
        {"end", [&] { Key(Rml::Input::KI_END); }, 30, 101},
        {"five left: still in view", [&] { for (int i = 0; i < 5; ++i) Key(Rml::Input::KI_LEFT); }, 25, 101},
        {"left past the view's start", [&] { for (int i = 0; i < 15; ++i) Key(Rml::Input::KI_LEFT); }, 10, 100},
        {"press counts the scrolled text", [&] { rml.system.time += 1.0; ClickAt(52, 10); }, 15, 100},
        {"home", [&] { Key(Rml::Input::KI_HOME); }, 0, 0},
        {"typing at the end", [&] { Key(Rml::Input::KI_END); rml.context->ProcessTextInput("era"); }, 33, 131},
        {"shorter value: back to its end", [&] { input->SetValue("/media"); }, 6, 0},
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_EQ(input->GetCaretIndex(), step.caret) << step.what;
        EXPECT_FLOAT_EQ(input->GetScrollLeft(), step.scroll) << step.what;
    }
}

TEST_F(FormControlTest, DoubleClickSelectsTheWordUnderThePointer)
{
    input->SetValue("/media/rec_01 \xC3\xA9t\xC3\xA9  x");  // "/media/rec_01 été  x"
    input->SetSelectionRange(0, 0);  // shows the value from its start
    struct Case
    {
        int x;
        std::string word;
    };
    const Case cases[] = {
        {25, "media"},  // letters between slashes
        {65, "/"},
        {95, "rec_01"},
        {155, "\xC3\xA9t\xC3\xA9"},  // letters past ASCII are word characters
        {175, "  "},
        {199, "x"},  // the end of the value: the word before it
    };
    for (const Case& c : cases)
    {
        rml.system.time += 1.0;
        ClickAt(c.x, 10);
        rml.system.time += 0.1;
        ClickAt(c.x, 10);
        Rml::String selected;
        input->GetSelection(nullptr, nullptr, &selected);
        EXPECT_EQ(selected, c.word) << "x " << c.x;
    }
}

TEST_F(FormControlTest, DisabledInputTakesNoFocus)
{
    input->SetDisabled(true);
    ClickAt(10, 10);
    EXPECT_EQ(rml.context->GetFocusElement(), document);
    EXPECT_FALSE(input->Focus());
    EXPECT_FALSE(input->IsPseudoClassSet("focus"));

    // Disabled while it has the focus: the focus goes back to the document.
    input->SetDisabled(false);
    ClickAt(10, 10);
    EXPECT_EQ(rml.context->GetFocusElement(), input);
    input->SetAttribute("disabled", "");
    EXPECT_EQ(rml.context->GetFocusElement(), document);
    EXPECT_FALSE(input->IsCaretVisible(rml.system.time));
}

TEST_F(FormControlTest, SelectTakesAValueBeforeItsOptionsAndChangesByClickAndByProgram)
{
    ASSERT_NE(select, nullptr);
    select->SetValue("gpu");
    EXPECT_EQ(select->GetSelection(), -1);
    EXPECT_EQ(select->Add("CPU", "cpu"), 0);
    EXPECT_EQ(select->Add("GPU &amp; more", "gpu"), 1);
    EXPECT_EQ(select->GetValue(), "gpu");
    EXPECT_EQ(select->GetOffsetHeight(), 20.0f);
    EXPECT_EQ(values, (std::vector<std::string>{"device=gpu"}));

    // Open, then pick the first option in the list below the select.
    ClickAt(10, 110);
    EXPECT_TRUE(select->IsSelectBoxVisible());
    ClickAt(10, 130);  // drawn over #below: the option takes the click
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_EQ(select->GetValue(), "cpu");

    // Escape and a click outside close the list without a change.
    ClickAt(10, 110);
    Key(Rml::Input::KI_ESCAPE);
    EXPECT_FALSE(select->IsSelectBoxVisible());
    ClickAt(10, 110);
    ClickAt(150, 300);
    EXPECT_FALSE(select->IsSelectBoxVisible());

    select->SetValue("gpu");
    select->RemoveAll();
    EXPECT_EQ(select->GetNumOptions(), 0);
    EXPECT_EQ(values, (std::vector<std::string>{"device=gpu", "device=cpu", "device=gpu", "device="}));
}

TEST_F(FormControlTest, SelectFollowsTheKeyboardAndSkipsDisabledOptions)
{
    select->Add("CPU", "cpu");
    select->Add("Off", "off", -1, false);
    select->Add("GPU", "gpu");
    select->Add("NDI", "ndi");
    ClickAt(10, 110);  // focuses and opens
    ClickAt(10, 110);  // closes; the focus stays
    ASSERT_EQ(rml.context->GetFocusElement(), select);
    struct Step
    {
        Rml::Input::KeyIdentifier key;
        std::string value;
        bool open;
    };
    const Step steps[] = {
        {Rml::Input::KI_DOWN, "cpu", false},  // from no selection to the first option
        {Rml::Input::KI_DOWN, "gpu", false},  // over the disabled one
        {Rml::Input::KI_END, "ndi", false},
        {Rml::Input::KI_DOWN, "ndi", false},  // nothing after the last: no change
        {Rml::Input::KI_HOME, "cpu", false},
        {Rml::Input::KI_UP, "cpu", false},
        {Rml::Input::KI_RETURN, "cpu", true},
        {Rml::Input::KI_DOWN, "gpu", true},          // moves within the open list
        {Rml::Input::KI_NUMPADENTER, "gpu", false},  // chooses and closes
        {Rml::Input::KI_RETURN, "gpu", true},
        {Rml::Input::KI_ESCAPE, "gpu", false},
    };
    for (const Step& step : steps)
    {
        Key(step.key);
        EXPECT_EQ(select->GetValue(), step.value) << "key " << step.key;
        EXPECT_EQ(select->IsSelectBoxVisible(), step.open) << "key " << step.key;
    }
    EXPECT_EQ(values, (std::vector<std::string>{"device=cpu", "device=gpu", "device=ndi", "device=cpu", "device=gpu"}));

    // Keys reach only the focused, enabled select.
    values.clear();
    select->SetDisabled(true);
    Key(Rml::Input::KI_UP);
    select->SetDisabled(false);
    input->Focus();
    Key(Rml::Input::KI_UP);
    EXPECT_EQ(select->GetValue(), "gpu");
    EXPECT_TRUE(values.empty());
}

// The list opens below the select when it fits there, else on the side with more room,
// scrolling; the room is the window's less the rows kept clear at its top and bottom (the
// program's title bar), which the list never reaches into.
TEST_F(FormControlTest, SelectListOpensWhereItFitsInA1080pWindowClearOfItsInsets)
{
    struct Case
    {
        const char* where;
        float inset_top;
        float inset_bottom;
        int top;
        int options;  // 20px each
        float list_top;  // from the select's top
        float list_height;
    };
    const Case cases[] = {
        {"top", 0, 0, 0, 24, 20, 480},
        {"middle", 0, 0, 530, 24, 20, 480},
        {"bottom: upwards", 0, 0, 1000, 24, -480, 480},
        {"too many for below: upwards, scrolling", 0, 0, 700, 60, -700, 700},
        {"too many for either: the larger room", 0, 0, 300, 60, 20, 760},
        {"at the window's bottom edge", 0, 0, 1060, 3, -60, 60},
        {"just below a bar: downwards", 36, 0, 40, 24, 20, 480},
        {"fits above, below the bar: upwards", 36, 0, 1000, 24, -480, 480},
        {"upwards would reach into the bar: downwards, scrolling", 36, 0, 540, 30, 20, 520},
        {"too many for either: the larger room up to the bar", 36, 0, 700, 60, -664, 664},
        {"rows kept clear at the bottom: upwards", 0, 100, 950, 3, -60, 60},
        {"a select reaching under the bar: from the bar's edge", 50, 0, 20, 3, 30, 60},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        rml.context->SetDropDownInsets(c.inset_top, c.inset_bottom);
        select->RemoveAll();
        for (int i = 0; i < c.options; ++i)
            select->Add("Preset " + std::to_string(i), std::to_string(i));
        select->SetProperty("top", std::to_string(c.top) + "px");
        select->ShowSelectBox();
        rml.context->Update();
        const Rml::SelectListBox list = Rml::PlaceSelectList(*select);
        EXPECT_FLOAT_EQ(list.origin.y, c.list_top);
        EXPECT_FLOAT_EQ(list.size.y, c.list_height);
        EXPECT_FLOAT_EQ(select->GetOption(0)->GetAbsoluteTop(), c.top + c.list_top);
        // The list is hit where it shows, over what lies there.
        rml.context->ProcessMouseMove(10, static_cast<int>(c.top + c.list_top + 5), 0);
        EXPECT_EQ(rml.context->GetHoverElement(), select->GetOption(0));
        select->HideSelectBox();
    }
}

TEST_F(FormControlTest, SelectListScrollsWithKeysAndWheel)
{
    for (int i = 0; i < 60; ++i)
        select->Add("Preset " + std::to_string(i), std::to_string(i));
    select->SetProperty("top", "700px");  // opens upwards, 700px of 1200px shown
    ClickAt(10, 710);
    ASSERT_TRUE(select->IsSelectBoxVisible());
    auto first_top = [&] {
        rml.context->Update();
        return select->GetOption(0)->GetAbsoluteTop();
    };
    struct Step
    {
        const char* what;
        std::function<void()> act;
        float first_option_top;
    };
    const Step steps[] = {
        {"opened at the start", [] {}, 0},
        {"end: the last option at the list's bottom", [&] { Key(Rml::Input::KI_END); }, 700 - 1200},
        {"home", [&] { Key(Rml::Input::KI_HOME); }, 0},
        {"down within view: no scroll", [&] { for (int i = 0; i < 3; ++i) Key(Rml::Input::KI_DOWN); }, 0},
        {"one notch: three lines", [&] { rml.context->ProcessMouseMove(10, 100, 0); rml.context->ProcessMouseWheel(1.0f, 0); }, -60},
        {"back past the start", [&] { rml.context->ProcessMouseWheel(-5.0f, 0); }, 0},
        {"far past the end", [&] { rml.context->ProcessMouseWheel(100.0f, 0); }, -500},
        {"down: the chosen option comes back into view", [&] { Key(Rml::Input::KI_DOWN); }, -80},
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_FLOAT_EQ(first_top(), step.first_option_top) << step.what;
    }
    EXPECT_EQ(select->GetValue(), "4");  // the wheel chose nothing

    // The list's scroll bar: 700px of 1200 shown, so a thumb of 408.33px travelling 291.67px
    // for 500px of scrolling; scrolled by 80, it spans 46.67 to 455 in the window.
    const float thumb = 700.0f * 700.0f / 1200.0f, travel = 700.0f - thumb;
    rml.context->ProcessMouseMove(197, 100, 0);
    rml.context->ProcessMouseButtonDown(0, 0);  // on the thumb: held where it was taken
    rml.context->ProcessMouseMove(197, 200, 0);
    EXPECT_NEAR(first_top(), -(80.0f + 100.0f / travel * 500.0f), 0.01f);
    rml.context->ProcessMouseMove(197, 0, 0);
    EXPECT_FLOAT_EQ(first_top(), 0.0f);
    rml.context->ProcessMouseMove(197, 1000, 0);
    EXPECT_FLOAT_EQ(first_top(), -500.0f);
    rml.context->ProcessMouseButtonUp(0, 0);
    rml.context->ProcessMouseMove(197, 250, 0);
    rml.context->ProcessMouseButtonDown(0, 0);  // above the thumb: its middle comes to the pointer
    EXPECT_NEAR(first_top(), -(250.0f - thumb / 2.0f) / travel * 500.0f, 0.01f);
    rml.context->ProcessMouseButtonUp(0, 0);
    EXPECT_TRUE(select->IsSelectBoxVisible());
    EXPECT_EQ(select->GetValue(), "4");

    // A click on the scrolled list picks the option shown there.
    rml.context->ProcessMouseWheel(100.0f, 0);
    ClickAt(10, 105);  // 105 + 500 scrolled: the 31st option
    EXPECT_FALSE(select->IsSelectBoxVisible());
    EXPECT_EQ(select->GetValue(), "30");
}

TEST_F(FormControlTest, PressPlacesTheCaretAndDraggingSelects)
{
    input->SetValue("a\xC3\xA9"
                    "b");  // "aéb": boundaries at bytes 0, 1, 3, 4, ten pixels apart
    const std::pair<int, int> presses[] = {{4, 0}, {6, 1}, {14, 1}, {16, 3}, {26, 4}, {150, 4}};
    for (auto [x, caret] : presses)
    {
        rml.system.time += 1.0;  // single presses: a second one in time would select a word
        ClickAt(x, 10);
        int start = -1, end = -1;
        input->GetSelection(&start, &end, nullptr);
        EXPECT_EQ(input->GetCaretIndex(), caret) << "x " << x;
        EXPECT_EQ(start, end) << "x " << x;
    }

    // Pressed after "a" and dragged past the box's end, then back before the anchor.
    rml.system.time += 1.0;
    rml.context->ProcessMouseMove(8, 10, 0);
    rml.context->ProcessMouseButtonDown(0, 0);
    rml.context->ProcessMouseMove(400, 50, 0);
    int start = -1, end = -1;
    Rml::String selected;
    input->GetSelection(&start, &end, &selected);
    EXPECT_EQ(selected, "\xC3\xA9"
                        "b");
    rml.context->ProcessMouseMove(0, 10, 0);
    input->GetSelection(&start, &end, &selected);
    EXPECT_EQ(selected, "a");
    EXPECT_EQ(input->GetCaretIndex(), 0);
    rml.context->ProcessMouseButtonUp(0, 0);
    rml.context->ProcessMouseMove(30, 10, 0);  // released: moving selects no more
    input->GetSelection(&start, &end, &selected);
    EXPECT_EQ(selected, "a");

    // Typing replaces what the mouse selected.
    rml.context->ProcessTextInput("A");
    EXPECT_EQ(input->GetValue(), "A\xC3\xA9"
                                 "b");

    // A disabled input keeps its caret.
    input->SetDisabled(true);
    ClickAt(26, 10);
    EXPECT_EQ(input->GetCaretIndex(), 1);
    EXPECT_EQ(values, (std::vector<std::string>{"name=A\xC3\xA9"
                                                "b"}));
}

}  // namespace
