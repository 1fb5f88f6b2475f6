#pragma once

#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../Layout/TextMetrics.h"
#include "ElementGeometry.h"

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace Rml
{

// Text with FreeType: the registered faces (the first that is not a fallback is the face;
// fallbacks give glyphs it lacks), one glyph atlas per pixel size made with GenerateTexture
// and grown as glyphs are added, advances with kerning. Once a face is loaded it measures
// text for layout too.
class FontEngine : public TextMetrics
{
public:
    static FontEngine& Instance();
    ~FontEngine() override;

    // Opens the faces registered with LoadFontFace; false when none could be opened.
    bool LoadFaces();
    bool HasFace() const { return !faces_.empty(); }
    // Appends glyph quads for the text, its baseline starting at `baseline`.
    void AddText(ElementGeometry& geometry, std::string_view utf8, float font_size, Vector2f baseline, Colourb colour);
    // Grows whenever an atlas texture is made again: text geometry made before must be rebuilt.
    unsigned Generation() const { return generation_; }
    void ReleaseTextures();
    void Clear();

    float StringWidth(std::string_view utf8, float font_size) override;
    float Ascent(float font_size) override;
    float Descent(float font_size) override;

private:
    struct Glyph
    {
        int x = 0, y = 0, width = 0, height = 0;
        int bearing_x = 0, bearing_y = 0;
        float advance = 0.0f;
        unsigned face = 0;
        unsigned index = 0;
    };
    struct SizedFace
    {
        int pixel_size = 0;
        std::unordered_map<uint32_t, Glyph> glyphs;
        std::vector<byte> atlas;  // RGBA, atlas_width wide
        int atlas_height = 0;
        int shelf_x = 0, shelf_y = 0, shelf_height = 0;
        TextureHandle texture = 0;
        RenderInterface* owner = nullptr;
        bool atlas_changed = true;
        float ascent = 0.0f, descent = 0.0f;
    };
    static constexpr int atlas_width = 512;
    static constexpr int max_atlas_height = 4096;

    SizedFace* Size(float font_size);
    const Glyph& GetGlyph(SizedFace& size, uint32_t code_point);
    bool Pack(SizedFace& size, int width, int height, int& x, int& y);
    float Kerning(const SizedFace& size, const Glyph& previous, const Glyph& next);
    TextureHandle Texture(SizedFace& size, RenderInterface* render_interface);

    FT_Library library_ = nullptr;
    std::vector<FT_Face> faces_;
    std::map<int, SizedFace> sizes_;
    unsigned generation_ = 0;
};

// Decodes one code point of UTF-8 at offset and advances it; malformed bytes give U+FFFD.
uint32_t NextUtf8(std::string_view text, size_t& offset);

}  // namespace Rml
