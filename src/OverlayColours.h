#pragma once
// Colours of the cell overlays as (Y, Cb, Cr) triples of the composed 4:2:2 picture.

#include <vector>

#include "DrawingHelpers.h"

namespace multiviewer
{

inline constexpr Colour3 kIdleBorderColour{18, 128, 128};
inline constexpr Colour3 kPreviewTallyColour{157, 49, 28};
inline constexpr Colour3 kProgramTallyColour{76, 84, 255};
// The name box and the frame-rate box, blended over the picture with kOverlayBoxAlpha.
inline constexpr Colour3 kOverlayBoxColour{15, 128, 128};
inline constexpr float kOverlayBoxAlpha = 0.7f;
inline constexpr Colour3 kLabelTextColour{255, 128, 128};

// The audio-meter scale from its bottom (entry 0) to its top (entry 99): green up to entry 59,
// then through orange (entry 79) to red (entry 99).
extern const std::vector<Colour3> AudioMeterGradientYCbCr;

}  // namespace multiviewer
