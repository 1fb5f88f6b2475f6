// Turns received pictures into the pixel layout a receiver asked for.
#pragma once

#include <cstdint>
#include <vector>

#include "NDIlib.h"
#include "VideoLayout.h"

namespace ndi_layer
{

// The layout a receiver with this colour format delivers for a picture sent in sentFourCC.
// Planar 4:2:0 pictures are always delivered as sent.
NDIlib_FourCC_video_type_e DeliveredFourCC(NDIlib_recv_color_format_e format, NDIlib_FourCC_video_type_e sentFourCC);

// Converts a picture between two layouts that DeliveredFourCC pairs. Source and destination are
// described by their planes (any strides). Returns false for a pair it does not convert.
bool ConvertPicture(NDIlib_FourCC_video_type_e fromFourCC, const std::vector<Plane>& fromPlanes, const uint8_t* from,
                    NDIlib_FourCC_video_type_e toFourCC, const std::vector<Plane>& toPlanes, uint8_t* to);

}  // namespace ndi_layer
