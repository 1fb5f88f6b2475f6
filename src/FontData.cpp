#include "FontData.h"

#include <climits>
#include <forward_list>

namespace multiviewer
{
namespace
{

FontBytes& FontData()
{
    static FontBytes bytes;
    return bytes;
}

// Every buffer that FontData ever pointed at stays alive: a label's memory face keeps reading
// the bytes it was opened on.
std::forward_list<std::vector<unsigned char>>& LoadedFonts()
{
    static std::forward_list<std::vector<unsigned char>> fonts;
    return fonts;
}

}  // namespace

const FontBytes& GetFontData()
{
    return FontData();
}

void SetFontData(const unsigned char* data, int size)
{
    FontData() = {data, size};
}

void LoadFontData(const FontFileReader& readFile)
{
    std::optional<std::vector<unsigned char>> bytes = readFile(kOverlayFontPath);
    if (!bytes || bytes->size() > static_cast<std::size_t>(INT_MAX))
    {
        return;
    }
    LoadedFonts().push_front(std::move(*bytes));
    const std::vector<unsigned char>& kept = LoadedFonts().front();
    SetFontData(kept.data(), static_cast<int>(kept.size()));
}

}  // namespace multiviewer
