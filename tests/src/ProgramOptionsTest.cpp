#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "FileText.h"
#include "ProgramOptions.h"
#include "TempFolder.h"

namespace multiviewer
{
namespace
{

ProgramOptions Parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "multiviewer");
    return ParseProgramOptions(static_cast<int>(arguments.size()), arguments.data());
}

TEST(ProgramOptions, ReadsTheSwitchAndTheSession)
{
    const ProgramOptions none = Parse({});
    EXPECT_FALSE(none.NoCrashHandler);
    EXPECT_FALSE(none.SessionGiven);

    const ProgramOptions both = Parse({"--session", "studio a", "--no-crash-handler"});
    EXPECT_TRUE(both.NoCrashHandler);
    EXPECT_TRUE(both.SessionGiven);
    EXPECT_EQ(both.Session, "studio a");

    // Given but empty still counts as given.
    EXPECT_TRUE(Parse({"--session", ""}).SessionGiven);
}

// The parser ends the process itself; its texts go to the standard output (help, version) or
// the standard error stream (errors).
class ProgramOptionsExit : public ::testing::Test
{
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

    // Runs the parse in a child whose standard output goes to a file of this fixture.
    void ParseRedirected(std::vector<const char*> arguments) const
    {
        std::fflush(stdout);
        if (!std::freopen(m_folder.File("stdout").c_str(), "w", stdout))
            std::_Exit(3);
        Parse(std::move(arguments));
        std::_Exit(2);  // the parser should have ended the process
    }

    std::string Output() const { return ReadTextFile(m_folder.File("stdout")); }

    CTempFolder m_folder;
};

TEST_F(ProgramOptionsExit, VersionPrintsTheVersionAndEndsWithZero)
{
    EXPECT_EXIT(ParseRedirected({"--version"}), ::testing::ExitedWithCode(0), "");
    EXPECT_NE(Output().find("2.8"), std::string::npos) << Output();
}

TEST_F(ProgramOptionsExit, HelpNamesTheArgumentsAndEndsWithZero)
{
    EXPECT_EXIT(ParseRedirected({"--help"}), ::testing::ExitedWithCode(0), "");
    for (const char* text : {"Quorvex Vevizeror", "--session <string>", "--no-crash-handler",
                             "The name of the session to be loaded on startup."})
        EXPECT_NE(Output().find(text), std::string::npos) << text;
}

TEST_F(ProgramOptionsExit, UnknownArgumentIsAParseErrorWithExitCodeOne)
{
    EXPECT_EXIT(ParseRedirected({"--sesion", "x"}), ::testing::ExitedWithCode(1), "PARSE ERROR");
    EXPECT_EXIT(ParseRedirected({"--session"}), ::testing::ExitedWithCode(1), "PARSE ERROR");
}

}  // namespace
}  // namespace multiviewer
