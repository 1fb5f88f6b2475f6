#pragma once

#include "Rml/Types.h"
#include "Rml/Vector2.h"

namespace Rml
{

// Whether the source names a vector image (its path, before any query, ends in ".svg"): the
// render interface rasterises those at the size a "w" and "h" query asks for, in dp.
bool IsVectorImage(const String& source);

// A size in window pixels as whole dp, the nearest ones: an image styled in dp comes out exact.
Vector2i SizeInWholeDp(Vector2f pixels, float dp_ratio);

// The source asking for the image at `size` dp. A query already there stays; the size goes
// after it, where it wins.
String SourceWithSize(const String& source, Vector2i size);

}  // namespace Rml
