#pragma once

#include <cstdint>

#include "ComputedValues.h"

namespace Rml
{

// What style keeps per element between updates.
struct ElementStyle
{
    ComputedValues values;
    // Hash of the element's classes, id and pseudo-classes that appear left of a combinator in
    // some rule; when it changes, the descendants are resolved again.
    uint64_t descendant_signature = 0;
};

}  // namespace Rml
