// The frames a receiver got from its sender, as records of the public API that own their bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "NDIlib.h"

namespace ndi_layer {

struct ReceivedVideo {
  NDIlib_video_frame_v2_t frame;  // p_data and p_metadata point into this record
  std::unique_ptr<uint8_t[]> pixels;
  std::string metadata;
};

struct ReceivedAudio {
  NDIlib_audio_frame_v3_t frame;  // p_data and p_metadata point into this record
  std::vector<float> samples;
  std::string metadata;
};

struct ReceivedMetadata {
  NDIlib_metadata_frame_t frame;  // p_data points into text
  std::vector<char> text;         // zero-terminated
};

}  // namespace ndi_layer
