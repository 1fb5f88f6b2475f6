#pragma once

#include <Rml/Matrix4f.h>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace multiviewer
{

// The composed picture is shown in an overview card scaled down; for some combinations of window
// size, output resolution and layout the scaling leaves stray edge pixels of the tiles' borders
// in the thumbnail, so its edges are trimmed by a texture matrix.

// Texture matrix that samples a width x height picture without the given margins in pixels:
// u' = sx (u + left / width), v' = sy (v + top / height).
Rml::Matrix4f MakeCropMatrix(int left, int top, int right, int bottom, int width, int height);

// Key of a crop: the window's resolution class (the render interface's), 256 times the layout's
// class and 65536 times the output resolution's band.
uint32_t ThumbnailCropKey(int windowClass, int layout, int resolutionPreset);

// The crops by key, built once at start.
const std::unordered_map<uint32_t, Rml::Matrix4f>& ThumbnailCropTable();

// The crop for a multiview shown in a window of that resolution class; none when it is shown
// whole.
std::optional<Rml::Matrix4f> FindThumbnailCrop(int windowClass, int layout, int resolutionPreset);

}  // namespace multiviewer
