/*
 * Builds custom form controls and labels for RmlUi documents. Each instancer creates its element
 * the standard way, then adds itself as that element's click listener, so one object handles every
 * instance. Controls keep their state only in the class "on". Labels forward a click on their text
 * to the single control inside them, and focus the element named by "for".
 */
#include "CustomElements.h"

#include <Rml/Element.h>
#include <Rml/ElementDocument.h>
#include <Rml/Event.h>
#include <Rml/Factory.h>

namespace multiviewer
{

namespace
{

bool IsControlTag(const Rml::String& tag)
{
    return tag == "check" || tag == "radio" || tag == "switch";
}

}  // namespace

CCheckSwitchRadioInstancer::CCheckSwitchRadioInstancer()
{
    // The factory and every created element keep a pointer to this object, so it must outlive all
    // of them.
    for (const char* tag : {"check", "switch", "radio"})
        Rml::Factory::RegisterElementInstancer(tag, this);
}

Rml::ElementPtr CCheckSwitchRadioInstancer::InstanceElement(Rml::Element* parent, const Rml::String& tag,
                                                            const Rml::XMLAttributes& attributes)
{
    Rml::ElementPtr element = Rml::ElementInstancerElement::InstanceElement(parent, tag, attributes);
    if (!element)
        return element;
    element->AddEventListener(Rml::EventId::Click, this);
    // The circle is a child, so a click on it targets the img; the label handler maps such a click
    // back to the control.
    Rml::ElementPtr circle = Rml::Factory::InstanceElement(element.get(), "img", "img", Rml::XMLAttributes());
    if (circle)
    {
        circle->SetAttribute(
            "src", Rml::String(tag == "switch" ? "/gui/img/circle-switch.svg" : "/gui/img/circle-checkradio.svg"));
        element->AppendChild(std::move(circle));
    }
    return element;
}

void CCheckSwitchRadioInstancer::ProcessEvent(Rml::Event& event)
{
    Rml::Element* control = event.GetCurrentElement();
    if (control->GetTagName() != "radio")
    {
        control->SetClass("on", !control->IsClassSet("on"));
        return;
    }
    const Rml::String name = control->GetAttribute<Rml::String>("name", "");
    Rml::ElementDocument* document = control->GetOwnerDocument();
    if (!name.empty() && document)
    {
        Rml::ElementList radios;
        // The group is every radio in the whole document with that name, not just those under one
        // parent.
        document->GetElementsByTagName(radios, "radio");
        for (Rml::Element* radio : radios)
        {
            if (radio->GetAttribute<Rml::String>("name", "") == name)
                radio->SetClass("on", false);
        }
    }
    // Set last, so the clicked radio ends "on" even though the loop switched its whole group off.
    control->SetClass("on", true);
}

CLabelInstancer::CLabelInstancer()
{
    Rml::Factory::RegisterElementInstancer("label", this);
}

Rml::ElementPtr CLabelInstancer::InstanceElement(Rml::Element* parent, const Rml::String& tag,
                                                 const Rml::XMLAttributes& attributes)
{
    Rml::ElementPtr element = Rml::ElementInstancerElement::InstanceElement(parent, tag, attributes);
    if (element)
        element->AddEventListener(Rml::EventId::Click, this);
    return element;
}

void CLabelInstancer::ProcessEvent(Rml::Event& event)
{
    Rml::Element* label = event.GetCurrentElement();
    Rml::Element* clicked = event.GetTargetElement();
    if (clicked && clicked->GetTagName() == "img" && clicked->GetParentNode())
        clicked = clicked->GetParentNode();

    // A click that landed on a control already reaches that control's own listener, so it is not
    // forwarded again.
    if (clicked && !IsControlTag(clicked->GetTagName()))
    {
        Rml::ElementList controls;
        for (const char* tag : {"check", "radio", "switch"})
        {
            Rml::ElementList found;
            label->GetElementsByTagName(found, tag);
            controls.insert(controls.end(), found.begin(), found.end());
        }
        // With no control inside, or several, nothing is forwarded.
        if (controls.size() == 1)
        {
            // The forwarded click bubbles through the label's ancestors itself; the original
            // must not reach them as a second click.
            event.StopPropagation();
            controls.front()->Focus();
            controls.front()->Click();
        }
    }

    const Rml::String target = label->GetAttribute<Rml::String>("for", "");
    // Focus moves whether or not a click was forwarded.
    if (Rml::ElementDocument* document = label->GetOwnerDocument(); document && !target.empty())
    {
        if (Rml::Element* element = document->GetElementById(target))
            element->Focus();
    }
}

}  // namespace multiviewer
