#pragma once

#include "Rml/Variant.h"

namespace Rml
{

enum class EventPhase
{
    None = 0,
    Capture = 1,
    Target = 2,
    Bubble = 4,
};

// The events the library itself sends; any other name may be dispatched too.
enum class EventId : unsigned short
{
    Invalid = 0,
    Mousedown,
    Mouseup,
    Click,
    Dblclick,
    Mouseover,
    Mouseout,
    Mousemove,
    Mousescroll,
    Focus,
    Blur,
    Keydown,
    Keyup,
    Textinput,
    Change,
    Show,
    Hide,
    Load,
    Unload,
    Resize,
    Scroll,
    Dragstart,
    Drag,
    Dragend,
    Dragover,
    Dragmove,
    Dragout,
    Dragdrop,
    Submit,
    NumDefinedIds
};

// The name of a defined event ("click"), or "" for Invalid.
const String& GetEventName(EventId id);
// The id of a name, or EventId::Invalid when the library does not define it.
EventId GetEventId(const String& name);

class Event
{
public:
    Event(Element* target, String type, Dictionary parameters, bool interruptible);

    Element* GetTargetElement() const { return target_; }
    Element* GetCurrentElement() const { return current_; }
    const String& GetType() const { return type_; }
    EventId GetId() const { return id_; }
    EventPhase GetPhase() const { return phase_; }
    bool IsInterruptible() const { return interruptible_; }

    template <typename T>
    T GetParameter(const String& key, const T& default_value) const
    {
        auto it = parameters_.find(key);
        return it == parameters_.end() ? default_value : it->second.Get<T>(default_value);
    }
    const Dictionary& GetParameters() const { return parameters_; }

    // Stops the event after the listeners of the current element (ignored when the event is
    // not interruptible).
    void StopPropagation();
    // Stops the event before any further listener.
    void StopImmediatePropagation();
    bool IsPropagating() const { return !stopped_; }
    bool IsImmediatePropagating() const { return !stopped_immediately_; }

    void SetCurrentElement(Element* element) { current_ = element; }
    void SetPhase(EventPhase phase) { phase_ = phase; }

private:
    Element* target_;
    Element* current_ = nullptr;
    String type_;
    EventId id_;
    EventPhase phase_ = EventPhase::None;
    Dictionary parameters_;
    bool interruptible_;
    bool stopped_ = false;
    bool stopped_immediately_ = false;
};

}  // namespace Rml
