/*
 * Tests that LoadStartupSession fills the slots from a named session file and composes every saved
 * slot again. When the session is missing, it keeps the saved slots and leaves settings.json
 * untouched. The StartupSession fixture saves slots 0, 1 and 4 and starts them through
 * CVevizerorSlots. Its factory records each slot it builds an idle compositor for. That record is
 * then cleared, so each test sees only the slots composed by the load.
 */
#include <gtest/gtest.h>

#include "FileText.h"
#include "LogLines.h"
#include "SessionLoading.h"
#include "Settings.h"
#include "SettingsJson.h"
#include "TempFolder.h"
#include "TestCompositors.h"
#include "VevizerorSlots.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace multiviewer
{
namespace
{

VevizerorSettings Record(int layout, const std::string& name)
{
    VevizerorSettings record(layout);
    record.Name = name;
    return record;
}

// Saved slots 0, 1 and 4 and a session file "two" of two multiviews, the first with a flag on.
class StartupSession : public ::testing::Test
{
protected:
    // Members initialise in declaration order, so m_settings and m_madeFor exist before m_slots is
    // built with the factory that uses them.
    StartupSession()
        : m_settings(m_folder.Path()),
          m_slots(m_settings, [this](int slot, VevizerorSettings& live, const std::string& name) {
              m_madeFor.insert(slot);
              return std::make_unique<CIdleCompositor>(&live, name);
          })
    {
        std::vector<VevizerorSettings> session{Record(2, "session a"), Record(1, "session b")};
        session[0].Sources[0].ShowAudioMeter = true;
        m_folder.Write("sessions/two.json", nlohmann::json{{"Vevizerors", session}}.dump());

        m_settings.Vevizerors[0] = Record(3, "saved 0");
        m_settings.Vevizerors[1] = Record(1, "saved 1");
        m_settings.Vevizerors[4] = Record(2, "saved 4");
        m_settings.Save();
        m_slots.StartAll();
        // Drops what StartAll made, so the tests count only compositors made while loading the
        // session.
        m_madeFor.clear();
    }

    bool LineLogged(const std::string& line) const
    {
        const std::vector<std::string> lines = m_log.Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    CTempFolder m_folder;
    CSettings m_settings;
    std::set<int> m_madeFor;
    CVevizerorSlots m_slots;
    CLogLines m_log;
};

TEST_F(StartupSession, GoodSessionFillsItsSlotsAndTheOthersComposeAgain)
{
    LoadStartupSession(m_slots, m_settings, "two");
    EXPECT_TRUE(LineLogged("INFO Loaded session two"));
    EXPECT_EQ(m_settings.Vevizerors[0].Name, "session a");
    EXPECT_TRUE(m_settings.Vevizerors[0].Sources[0].ShowAudioMeter);
    EXPECT_EQ(m_settings.Vevizerors[1].Name, "session b");
    EXPECT_EQ(m_settings.Vevizerors[4].Name, "saved 4");
    // Slot 4 lies beyond the session: it keeps its multiview and composes it.
    EXPECT_EQ(m_madeFor, (std::set<int>{0, 1, 4}));
    // Every composed slot, including the one beyond the session, ends up with a transmitter.
    for (int slot : {0, 1, 4})
        EXPECT_NE(m_slots.GetTransmitter(slot), nullptr) << slot;
}

TEST_F(StartupSession, MissingSessionKeepsAndComposesTheSavedSlots)
{
    // Read before the load, to show that a failed load does not rewrite settings.json.
    const std::string savedFile = ReadTextFile(m_folder.File("settings.json"));
    LoadStartupSession(m_slots, m_settings, "mistyped");
    EXPECT_TRUE(LineLogged("ERROR Loading of session mistyped failed."));
    EXPECT_EQ(m_settings.Vevizerors[0].Name, "saved 0");
    EXPECT_EQ(ReadTextFile(m_folder.File("settings.json")), savedFile);
    EXPECT_EQ(m_madeFor, (std::set<int>{0, 1, 4}));
}

}  // namespace
}  // namespace multiviewer
