#pragma once

#include <Rml/ElementInstancer.h>
#include <Rml/EventListener.h>

namespace multiviewer
{

// The form controls "check", "switch" and "radio": plain elements with a circle image inside,
// whose state is the class "on". A click toggles a check or switch; it switches a radio on and
// every other radio of the same "name" in its document off. Radios without a name form no
// group. Registers itself for the three tags.
class CCheckSwitchRadioInstancer : public Rml::ElementInstancerElement, public Rml::EventListener
{
public:
    CCheckSwitchRadioInstancer();
    Rml::ElementPtr InstanceElement(Rml::Element* parent, const Rml::String& tag,
                                    const Rml::XMLAttributes& attributes) override;
    void ProcessEvent(Rml::Event& event) override;
};

// "label": a click on its text goes to the one control (check, radio or switch) inside it, if
// there is exactly one, as a click of that control alone; a "for" attribute naming an element
// of the document gives that element the focus. Registers itself for the tag.
class CLabelInstancer : public Rml::ElementInstancerElement, public Rml::EventListener
{
public:
    CLabelInstancer();
    Rml::ElementPtr InstanceElement(Rml::Element* parent, const Rml::String& tag,
                                    const Rml::XMLAttributes& attributes) override;
    void ProcessEvent(Rml::Event& event) override;
};

}  // namespace multiviewer
