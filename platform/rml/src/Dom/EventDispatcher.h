#pragma once

#include "Rml/Element.h"

namespace Rml
{

// Sends an event through the three phases: capture from the root down to the target's
// parent, the target, then bubbling back up; default actions after.
class EventDispatcher
{
public:
    // False when a listener stopped the event.
    static bool Dispatch(Element& target, const String& type, const Dictionary& parameters, bool interruptible,
                         bool bubbles);
};

}  // namespace Rml
