#include "EventDispatcher.h"

#include "ElementRelease.h"
#include "ElementTreeAccess.h"
#include "EventListenerEntry.h"
#include "Rml/ElementText.h"

namespace Rml
{
namespace
{

// Runs the element's listeners for the phase, on a copy of its list: listeners added during
// the call wait for the next event, listeners removed or deleted are skipped.
void CallListeners(Element& element, Event& event, EventPhase phase)
{
    auto& listeners = ElementTreeAccess::Listeners(element);
    bool any = false;
    for (const auto& entry : listeners)
        if (entry->event == event.GetType())
        {
            any = true;
            break;
        }
    if (!any)
        return;
    auto snapshot = listeners;
    event.SetPhase(phase);
    event.SetCurrentElement(&element);
    for (const auto& entry : snapshot)
    {
        if (entry->event != event.GetType() || !entry->Callable())
            continue;
        if ((phase == EventPhase::Capture && !entry->capture) || (phase == EventPhase::Bubble && entry->capture))
            continue;
        entry->listener->ProcessEvent(event);
        if (!event.IsImmediatePropagating())
            return;
    }
}

}  // namespace

bool EventDispatcher::Dispatch(Element& target_element, const String& type, const Dictionary& parameters,
                               bool interruptible, bool bubbles)
{
    Element* target = &target_element;
    // Text is never a target: its element is.
    while (target && dynamic_cast<ElementText*>(target))
        target = target->GetParentNode();
    if (!target)
        return true;

    DispatchScope scope;
    ElementList ancestors;
    for (Element* ancestor = target->GetParentNode(); ancestor; ancestor = ancestor->GetParentNode())
        ancestors.push_back(ancestor);

    Event event(target, type, parameters, interruptible);
    for (auto it = ancestors.rbegin(); it != ancestors.rend() && event.IsPropagating(); ++it)
        CallListeners(**it, event, EventPhase::Capture);
    if (event.IsPropagating())
        CallListeners(*target, event, EventPhase::Target);
    if (bubbles)
        for (auto it = ancestors.begin(); it != ancestors.end() && event.IsPropagating(); ++it)
            CallListeners(**it, event, EventPhase::Bubble);

    // Default actions: the target's, then (for bubbling events) its ancestors', so that a
    // control sees what happens inside it.
    if (event.IsPropagating())
    {
        event.SetPhase(EventPhase::Target);
        event.SetCurrentElement(target);
        ElementTreeAccess::ProcessDefaultAction(*target, event);
        if (bubbles)
            for (Element* ancestor : ancestors)
            {
                event.SetPhase(EventPhase::Bubble);
                event.SetCurrentElement(ancestor);
                ElementTreeAccess::ProcessDefaultAction(*ancestor, event);
            }
    }
    return event.IsPropagating();
}

}  // namespace Rml
