// The full-screen view in the application's window on a private X server, for its tests: a
// fake clock for the fade-out and outputs that keep the monitored audio.
#pragma once

#include <Rml/Event.h>

#include <cstdint>
#include <string>

#include "AudioMonitorTestSupport.h"
#include "DialogFixture.h"
#include "ViewFullscreen.h"

namespace multiviewer
{

// The text of an element's text nodes, as the user reads it.
std::string TextOf(Rml::Element* element);

// The recording handler's clock, to make up recording states it does not give up on at once.
int64_t HandlerNowMs();

class CFullscreenTest : public CDialogTest
{
protected:
    void SetUp() override;
    // Recordings the test made up are reset before the recording handler's next tick.
    void TearDown() override;

    // Starts the application with the multiview in slot 0 and shows it full screen.
    void StartWith(const VevizerorSettings& settings);
    // Brings the view to the front for a slot.
    void ShowSlot(int slot);
    // A click on the dimmed page around the open dialogs, which closes them.
    void Dismiss();

    CViewFullscreen& View() { return *m_view; }
    Rml::Element* El(const std::string& id) { return View().GetElementById(id); }
    VevizerorSettings& Live(int slot = 0) { return App().GetVevizerorSettings(slot); }
    // The first element of the class that belongs to the cell; null when none does.
    Rml::Element* Control(const std::string& className, int source);
    // Whether the cell's control of the class has the state class (a failure when it is missing).
    bool Has(const std::string& className, int source, const std::string& state);
    bool Faded() { return El("button-container")->IsClassSet("timed-fadeout"); }
    // A click that no pointer could make: on hidden controls, or without moving the mouse.
    static void ClickByCode(Rml::Element* element) { element->DispatchEvent(Rml::EventId::Click, Rml::Dictionary()); }

    double m_now = 100.0;  // the fade-out's clock
    audio_monitor_test::COutputLog m_outputs;

private:
    CViewFullscreen* m_view = nullptr;
};

}  // namespace multiviewer
