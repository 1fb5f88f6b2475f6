/*
 * Helpers for the full-screen view tests, built on the dialog fixture. SetUp replaces the
 * compositor factory, the fade-out clock and the monitor outputs with test versions. StartWith
 * puts settings in slot 0 and brings the full-screen view forward. Control and Has find a cell's
 * controls by class and data-source.
 */
#include "FullscreenFixture.h"

#include <Rml/ElementDocument.h>
#include <Rml/ElementText.h>

#include <stdexcept>

#include "Clock.h"
#include "SdlInput.h"
#include "TestCompositors.h"
#include "VevizerorSettings.h"

namespace multiviewer
{

std::string TextOf(Rml::Element* element)
{
    std::string text;
    // A null element gives "", and only direct text children count, not text nested deeper.
    for (int i = 0; element && i < element->GetNumChildren(); ++i)
    {
        if (auto* node = dynamic_cast<Rml::ElementText*>(element->GetChild(i)))
            text += node->GetText();
    }
    return text;
}

int64_t HandlerNowMs()
{
    IClock& clock = SystemClock();
    const int64_t counter = clock.Counter();
    // Splitting into whole seconds and a remainder keeps counter * 1000 from overflowing: counter
    // 2500 at frequency 1000 gives 2 * 1000 + 500 * 1000 / 1000 = 2500 ms.
    return counter / clock.Frequency() * 1000 + counter % clock.Frequency() * 1000 / clock.Frequency();
}

void CFullscreenTest::SetUp()
{
    CDialogTest::SetUp();
    Seams().MakeCompositor = IdleCompositors();
    Seams().Seconds = [this] { return m_now; };
    Seams().MonitorOutputs = m_outputs.Factory();
}

void CFullscreenTest::TearDown()
{
    for (VevizerorSettings& settings : Settings().Vevizerors)
    {
        for (SourceSettings& source : settings.Sources)
        {
            // Only recordings without a process are reset; those with a process are left alone.
            if (!source.Recording->Process)
                source.Recording->Reset();
        }
    }
    CDialogTest::TearDown();
}

void CFullscreenTest::StartWith(const VevizerorSettings& settings)
{
    Settings().Vevizerors[0] = settings;
    Start();
    Turn();
    ShowSlot(0);
    m_view = dynamic_cast<CViewFullscreen*>(App().GetCurrentView());
    // Throws so the test stops here instead of going on with a null view.
    if (!m_view)
        throw std::runtime_error("the full-screen view is not in front");
}

void CFullscreenTest::ShowSlot(int slot)
{
    App().ShowFullscreen(slot);
    Turn();
}

void CFullscreenTest::Dismiss()
{
    // 10 px in from the bottom-left corner of the screen.
    PushClick(Window(), 10, ScreenSize().y - 10);
    Turn();
}

Rml::Element* CFullscreenTest::Control(const std::string& className, int source)
{
    Rml::ElementList elements;
    View().GetDocument()->GetElementsByClassName(elements, className);
    for (Rml::Element* element : elements)
    {
        // An element without data-source reads as -1, so it matches no cell index.
        if (element->GetAttribute<int>("data-source", -1) == source)
            return element;
    }
    return nullptr;
}

bool CFullscreenTest::Has(const std::string& className, int source, const std::string& state)
{
    Rml::Element* control = Control(className, source);
    EXPECT_NE(control, nullptr) << className << " of cell " << source;
    return control && control->IsClassSet(state);
}

}  // namespace multiviewer
