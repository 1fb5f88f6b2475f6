#pragma once

#include "LayoutTypes.h"

namespace Rml
{

// Normal flow: blocks stacked downwards, runs of inline content in line boxes between them.
ContentExtent LayoutBlockFlow(Element& element, float content_width, float content_height,
                              PendingAbsoluteList* absolutes);

}  // namespace Rml
