#pragma once

#include <optional>
#include <string>

namespace multiviewer
{

// Splits an image source into its path and the "w" and "h" values of its query
// ("gui/img/x.svg?w=32&h=16"). Without a query the path is the whole source and both values
// are -1; with one, values the query does not give keep what the caller passed in. Values are
// read like atoi (leading blanks and a sign, up to the first other character, 0 without
// digits); a later piece overrides an earlier one.
void ParseTextureSource(const std::string& source, int& width, int& height, std::string& path);

// The number of a "video://N" source; empty for any other source.
std::optional<int> VideoSlotOfSource(const std::string& path);

// Sizes of an SVG texture: the size reported to the document in density-independent pixels,
// the size of the rasterised image in pixels and the scale from document units to pixels.
struct SvgTextureSize
{
    int reportedWidth = 0;
    int reportedHeight = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    float scale = 0.0f;
};

// Largest side of a rasterised SVG; anything bigger is refused rather than allocated.
constexpr int MaxSvgPixels = 8192;

// From the document's natural size, the query's w and h (values below 1 count as not given:
// the missing one keeps the aspect ratio) and the pixel ratio of the GUI. Empty when the
// natural size is not a positive finite size, or the image would be empty or larger than
// MaxSvgPixels on a side.
std::optional<SvgTextureSize> ComputeSvgTextureSize(float naturalWidth, float naturalHeight, int queryWidth,
                                                    int queryHeight, float pixelRatio);

}  // namespace multiviewer
