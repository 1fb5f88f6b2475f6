#include <gtest/gtest.h>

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

TEST_F(FormControlTest, PressPlacesTheCaretAndDraggingSelects)
{
    input->SetValue("a\xC3\xA9"
                    "b");  // "aéb": boundaries at bytes 0, 1, 3, 4, ten pixels apart
    const std::pair<int, int> presses[] = {{4, 0}, {6, 1}, {14, 1}, {16, 3}, {26, 4}, {150, 4}};
    for (auto [x, caret] : presses)
    {
        ClickAt(x, 10);
        int start = -1, end = -1;
        input->GetSelection(&start, &end, nullptr);
        EXPECT_EQ(input->GetCaretIndex(), caret) << "x " << x;
        EXPECT_EQ(start, end) << "x " << x;
    }

    // Pressed after "a" and dragged past the box's end, then back before the anchor.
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
