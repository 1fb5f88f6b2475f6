#include "FontData.h"

#include <climits>
#include <forward_list>
#include <memory>
#include <vector>

#include "VirtualFileSystem.h"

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

void LoadFontData()
{
    std::unique_ptr<CVirtualFileSystem::CFile> file = CVirtualFileSystem::GetInstance()->Open(kOverlayFontPath);
    if (!file || file->Size() > static_cast<std::size_t>(INT_MAX))
    {
        return;
    }
    std::vector<unsigned char> bytes(file->Size());
    if (file->Read(bytes.data(), bytes.size()) != bytes.size())
    {
        return;
    }
    LoadedFonts().push_front(std::move(bytes));
    const std::vector<unsigned char>& kept = LoadedFonts().front();
    SetFontData(kept.data(), static_cast<int>(kept.size()));
}

}  // namespace multiviewer
