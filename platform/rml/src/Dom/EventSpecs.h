#pragma once

#include "Rml/Event.h"

namespace Rml
{

// Whether a defined event can be stopped and whether it bubbles.
void GetEventBehaviour(EventId id, bool& interruptible, bool& bubbles);

}  // namespace Rml
