#pragma once

#include <cstdint>

#include "Rml/Types.h"

typedef struct FT_FaceRec_* FT_Face;

namespace Rml
{

// How style sheets name a face: its family (lower case), weight (100 to 900) and slant.
struct FontFaceInfo
{
    String family;
    uint16_t weight = 400;
    bool italic = false;
};

// Read from the font: the typographic family when the font names one (so "Lato Medium" is
// the family "lato" at weight 500), else FreeType's family name; the OS/2 weight class, else
// the bold flag.
FontFaceInfo ReadFontFaceInfo(FT_Face face);

// Lower case of ASCII letters, for comparing family names.
String LowerAscii(std::string_view text);

}  // namespace Rml
