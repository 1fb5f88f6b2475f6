// Names and default behaviour of the events the library sends.
#include "EventSpecs.h"

#include <array>

namespace Rml
{
namespace
{

// One row per event id, with its name and whether listeners can stop it and whether it bubbles.
struct EventSpec
{
    EventId id;
    String name;
    bool interruptible;
    bool bubbles;
};

// The table is built once on first call and indexed by the numeric EventId. Rows must stay in enum
// order because GetEventName and GetEventBehaviour index by value, while GetEventId searches by
// name.
const std::array<EventSpec, static_cast<size_t>(EventId::NumDefinedIds)>& Specs()
{
    static const std::array<EventSpec, static_cast<size_t>(EventId::NumDefinedIds)> specs = {{
        {EventId::Invalid, "", false, false},
        {EventId::Mousedown, "mousedown", true, true},
        {EventId::Mouseup, "mouseup", true, true},
        {EventId::Click, "click", true, true},
        {EventId::Dblclick, "dblclick", true, true},
        {EventId::Mouseover, "mouseover", true, true},
        {EventId::Mouseout, "mouseout", true, true},
        {EventId::Mousemove, "mousemove", true, true},
        {EventId::Mousescroll, "mousescroll", true, true},
        {EventId::Focus, "focus", false, false},
        {EventId::Blur, "blur", false, false},
        {EventId::Keydown, "keydown", true, true},
        {EventId::Keyup, "keyup", true, true},
        {EventId::Textinput, "textinput", true, true},
        {EventId::Change, "change", false, true},
        {EventId::Show, "show", false, false},
        {EventId::Hide, "hide", false, false},
        {EventId::Load, "load", false, false},
        {EventId::Unload, "unload", false, false},
        {EventId::Resize, "resize", false, false},
        {EventId::Scroll, "scroll", false, true},
        {EventId::Dragstart, "dragstart", true, true},
        {EventId::Drag, "drag", true, true},
        {EventId::Dragend, "dragend", true, true},
        {EventId::Dragover, "dragover", true, true},
        {EventId::Dragmove, "dragmove", true, true},
        {EventId::Dragout, "dragout", true, true},
        {EventId::Dragdrop, "dragdrop", true, true},
        {EventId::Submit, "submit", true, true},
    }};
    return specs;
}

}  // namespace

const String& GetEventName(EventId id)
{
    size_t index = static_cast<size_t>(id);
    // An id outside the table falls back to row 0, the Invalid row.
    return Specs()[index < Specs().size() ? index : 0].name;
}

EventId GetEventId(const String& name)
{
    // A linear search. The empty-name check means an empty string never matches the Invalid row
    // and instead reaches the fallback below.
    for (const auto& spec : Specs())
        if (spec.name == name && !name.empty())
            return spec.id;
    return EventId::Invalid;
}

void GetEventBehaviour(EventId id, bool& interruptible, bool& bubbles)
{
    size_t index = static_cast<size_t>(id);
    // An out-of-range id behaves like Invalid, so both outputs become false.
    const EventSpec& spec = Specs()[index < Specs().size() ? index : 0];
    interruptible = spec.interruptible;
    bubbles = spec.bubbles;
}

// The id is looked up from the type name, so a name missing from the table gives EventId::Invalid.
Event::Event(Element* target, String type, Dictionary parameters, bool interruptible)
    : target_(target), type_(std::move(type)), id_(GetEventId(type_)), parameters_(std::move(parameters)),
      interruptible_(interruptible)
{}

void Event::StopPropagation()
{
    // Events built as non-interruptible, such as focus, show or change from the table, ignore stop
    // requests, so their dispatch returns true.
    if (interruptible_)
        stopped_ = true;
}

void Event::StopImmediatePropagation()
{
    // This sets both flags, which also stops the rest of the current element's listeners, not only
    // the later elements.
    if (interruptible_)
        stopped_ = stopped_immediately_ = true;
}

}  // namespace Rml
