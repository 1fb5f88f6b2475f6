#include "TextureSource.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace multiviewer
{

namespace
{

// atoi without its undefined overflow: out-of-range values are clamped.
int ReadDecimal(const std::string& text)
{
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // strtol saturates at LONG_MAX or LONG_MIN, and the clamp brings that into int range. For
    // example, "99999999999" becomes INT_MAX.
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

}  // namespace

void ParseTextureSource(const std::string& source, int& width, int& height, std::string& path)
{
    // Only the first '?' splits the source; any later '?' belongs to the query.
    const size_t question = source.find('?');
    if (question == std::string::npos)
    {
        path = source;
        width = -1;
        height = -1;
        return;
    }
    path = source.substr(0, question);
    std::istringstream query(source.substr(question + 1));
    std::string piece;
    while (std::getline(query, piece, '&'))
    {
        const size_t equals = piece.find('=');
        // Pieces without '=' are skipped, and keys must match exactly, so "W=3" changes nothing.
        if (equals == std::string::npos)
            continue;
        const std::string key = piece.substr(0, equals);
        if (key == "w")
            width = ReadDecimal(piece.substr(equals + 1));
        else if (key == "h")
            height = ReadDecimal(piece.substr(equals + 1));
    }
}

std::optional<int> VideoSlotOfSource(const std::string& path)
{
    static const std::string prefix = "video://";
    if (path.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return ReadDecimal(path.substr(prefix.size()));
}

std::optional<SvgTextureSize> ComputeSvgTextureSize(float naturalWidth, float naturalHeight, int queryWidth,
                                                    int queryHeight, float pixelRatio)
{
    // The negated form also rejects NaN, which fails every comparison.
    if (!(std::isfinite(naturalWidth) && std::isfinite(naturalHeight) && naturalWidth > 0 && naturalHeight > 0))
        return std::nullopt;
    const bool widthGiven = queryWidth >= 1;
    const bool heightGiven = queryHeight >= 1;
    float width = naturalWidth;
    float height = naturalHeight;
    if (widthGiven && heightGiven)
    {
        width = static_cast<float>(queryWidth);
        height = static_cast<float>(queryHeight);
    }
    else if (widthGiven)
    {
        width = static_cast<float>(queryWidth);
        // With width only, the aspect ratio is kept. For example, natural 100x50 with w=40 gives
        // height 20.
        height = width / naturalWidth * naturalHeight;
    }
    else if (heightGiven)
    {
        height = static_cast<float>(queryHeight);
        width = height / naturalHeight * naturalWidth;
    }

    SvgTextureSize size;
    const float limit = static_cast<float>(MaxSvgPixels);
    // The limit is checked before the int casts so they cannot overflow. For example, 8192.5
    // rounds up to 8193 and is refused.
    if (!(std::ceil(width) <= limit && std::ceil(height) <= limit))
        return std::nullopt;
    size.reportedWidth = static_cast<int>(std::ceil(width));
    size.reportedHeight = static_cast<int>(std::ceil(height));
    // At pixel ratio 2, a reported 40x20 becomes an 80x40 raster.
    width *= pixelRatio;
    height *= pixelRatio;
    if (!(width >= 1.0f && height >= 1.0f && width <= limit && height <= limit))
        return std::nullopt;
    size.pixelWidth = static_cast<int>(width);
    size.pixelHeight = static_cast<int>(height);
    // The scale comes from the longer natural side. For example, natural 100x50 rendered 80 wide
    // gives 0.8.
    size.scale = naturalHeight > naturalWidth ? height / naturalHeight : width / naturalWidth;
    return size;
}

}  // namespace multiviewer
