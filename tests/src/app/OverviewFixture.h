// The overview in the application's window, for its tests: cards and their parts by slot, the
// message box in front, the settings file.
#pragma once

#include <gtest/gtest.h>

#include <Rml/ElementDocument.h>

#include <array>
#include <string>

#include "AppTest.h"
#include "FileText.h"
#include "SdlInput.h"
#include "TestCompositors.h"
#include "VevizerorSettings.h"
#include "ViewOverview.h"

namespace multiviewer
{

// Compositors that start no thread, counted by slot, unless a test asks for others before
// StartShown.
class Overview : public CAppTest
{
protected:
    void SetUp() override
    {
        CAppTest::SetUp();
        Seams().MakeCompositor = [this, idle = IdleCompositors()](int slot, VevizerorSettings& live,
                                                                  const std::string& name) {
            ++m_compositorsMade.at(slot);
            return idle(slot, live, name);
        };
    }

    // How many compositors the slot was given since the start.
    int CompositorsMade(int slot) const { return m_compositorsMade.at(slot); }

    void TearDown() override
    {
        HoldShift(false);
        CAppTest::TearDown();
    }

    // Starts the application and brings the overview to the front.
    void StartShown()
    {
        Start();
        Turn(2);
        ASSERT_NE(View(), nullptr);
    }

    CViewOverview* View() { return dynamic_cast<CViewOverview*>(App().GetCurrentView()); }

    Rml::Element* Card(int slot)
    {
        Rml::ElementList cards;
        View()->GetElementById("multiviews")->GetElementsByClassName(cards, "card");
        return cards.at(slot);
    }

    Rml::Element* Part(int slot, const std::string& className)
    {
        Rml::ElementList parts;
        Card(slot)->GetElementsByClassName(parts, className);
        return parts.empty() ? nullptr : parts.front();
    }

    // Visible text of an element: its inner RML (the escaped form of its text).
    static std::string Inner(Rml::Element* element) { return element->GetInnerRML(); }

    void NameSlot(int slot, const std::string& name, int layout = 2)
    {
        VevizerorSettings& record = Settings().Vevizerors[slot];
        record = VevizerorSettings(layout);
        record.Name = name;
    }

    // The message of the box in front, or "" when there is none.
    std::string BoxMessage()
    {
        Rml::Element* box = Find("box");
        Rml::Element* message = box ? box->GetOwnerDocument()->GetElementById("message") : nullptr;
        return message ? message->GetInnerRML() : "";
    }

    Rml::Element* BoxButton(const std::string& text)
    {
        Rml::Element* box = Find("box");
        Rml::Element* buttons = box ? box->GetOwnerDocument()->GetElementById("buttons") : nullptr;
        if (!buttons)
            return nullptr;
        for (int i = 0; i < buttons->GetNumChildren(); ++i)
        {
            if (buttons->GetChild(i)->GetInnerRML() == text)
                return buttons->GetChild(i);
        }
        return nullptr;
    }

    std::string SettingsFile() { return ReadTextFile(Settings().PrefPath + "settings.json"); }

    // The slot's record as the settings file holds it.
    VevizerorSettings Stored(int slot)
    {
        CSettings stored(Settings().PrefPath);
        stored.Load();
        return stored.Vevizerors.at(slot);
    }

private:
    std::array<int, CViewOverview::kSlotCount> m_compositorsMade{};
};

}  // namespace multiviewer
