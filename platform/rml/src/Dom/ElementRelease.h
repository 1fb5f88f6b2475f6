#pragma once

namespace Rml
{

class Element;

// While an event is dispatched, elements released by handlers wait here, so that the element
// running a handler, or its ancestors, stay valid until the dispatch returns.
class DispatchScope
{
public:
    DispatchScope();
    ~DispatchScope();
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;
};

bool IsDispatching();
// Destroys the element now, through the instancer that made it.
void ReleaseElementNow(Element* element);
// Destroys what waited for the end of dispatching; no-op while a dispatch is running.
void ReleasePendingElements();

}  // namespace Rml
