// Screenshots of the views are saved as PNG files for people to look at. At 4K a test saves
// several, and stb's own encoder (per-row filter search, its small deflate) took seconds each,
// more than the drawing they show. Rows are written unfiltered and deflated by zlib at its
// fastest level: a tenth of the time for files no larger.
#include "GuiTestContext.h"

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace
{

unsigned char* DeflateFast(unsigned char* data, int length, int* outLength, int /*quality*/)
{
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (out && compress2(out, &size, data, static_cast<uLong>(length), Z_BEST_SPEED) == Z_OK)
    {
        *outLength = static_cast<int>(size);
        return out;
    }
    std::free(out);
    return nullptr;
}

}  // namespace

// A private copy of the writer, so that its deflate can be zlib's without touching the shared
// library's.
#define STBIW_ZLIB_COMPRESS DeflateFast
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

void SavePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    stbi_write_force_png_filter = 0;
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4))
        throw std::runtime_error("cannot write " + path);
}
