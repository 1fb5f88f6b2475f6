// What a settings or session file's path may hold besides a file the program wrote: each is a
// failed load at once, never a wait for a writer or a read without end.
#include "Settings.h"
#include "WholeFile.h"

#include "SettingsTestFiles.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

using multiviewer::CSettings;
using multiviewer::kMaxWholeFileBytes;

namespace
{

const std::string kSessionText = R"({"Vevizerors":[{"Name":"at the limit"}]})";
const std::string kSettingsText = R"({"Display":3})";

// Valid JSON padded with white space to exactly size bytes.
std::string PaddedTo(const std::string& json, size_t size)
{
    return json + std::string(size - json.size(), ' ');
}

class LoaderFileKinds : public SettingsFolder
{
protected:
    void TearDown() override
    {
        for (int fd : m_held)
            close(fd);
    }

    // Descriptors kept open until the test ends: a pipe's writer, a listening socket.
    void Hold(int fd)
    {
        ASSERT_GE(fd, 0) << strerror(errno);
        m_held.push_back(fd);
    }

    struct Case
    {
        const char* what;
        std::function<void(const std::string& path)> make;
    };

    std::vector<Case> Cases()
    {
        return {
            {"named pipe without a writer", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
            {"named pipe with a writer that never closes it",
             [this](const std::string& path) {
                 ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
                 // Opened for reading and writing, so it opens at once and is a writer that stays.
                 const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
                 Hold(fd);
                 ASSERT_EQ(write(fd, kSessionText.data(), kSessionText.size()), ssize_t(kSessionText.size()));
             }},
            {"link to /dev/zero", [](const std::string& path) { ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); }},
            {"socket",
             [this](const std::string& path) {
                 const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                 Hold(fd);
                 sockaddr_un address{};
                 address.sun_family = AF_UNIX;
                 ASSERT_LT(path.size(), sizeof(address.sun_path));
                 path.copy(address.sun_path, path.size());
                 ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0) << strerror(errno);
                 ASSERT_EQ(listen(fd, 1), 0);
             }},
            {"folder", [](const std::string& path) { ASSERT_TRUE(std::filesystem::create_directory(path)); }},
            {"empty file", [](const std::string& path) { std::ofstream(path).flush(); }},
            {"one byte over the size limit",
             [](const std::string& path) {
                 std::ofstream(path, std::ios::binary) << PaddedTo(kSessionText, kMaxWholeFileBytes + 1);
             }},
        };
    }

private:
    std::vector<int> m_held;
};

TEST_F(LoaderFileKinds, EveryOneThatIsNotARegularFileWithinTheLimitFailsToLoad)
{
    std::filesystem::create_directory(Folder() + "sessions");
    const std::vector<Case> cases = Cases();
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string name = "kind " + std::to_string(i);
        c.make(Folder() + "sessions/" + name + ".json");
        CSettings settings(Folder());
        EXPECT_TRUE(settings.LoadSession(name).empty());
    }

    WriteFile("sessions/at the limit.json", PaddedTo(kSessionText, kMaxWholeFileBytes));
    const std::vector<multiviewer::VevizerorSettings> records = CSettings(Folder()).LoadSession("at the limit");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Name, "at the limit");
}

// At start the settings file follows the same rule: whatever stands in its place is kept aside
// as it is, and the defaults are written and used.
TEST_F(LoaderFileKinds, SettingsFileInTheirPlaceIsKeptAsideForTheDefaults)
{
    for (const Case& c : Cases())
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Folder() + "settings.json.bad");
        c.make(Folder() + "settings.json");
        struct stat made;
        ASSERT_EQ(lstat((Folder() + "settings.json").c_str(), &made), 0);

        CSettings settings(Folder());
        settings.Load();
        EXPECT_EQ(settings.Display, -1);
        EXPECT_EQ(ReadFile("settings.json"), kDefaultSettingsText);
        struct stat kept;
        ASSERT_EQ(lstat((Folder() + "settings.json.bad").c_str(), &kept), 0);
        EXPECT_EQ(kept.st_mode & S_IFMT, made.st_mode & S_IFMT);
        std::filesystem::remove(Folder() + "settings.json");
    }

    std::filesystem::remove_all(Folder() + "settings.json.bad");
    WriteFile("settings.json", PaddedTo(kSettingsText, kMaxWholeFileBytes));
    CSettings settings(Folder());
    settings.Load();
    EXPECT_EQ(settings.Display, 3);
    EXPECT_FALSE(Exists("settings.json.bad"));
}

}  // namespace
