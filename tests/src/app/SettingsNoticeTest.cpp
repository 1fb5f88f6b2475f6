// A settings file that can neither be read nor kept aside: the window says so on top of the
// first screen, and the settings of the run are not saved over the file.
#include <gtest/gtest.h>

#include <Rml/ElementDocument.h>
#include <Rml/ElementText.h>

#include <fstream>
#include <string>

#include "AppTest.h"
#include "FileText.h"

namespace multiviewer
{
namespace
{

// Runs the application fixture once for each screen size given as the test parameter.
class SettingsNotice : public CAppTest, public ::testing::WithParamInterface<SDL_Point>
{
protected:
    SDL_Point ScreenSize() const override { return GetParam(); }
};

void WriteTextFile(const std::string& path, const std::string& text)
{
    // The temporary stream truncates any earlier file and, opened binary, writes the text byte for
    // byte.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string TextOf(Rml::Element* element)
{
    // Gives the text only when the element has exactly one child and that child is a text node; a
    // null element or any other shape gives an empty string.
    auto* text = element && element->GetNumChildren() == 1 ? dynamic_cast<Rml::ElementText*>(element->GetChild(0))
                                                           : nullptr;
    return text ? text->GetText() : "";
}

TEST_P(SettingsNotice, AFileThatCannotBeKeptAsideIsShownAndLeftAsItIs)
{
    const std::string path = Settings().SettingsFilePath();
    // JSON cut off after its first member, so Load cannot parse it.
    const std::string unreadable = "{\"Display\":2,";
    WriteTextFile(path, unreadable);
    // Fills path.bad and path.bad.1 through path.bad.999, 1000 names in all, each holding other
    // text.
    for (int number = 0; number < 1000; ++number)
        WriteTextFile(path + ".bad" + (number == 0 ? std::string() : "." + std::to_string(number)), "kept earlier");
    Settings().Load();
    Start();
    Turn();
    Rml::Element* box = Find("box");
    ASSERT_NE(box, nullptr) << "no message box";
    const std::string message = TextOf(box->GetOwnerDocument()->GetElementById("message"));
    EXPECT_NE(message.find("The settings file " + path + " cannot be read"), std::string::npos) << message;
    EXPECT_NE(message.find("changes are not saved"), std::string::npos) << message;
    Keep("settings-not-saved");

    // A change to the run's settings, so that Save has something to write.
    Settings().Vevizerors[0].Name = "changed";
    Settings().Save();
    // The unreadable text must still be there byte for byte.
    EXPECT_EQ(ReadTextFile(path), unreadable);
}

// Names each run by ScreenSizeName from its entry in kOperatorScreens.
INSTANTIATE_TEST_SUITE_P(Screens, SettingsNotice, ::testing::ValuesIn(kOperatorScreens), ScreenSizeName);

}  // namespace
}  // namespace multiviewer
