#include "FontFaceInfo.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H

namespace Rml
{
namespace
{

// The typographic family (name 16) in a Windows Unicode or a Mac Roman record; empty when
// the font has none. Only its ASCII characters are kept: family names in style sheets are
// compared as ASCII.
String TypographicFamily(FT_Face face)
{
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i)
    {
        FT_SfntName name{};
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY)
            continue;
        String family;
        if (name.platform_id == TT_PLATFORM_MICROSOFT)
        {
            // UTF-16, big-endian.
            for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
                if (name.string[k] == 0 && name.string[k + 1] < 0x80)
                    family += static_cast<char>(name.string[k + 1]);
        }
        else if (name.platform_id == TT_PLATFORM_MACINTOSH)
        {
            for (FT_UInt k = 0; k < name.string_len; ++k)
                if (name.string[k] < 0x80)
                    family += static_cast<char>(name.string[k]);
        }
        if (!family.empty())
            return family;
    }
    return {};
}

}  // namespace

String LowerAscii(std::string_view text)
{
    String lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

FontFaceInfo ReadFontFaceInfo(FT_Face face)
{
    FontFaceInfo info;
    String family = TypographicFamily(face);
    if (family.empty() && face->family_name)
        family = face->family_name;
    info.family = LowerAscii(family);
    info.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWeightClass >= 100 && os2->usWeightClass <= 900)
        info.weight = os2->usWeightClass;
    else
        info.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    return info;
}

}  // namespace Rml
