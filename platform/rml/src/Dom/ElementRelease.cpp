/*
 * Defers the destruction of elements released while any event dispatch runs. Each live
 * DispatchScope raises a depth counter. ElementReleaser queues elements while that depth is above
 * zero and destroys them at once otherwise. ReleasePendingElements empties the queue once no
 * dispatch is running.
 */
#include "ElementRelease.h"

#include <vector>

#include "Rml/Element.h"
#include "Rml/ElementInstancer.h"
#include "ElementTreeAccess.h"

namespace Rml
{
namespace
{

// Nesting depth of live DispatchScope objects. Nested dispatches raise it further, and the queue
// waits until the outermost one ends.
int dispatch_depth = 0;

std::vector<Element*>& Pending()
{
    // A function-local static, so the queue is created on first use.
    static std::vector<Element*> pending;
    return pending;
}

}  // namespace

DispatchScope::DispatchScope()
{
    ++dispatch_depth;
}

DispatchScope::~DispatchScope()
{
    --dispatch_depth;
}

bool IsDispatching()
{
    return dispatch_depth > 0;
}

void ReleaseElementNow(Element* element)
{
    ElementInstancer* instancer = ElementTreeAccess::Instancer(*element);
    if (instancer)
        instancer->ReleaseElement(element);
    else
        delete element;
}

void ReleasePendingElements()
{
    if (IsDispatching())
        return;
    // Releasing may run listeners' OnDetach, which may release more: loop until empty.
    while (!Pending().empty())
    {
        std::vector<Element*> batch;
        // Swapping moves the queue into a local batch, so elements queued during these releases go
        // into a fresh list instead of the one being iterated.
        batch.swap(Pending());
        for (Element* element : batch)
            ReleaseElementNow(element);
    }
}

void ElementReleaser::operator()(Element* element) const noexcept
{
    if (!element)
        return;
    if (IsDispatching())
        Pending().push_back(element);
    else
        ReleaseElementNow(element);
}

}  // namespace Rml
