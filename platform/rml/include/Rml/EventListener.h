#pragma once

namespace Rml
{

class Element;
class Event;

// Receives events. OnAttach and OnDetach run once per element and event name the listener is
// added to or removed from (also when the element is destroyed), so a listener can count its
// attachments; an owner may call OnAttach(nullptr) itself to keep one alive.
class EventListener
{
public:
    virtual ~EventListener();
    virtual void ProcessEvent(Event& event) = 0;
    virtual void OnAttach(Element* element);
    virtual void OnDetach(Element* element);
};

}  // namespace Rml
