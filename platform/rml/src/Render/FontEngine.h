#pragma once

#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "../Layout/TextMetrics.h"
#include "ElementGeometry.h"
#include "FontFaceInfo.h"
#include "SystemFontFallback.h"

typedef struct FT_LibraryRec_* FT_Library;

namespace Rml
{

// Text with FreeType. Each text picks one of the registered faces by family, weight and slant
// (the default family is that of the first face that is not a fallback); characters that face
// lacks come from the fallback faces, then from installed fonts found through fontconfig.
// One glyph atlas per face and pixel size, made with GenerateTexture and grown as glyphs are
// added; advances with kerning. Once a face is loaded it measures text for layout too.
class FontEngine : public TextMetrics
{
public:
    static FontEngine& Instance();
    ~FontEngine() override;

    // Opens the faces registered with LoadFontFace; false when none could be opened.
    bool LoadFaces();
    bool HasFace() const { return registered_count_ > 0; }
    // Appends glyph quads for the text, its baseline starting at `baseline`.
    void AddText(ElementGeometry& geometry, std::string_view utf8, const FontSpec& font, Vector2f baseline,
                 Colourb colour);
    // Grows whenever an atlas texture is made again: text geometry made before must be rebuilt.
    unsigned Generation() const { return generation_; }
    void ReleaseTextures();
    void Clear();

    float StringWidth(std::string_view utf8, const FontSpec& font) override;
    float Ascent(const FontSpec& font) override;
    float Descent(const FontSpec& font) override;

private:
    struct Face
    {
        FT_Face face = nullptr;
        FontFaceInfo info;
        bool fallback = false;
    };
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
        unsigned face = 0;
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
    // A family list, weight and slant asked for before, and the face they chose.
    struct Choice
    {
        String family;
        uint16_t weight;
        bool italic;
        unsigned face;
    };
    static constexpr int atlas_width = 512;
    static constexpr int max_atlas_height = 4096;

    unsigned Choose(const FontSpec& font);
    SizedFace* Size(const FontSpec& font);
    const Glyph& GetGlyph(SizedFace& size, uint32_t code_point);
    // The face that draws the character: the chosen one, a fallback, an installed font.
    unsigned FaceFor(unsigned chosen, uint32_t code_point);
    bool Pack(SizedFace& size, int width, int height, int& x, int& y);
    float Kerning(const SizedFace& size, const Glyph& previous, const Glyph& next);
    TextureHandle Texture(SizedFace& size, RenderInterface* render_interface);

    FT_Library library_ = nullptr;
    // The registered faces first, then installed fonts as characters needed them.
    std::vector<Face> faces_;
    size_t registered_count_ = 0;
    unsigned default_face_ = 0;
    std::map<std::pair<String, int>, unsigned> installed_;  // file and index to face
    SystemFontFallback system_fallback_;
    std::vector<Choice> choices_;
    std::map<std::pair<unsigned, int>, SizedFace> sizes_;  // face and pixel size
    unsigned generation_ = 0;
};

// Decodes one code point of UTF-8 at offset and advances it; malformed bytes give U+FFFD.
uint32_t NextUtf8(std::string_view text, size_t& offset);

}  // namespace Rml
