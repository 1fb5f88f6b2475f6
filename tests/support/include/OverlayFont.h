#pragma once
// Points the overlay font at the system's copy of the same typeface, for tests and benchmarks of
// code that makes its own overlay labels. Reads the file itself, so that programs linking only
// the video pipeline can use it.

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "FontData.h"

namespace multiviewer::testing
{

inline constexpr const char* kSystemOverlayFontPath = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";

inline void UseSystemOverlayFont()
{
    static const std::string bytes = [] {
        std::ifstream file(kSystemOverlayFontPath, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (!file || content.empty())
        {
            throw std::runtime_error("cannot open the test font");
        }
        return content;
    }();
    SetFontData(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

}  // namespace multiviewer::testing
