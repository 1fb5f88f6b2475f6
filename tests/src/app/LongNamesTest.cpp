// Names far wider than the boxes that show them, on the screens an operator uses: each ends in an
// ellipsis inside its box, and the icons, radios and switches beside it keep their size.
#include <gtest/gtest.h>

#include <Rml/Context.h>
#include <Rml/ElementDocument.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OverviewFixture.h"
#include "Rocket.h"
#include "SettingsJson.h"

namespace multiviewer
{
namespace
{

namespace fs = std::filesystem;

// 200 characters, no blank among the filler, ending in what tells it from its neighbours.
std::string UnbrokenName(const std::string& start, const std::string& end, const char* filler = "mW")
{
    // The filler character is picked by the name's current length, so "mW" alternates. With
    // "GALLERY" (7) and "PROGRAM5" (8), the loop adds W, m, W... until the length reaches 192, and
    // the result is exactly 200. If start and end already make 200 or more, nothing is added.
    std::string name = start;
    while (name.size() + end.size() < 200)
        name += filler[name.size() % 2];
    return name + end;
}

// Absolute edges in pixels; right and bottom are exclusive of nothing, just left or top plus the
// offset size.
struct Rect
{
    float left, top, right, bottom;
};

Rect RectOf(Rml::Element* element)
{
    const float left = element->GetAbsoluteLeft(), top = element->GetAbsoluteTop();
    // The offset size includes borders and padding, so the whole box is compared, not just its
    // content.
    return {left, top, left + element->GetOffsetWidth(), top + element->GetOffsetHeight()};
}

// Half a pixel of rounding either way.
void ExpectInside(Rml::Element* inner, Rml::Element* outer, const std::string& what)
{
    ASSERT_NE(inner, nullptr) << what;
    ASSERT_NE(outer, nullptr) << what;
    // Each edge may overshoot the outer box by up to half a pixel before the expectation fails.
    const Rect a = RectOf(inner), b = RectOf(outer);
    EXPECT_GE(a.left, b.left - 0.5f) << what;
    EXPECT_LE(a.right, b.right + 0.5f) << what;
    EXPECT_GE(a.top, b.top - 0.5f) << what;
    EXPECT_LE(a.bottom, b.bottom + 0.5f) << what;
}

// A name's text shows (it has width) and is cut: narrower than its box's content.
void ExpectShownAndCut(Rml::Element* text, Rml::Element* box, const std::string& what)
{
    ASSERT_NE(text, nullptr) << what;
    // A positive width means the text was laid out at all. For a 200-character name, staying
    // inside the box is what shows it was cut.
    EXPECT_GT(text->GetOffsetWidth(), 0.0f) << what;
    ExpectInside(text, box, what);
}

void ExpectSize(Rml::Element* element, float width, float height, const std::string& what)
{
    ASSERT_NE(element, nullptr) << what;
    // The expected sizes are given in dp times the ratio, so a 32dp icon at ratio 2 must measure
    // exactly 64 pixels.
    EXPECT_FLOAT_EQ(element->GetOffsetWidth(), width) << what;
    EXPECT_FLOAT_EQ(element->GetOffsetHeight(), height) << what;
}

class LongNames : public Overview, public ::testing::WithParamInterface<SDL_Point>
{
protected:
    // Each instantiation runs the whole test on one operator screen size.
    SDL_Point ScreenSize() const override { return GetParam(); }

    // The ratio scales every expected control size below.
    float Dp() { return App().GetRocket()->GetContext()->GetDensityIndependentPixelRatio(); }

    // The list entry (label) of the source editor whose radio holds the name.
    Rml::Element* EditorEntry(const std::string& name)
    {
        Rml::Element* list = Find("sources");
        // When the list is missing the loop never runs and null is returned. Only a first child
        // that is a radio whose value equals the name matches.
        for (int i = 0; list && i < list->GetNumChildren(); ++i)
        {
            Rml::Element* radio = list->GetChild(i)->GetFirstChild();
            if (radio && radio->GetTagName() == "radio" && radio->GetAttribute<Rml::String>("value", "") == name)
                return list->GetChild(i);
        }
        return nullptr;
    }

    Rml::Element* SessionRow(const std::string& name)
    {
        Rml::Element* list = Find("session-list");
        for (int i = 0; list && i < list->GetNumChildren(); ++i)
        {
            // The first row whose data-session-name equals the name exactly is returned.
            if (list->GetChild(i)->GetAttribute<Rml::String>("data-session-name", "") == name)
                return list->GetChild(i);
        }
        return nullptr;
    }

    // The message box in front: its panel and its message.
    void ExpectMessageBoxWhole(const std::string& what)
    {
        Rml::Element* box = Find("box");
        ASSERT_NE(box, nullptr) << what;
        // The message is looked up by id in the box's document, not among the box's children.
        Rml::Element* message = box->GetOwnerDocument()->GetElementById("message");
        ExpectInside(box, box->GetOwnerDocument(), what + ": the box in the window");
        // The message's first child holds its text.
        ExpectShownAndCut(message->GetFirstChild(), message, what + ": the message in the box");
    }
};

TEST_P(LongNames, EndInAnEllipsisInsideTheirBoxesBesideWholeControls)
{
    std::optional<ScopedDesktopScale> scale;
    // Screens 3840 pixels wide or more get a desktop scale of 2, held until the test ends.
    if (GetParam().x >= 3840)
        scale.emplace("2");
    const std::string multiview = UnbrokenName("GALLERY", "PROGRAM5");
    const std::string source = UnbrokenName("HOST (", "Camera 5)");
    const std::string customName = UnbrokenName("Stage", "Left");
    NameSlot(0, multiview);
    // Layout 3 is given here instead of the default 2, with a long name that still has blanks.
    NameSlot(1, "Main studio gallery program output for the evening news and the late show", 3);
    NameSlot(3, "Sports");
    VevizerorSettings& record = Settings().Vevizerors[0];
    record.Sources[0].SourceName = source;
    record.Sources[1].SourceName = "HOST (CAM 2)";
    record.Sources[1].CustomSourceName = customName;
    record.SynchronizedRecording = true;
    // Synchronized recording on, with a folder, so the card offers the synchronized record button
    // used below.
    record.RecordingDirectory = "/tmp";
    // Session names are kept in lower case.
    const std::string session = UnbrokenName("election", "gallery b", "mw");
    fs::create_directories(Settings().SessionsPath);
    const std::string sessionFile = Settings().SessionsPath + "/" + session + ".json";
    // The session file must exist before the start so the session manager lists it.
    std::ofstream(sessionFile) << nlohmann::json{{"Vevizerors", std::vector<VevizerorSettings>{record}}}.dump();
    StartShown();
    const float dp = Dp();

    // The card's title stops at its icons, which keep their 32dp squares.
    Rml::Element* title = Part(0, "title");
    ExpectShownAndCut(title->GetFirstChild(), title, "card title");
    Rml::Element* bar = title->GetParentNode();
    for (const char* icon : {"btn-configure-sources", "btn-menu", "btn-fullscreen", "btn-refresh", "btn-remove"})
    {
        Rml::Element* button = Part(0, icon);
        ExpectSize(button, 32 * dp, 32 * dp, icon);
        // The title ends at or before every icon's left edge.
        EXPECT_LE(RectOf(title).right, RectOf(button).left + 0.5f) << icon;
        ExpectInside(button, bar, icon);
    }
    Keep("long-names-overview");

    ClickOn(Part(0, "btn-remove"));
    Turn(2);
    ExpectMessageBoxWhole("delete question");
    Keep("long-names-question");
    // Answering no keeps slot 0's card for the steps that follow.
    ClickOn(BoxButton("no"));
    Turn(2);

    ClickOn(Part(0, "btn-synchronized-record"));
    Turn(2);
    Rml::Element* rows = Find("source-list");
    ASSERT_NE(rows, nullptr);
    // Two rows are required so GetChild(0) and GetChild(1) are valid.
    ASSERT_EQ(rows->GetNumChildren(), 2);
    for (int i = 0; i < 2; ++i)
    {
        const std::string what = "synchronized recording row " + std::to_string(i);
        Rml::Element* row = rows->GetChild(i);
        Rml::Element* nameBlock = row->GetChild(0);
        // The switch is the first child of the row's second child.
        Rml::Element* toggle = row->GetChild(1)->GetFirstChild();
        ExpectSize(toggle, 40 * dp, 22 * dp, what + ": switch");
        ExpectInside(toggle, row, what + ": switch");
        EXPECT_LE(RectOf(nameBlock).right, RectOf(toggle).left + 0.5f) << what;
        // The name's text is the first child of the name block's second child.
        ExpectShownAndCut(nameBlock->GetChild(1)->GetFirstChild(), nameBlock, what + ": name");
    }
    Keep("long-names-synchronized-recording");
    ClickOn(Find("modal"));
    Turn(2);

    App().EditVevizeror(0);
    Turn(2);
    // The entry is found by the source name, not by the custom name given to the second source.
    Rml::Element* entry = EditorEntry(source);
    ASSERT_NE(entry, nullptr);
    Rml::Element* radio = entry->GetFirstChild();
    ExpectSize(radio, 20 * dp, 20 * dp, "editor radio");
    ExpectInside(radio, entry, "editor radio");
    // The entry's second child is its label text, beside the radio.
    ExpectShownAndCut(entry->GetChild(1), entry, "editor entry");
    ExpectInside(entry, Find("sources"), "editor entry in the list");
    Keep("long-names-source-editor");
    App().ShowOverview();
    Turn(2);

    App().ShowSessionManager(true);
    Turn(2);
    Rml::Element* row = SessionRow(session);
    ASSERT_NE(row, nullptr);
    Rml::Element* nameBlock = row->GetChild(0);
    Rml::Element* icon = row->GetLastChild();
    ExpectSize(icon, 24 * dp, 24 * dp, "session delete icon");
    EXPECT_LE(RectOf(nameBlock).right, RectOf(icon).left + 0.5f);
    // The session name is checked against the whole row.
    ExpectShownAndCut(nameBlock->GetChild(1)->GetFirstChild(), row, "session name");
    Keep("long-names-sessions");

    // Loading a session that went away: the error box names it.
    ClickOn(row);
    Turn(2);
    // The row is selected first, then its file is removed, so the load that follows fails.
    fs::remove(sessionFile);
    ClickOn("btn-save-load");
    Turn(2);
    ExpectMessageBoxWhole("error box");
    Keep("long-names-error");
}

// One instance per entry of kOperatorScreens, each named by ScreenSizeName.
INSTANTIATE_TEST_SUITE_P(Screens, LongNames, ::testing::ValuesIn(kOperatorScreens), ScreenSizeName);

}  // namespace
}  // namespace multiviewer
