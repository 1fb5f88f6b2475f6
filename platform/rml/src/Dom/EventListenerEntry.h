#pragma once

#include <memory>

#include "Rml/EventListener.h"
#include "Rml/Types.h"

namespace Rml
{

// One listener attached to an element. The dispatcher works on a copy of the element's
// entries; `attached` turns false when the listener is removed, so a listener removed by an
// earlier one is skipped, and `alive` (when the listener offers it) when it is deleted.
struct EventListenerEntry
{
    String event;
    EventListener* listener = nullptr;
    bool capture = false;
    bool attached = true;
    std::shared_ptr<bool> alive;

    bool Callable() const { return attached && (!alive || *alive); }
};

}  // namespace Rml
