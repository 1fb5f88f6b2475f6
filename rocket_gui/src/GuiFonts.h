#pragma once

#include "Rocket.h"

#include <vector>

namespace multiviewer
{

// The faces the GUI loads at start, laid out in gui/font at build time from Debian's
// fonts-lato: regular (the default face), italic, medium and bold. Characters they lack come
// from installed fonts.
inline std::vector<FontFaceEntry> GuiFontFaces()
{
    return {{"gui/font/Lato-Regular.ttf", false},
            {"gui/font/Lato-Italic.ttf", false},
            {"gui/font/Lato-Medium.ttf", false},
            {"gui/font/Lato-Bold.ttf", false}};
}

}  // namespace multiviewer
