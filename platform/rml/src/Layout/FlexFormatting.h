#pragma once

#include "LayoutTypes.h"

namespace Rml
{

// Flex layout of a container's children: lines along the main axis (wrapping when allowed),
// free space shared by flex-grow or taken back by flex-shrink, justify-content along the main
// axis, align-items and align-self across it, gaps between items and lines.
ContentExtent LayoutFlex(Element& container, float content_width, float content_height, PendingAbsoluteList* absolutes);

}  // namespace Rml
