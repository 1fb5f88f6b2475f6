#pragma once
// Points the overlay font at the system's copy of the same typeface, for tests and benchmarks of
// code that makes its own overlay labels.

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "FontData.h"

namespace multiviewer::testing
{

inline constexpr const char* kSystemOverlayFontPath = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";

inline void UseSystemOverlayFont()
{
    static const std::vector<unsigned char> bytes = [] {
        std::ifstream file(kSystemOverlayFontPath, std::ios::binary);
        if (!file)
        {
            throw std::runtime_error("cannot open the test font");
        }
        return std::vector<unsigned char>(std::istreambuf_iterator<char>(file), {});
    }();
    SetFontData(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace multiviewer::testing
