#pragma once
// Points the overlay font at the system's copy of the same typeface, for tests and benchmarks of
// code that makes its own overlay labels.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "FontData.h"
#include "WholeFile.h"

namespace multiviewer::testing
{

inline constexpr const char* kSystemOverlayFontPath = "/usr/share/fonts/truetype/lato/Lato-Bold.ttf";

inline void UseSystemOverlayFont()
{
    static const std::string bytes = [] {
        std::optional<std::string> content = ReadWholeFile(kSystemOverlayFontPath);
        if (!content)
        {
            throw std::runtime_error("cannot open the test font");
        }
        return std::move(*content);
    }();
    SetFontData(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

}  // namespace multiviewer::testing
