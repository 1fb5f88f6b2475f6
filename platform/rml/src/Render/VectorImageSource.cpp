/*
 * Helpers for asking the render interface for a vector image at a size in dp.
 */
#include "VectorImageSource.h"

#include <cmath>
#include <string_view>

namespace Rml
{

bool IsVectorImage(const String& source)
{
    const std::string_view path = std::string_view(source).substr(0, source.find('?'));
    return path.size() >= 4 && path.substr(path.size() - 4) == ".svg";
}

Vector2i SizeInWholeDp(Vector2f pixels, float dp_ratio)
{
    if (!(dp_ratio > 0.0f))
        return {};
    // Example: 150 by 75 pixels at ratio 1.5 gives 100 by 50. A ratio not above zero, NaN
    // included, gives 0 by 0.
    return {static_cast<int>(std::lround(pixels.x / dp_ratio)), static_cast<int>(std::lround(pixels.y / dp_ratio))};
}

String SourceWithSize(const String& source, Vector2i size)
{
    // Example: size 10 by 20 turns "a.svg" into "a.svg?w=10&h=20", and "a.svg?x=1" into
    // "a.svg?x=1&w=10&h=20".
    const char separator = source.find('?') == String::npos ? '?' : '&';
    return source + separator + "w=" + std::to_string(size.x) + "&h=" + std::to_string(size.y);
}

}  // namespace Rml
