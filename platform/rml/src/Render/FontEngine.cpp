/*
 * Turns text into textured quads with FreeType. Choose picks a face for each family list, weight
 * and slant, and Size keeps one SizedFace per face and whole-pixel size. GetGlyph renders each
 * character once into that size's shelf-packed RGBA atlas, using FaceFor to find a face that has
 * it. AddText and StringWidth share the same decoding and kerning. Texture uploads the atlas again
 * after glyphs are added and bumps the generation, so cached text geometry is rebuilt.
 */
#include "FontEngine.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FontFaces.h"
#include "Rml/Log.h"

namespace Rml
{

uint32_t NextUtf8(std::string_view text, size_t& offset)
{
    // Offset must be below text.size() on entry. Bytes below 0x80 are returned as they are.
    unsigned char lead = static_cast<unsigned char>(text[offset++]);
    if (lead < 0x80)
        return lead;
    // Leads 0xF0..0xF7 take three continuation bytes, 0xE0..0xEF take two and 0xC2..0xDF take one;
    // 0x80..0xC1 cannot start a character.
    int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (extra < 0)
        return 0xFFFD;
    // Keeps the lead's payload bits. For example, 0xC3 0xA9 gives (0xC3 & 0x1F) << 6 | (0xA9 &
    // 0x3F) = 0xE9.
    uint32_t code_point = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i)
    {
        // A short or broken sequence yields U+FFFD and leaves offset at the offending byte, so
        // that byte is decoded next.
        if (offset >= text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80)
            return 0xFFFD;
        code_point = (code_point << 6) | (static_cast<unsigned char>(text[offset++]) & 0x3F);
    }
    return code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF) ? 0xFFFD : code_point;
}

FontEngine& FontEngine::Instance()
{
    // A function-local static, built on first use.
    static FontEngine engine;
    return engine;
}

FontEngine::~FontEngine()
{
    // Textures are not released here: the render interface may be gone by now.
    for (Face& face : faces_)
        FT_Done_Face(face.face);
    if (library_)
        FT_Done_FreeType(library_);
}

bool FontEngine::LoadFaces()
{
    // LoadFaces may run again. Clear drops textures, caches and the old faces first, so no cached
    // face index outlives its face.
    Clear();
    if (!library_ && FT_Init_FreeType(&library_) != 0)
    {
        Log::Message(Log::LT_ERROR, "FreeType could not be started");
        return false;
    }
    for (const FontFaces::Face& registered : FontFaces::Instance().Faces())
    {
        FT_Face ft_face = nullptr;
        // FreeType reads the face from the bytes FontFaces keeps in memory, without copying them,
        // so that buffer must outlive the face.
        if (FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(registered.data.data()),
                               static_cast<FT_Long>(registered.data.size()), 0, &ft_face) != 0)
        {
            Log::Message(Log::LT_ERROR, "Font face %s is not a font FreeType can read", registered.path.c_str());
            continue;
        }
        faces_.push_back({ft_face, ReadFontFaceInfo(ft_face), registered.fallback});
    }
    // Only these first faces take part in family matching; installed fonts that FaceFor opens
    // later come after them.
    registered_count_ = faces_.size();
    default_face_ = 0;
    // The default is the first non-fallback face, or face 0 when every face is a fallback.
    for (unsigned i = 0; i < faces_.size(); ++i)
        if (!faces_[i].fallback)
        {
            default_face_ = i;
            break;
        }
    SetTextMetrics(faces_.empty() ? nullptr : this);
    return !faces_.empty();
}

void FontEngine::ReleaseTextures()
{
    // Each atlas is marked changed, so Texture uploads it again on its next use.
    for (auto& [pixels, size] : sizes_)
    {
        if (size.texture && size.owner)
            size.owner->ReleaseTexture(size.texture);
        size.texture = 0;
        size.atlas_changed = true;
    }
    ++generation_;
}

void FontEngine::Clear()
{
    ReleaseTextures();
    sizes_.clear();
    choices_.clear();
    installed_.clear();
    for (Face& face : faces_)
        FT_Done_Face(face.face);
    faces_.clear();
    registered_count_ = 0;
    SetTextMetrics(nullptr);
}

unsigned FontEngine::Choose(const FontSpec& font)
{
    // A linear search over earlier requests, comparing the family list exactly as it was written.
    for (const Choice& choice : choices_)
        if (choice.weight == font.weight && choice.italic == font.italic && choice.family == font.family)
            return choice.face;
    // The first family of the list that a registered face has, else the default face's.
    String family = faces_[default_face_].info.family;
    // Splits the list at commas and trims spaces and quotes from both ends, so " 'Open Sans',
    // serif" tries "open sans" and then "serif".
    for (size_t start = 0; start < font.family.size();)
    {
        size_t comma = std::min(font.family.find(',', start), font.family.size());
        std::string_view name = font.family.substr(start, comma - start);
        start = comma + 1;
        while (!name.empty() && (name.front() == ' ' || name.front() == '"' || name.front() == '\''))
            name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '"' || name.back() == '\''))
            name.remove_suffix(1);
        const String wanted = LowerAscii(name);
        if (std::any_of(faces_.begin(), faces_.begin() + static_cast<long>(registered_count_),
                        [&](const Face& face) { return face.info.family == wanted; }))
        {
            family = wanted;
            break;
        }
    }
    // Within the family: the slant asked for first, then the nearest weight; between two
    // equally near, the heavier one for bold requests and the lighter one otherwise.
    unsigned best = default_face_;
    // Larger than any possible score, so the first face of the family is always taken as a
    // starting point.
    int best_score = 1 << 30;
    for (unsigned i = 0; i < registered_count_; ++i)
    {
        const FontFaceInfo& info = faces_[i].info;
        if (info.family != family)
            continue;
        const int distance = std::abs(static_cast<int>(info.weight) - static_cast<int>(font.weight));
        // Breaks ties. Asking for 600 between faces of 500 and 700 scores 700 at 200 and 500 at
        // 201. Asking for 400 between 300 and 500 favours 300.
        const bool wrong_side = font.weight > 500 ? info.weight < font.weight : info.weight > font.weight;
        // For weights from 100 to 900, the slant penalty outweighs any weight term (at most 2 *
        // 800 + 1), so the right slant wins whenever the family has it.
        const int score = (info.italic != font.italic ? 100000 : 0) + 2 * distance + (wrong_side ? 1 : 0);
        if (score < best_score)
        {
            best_score = score;
            best = i;
        }
    }
    // Cached even when the default family was used, so each distinct request searches the faces
    // once.
    choices_.push_back({String(font.family), font.weight, font.italic, best});
    return best;
}

FontEngine::SizedFace* FontEngine::Size(const FontSpec& font)
{
    if (registered_count_ == 0)
        return nullptr;
    // Sizes are whole pixels, within what a screen can show.
    const int pixels = std::clamp(static_cast<int>(std::lround(font.size)), 1, 512);
    const unsigned face = Choose(font);
    // Two specs that choose the same face at the same rounded size share one SizedFace and atlas.
    auto [it, added] = sizes_.try_emplace({face, pixels});
    SizedFace& size = it->second;
    if (added)
    {
        size.face = face;
        size.pixel_size = pixels;
        FT_Face ft_face = faces_[face].face;
        // FreeType metrics are 26.6 fixed point, hence the division by 64. The descender is
        // negative, so it is negated to give a positive descent.
        FT_Set_Pixel_Sizes(ft_face, 0, static_cast<FT_UInt>(pixels));
        size.ascent = static_cast<float>(ft_face->size->metrics.ascender) / 64.0f;
        size.descent = -static_cast<float>(ft_face->size->metrics.descender) / 64.0f;
    }
    return &size;
}

unsigned FontEngine::FaceFor(unsigned chosen, uint32_t code_point)
{
    // A glyph index of 0 is the missing glyph, so a nonzero index means the face has the
    // character.
    if (FT_Get_Char_Index(faces_[chosen].face, code_point) != 0)
        return chosen;
    for (unsigned i = 0; i < faces_.size(); ++i)
        if ((i >= registered_count_ || faces_[i].fallback) && FT_Get_Char_Index(faces_[i].face, code_point) != 0)
            return i;
    // Control characters and blanks never need another font.
    if (code_point < 0x21)
        return chosen;
    SystemFontFallback::Found found;
    if (!system_fallback_.Find(code_point, found))
        return chosen;
    // Each installed file and index is opened once. The map keeps the face it became, or the
    // chosen face when opening failed, so a broken file is not tried again.
    auto known = installed_.find({found.path, found.index});
    if (known != installed_.end())
        return FT_Get_Char_Index(faces_[known->second].face, code_point) != 0 ? known->second : chosen;
    FT_Face ft_face = nullptr;
    if (FT_New_Face(library_, found.path.c_str(), found.index, &ft_face) != 0)
    {
        Log::Message(Log::LT_WARNING, "Installed font %s could not be opened", found.path.c_str());
        installed_[{found.path, found.index}] = chosen;
        return chosen;
    }
    faces_.push_back({ft_face, ReadFontFaceInfo(ft_face), true});
    const unsigned added = static_cast<unsigned>(faces_.size() - 1);
    installed_[{found.path, found.index}] = added;
    // A font found for the character may still lack it; then the chosen face draws its
    // missing-glyph box.
    return FT_Get_Char_Index(ft_face, code_point) != 0 ? added : chosen;
}

bool FontEngine::Pack(SizedFace& size, int width, int height, int& x, int& y)
{
    // One texel of gap is kept to the left of, above, between and below glyphs, so a glyph must be
    // at most atlas_width - 2 wide.
    if (width > atlas_width - 2)
        return false;
    // Shelf packing: glyphs run left to right, and when one would pass the right edge, a new row
    // starts below the tallest glyph of the old row.
    if (size.shelf_x + width + 1 > atlas_width)
    {
        size.shelf_y += size.shelf_height + 1;
        size.shelf_x = 0;
        size.shelf_height = 0;
    }
    int needed = size.shelf_y + height + 1;
    // A full atlas rejects the glyph. GetGlyph then keeps its advance but draws no quad for it.
    if (needed > max_atlas_height)
        return false;
    if (needed > size.atlas_height)
    {
        // Grows to at least 64 rows, otherwise doubles, capped at max_atlas_height. For example,
        // 64 rows needing 70 become 128. The new rows are zero, that is, transparent.
        int grown = std::max({64, size.atlas_height * 2, needed});
        grown = std::min(grown, max_atlas_height);
        size.atlas.resize(static_cast<size_t>(atlas_width) * grown * 4, 0);
        size.atlas_height = grown;
    }
    x = size.shelf_x + 1;
    y = size.shelf_y + 1;
    size.shelf_x += width + 1;
    size.shelf_height = std::max(size.shelf_height, height);
    return true;
}

const FontEngine::Glyph& FontEngine::GetGlyph(SizedFace& size, uint32_t code_point)
{
    // Each code point is rendered once per size. Glyph references stay valid as the map grows,
    // which AddText relies on.
    auto found = size.glyphs.find(code_point);
    if (found != size.glyphs.end())
        return found->second;
    Glyph glyph;
    // The chosen face's missing-glyph box when no font has the character.
    glyph.face = FaceFor(size.face, code_point);
    FT_Face face = faces_[glyph.face].face;
    glyph.index = FT_Get_Char_Index(face, code_point);
    // A face is shared between sizes, so its pixel size is set again before every load.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size.pixel_size));
    // A glyph that fails to load is still cached, with zero advance and width, so it is not tried
    // again.
    if (FT_Load_Glyph(face, glyph.index, FT_LOAD_RENDER) == 0)
    {
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
        glyph.bearing_x = slot->bitmap_left;
        glyph.bearing_y = slot->bitmap_top;
        int x = 0, y = 0;
        // Only 8-bit grey bitmaps are copied. Empty ones, such as a space, get an advance but no
        // atlas area.
        if (bitmap.width > 0 && bitmap.rows > 0 && bitmap.pixel_mode == FT_PIXEL_MODE_GRAY &&
            Pack(size, static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows), x, y))
        {
            glyph.x = x;
            glyph.y = y;
            glyph.width = static_cast<int>(bitmap.width);
            glyph.height = static_cast<int>(bitmap.rows);
            for (int row = 0; row < glyph.height; ++row)
                for (int column = 0; column < glyph.width; ++column)
                {
                    byte* texel = &size.atlas[(static_cast<size_t>(y + row) * atlas_width + x + column) * 4];
                    // White texels with the coverage as alpha, so the vertex colour tints the
                    // text.
                    texel[0] = texel[1] = texel[2] = 255;
                    texel[3] = bitmap.buffer[row * bitmap.pitch + column];
                }
            size.atlas_changed = true;
        }
    }
    return size.glyphs.emplace(code_point, glyph).first->second;
}

float FontEngine::Kerning(const SizedFace& size, const Glyph& previous, const Glyph& next)
{
    FT_Face face = faces_[next.face].face;
    // Kerning is used only between two glyphs of the same face that has kerning data; it is zero
    // across a fallback boundary.
    if (previous.face != next.face || !FT_HAS_KERNING(face))
        return 0.0f;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size.pixel_size));
    FT_Vector delta{};
    FT_Get_Kerning(face, previous.index, next.index, FT_KERNING_DEFAULT, &delta);
    return static_cast<float>(delta.x) / 64.0f;
}

TextureHandle FontEngine::Texture(SizedFace& size, RenderInterface* render_interface)
{
    if (!render_interface || size.atlas_height == 0)
        return 0;
    // After any change the whole atlas is uploaded again, and the old handle is released through
    // the interface that made it.
    if (size.atlas_changed || !size.texture)
    {
        if (size.texture && size.owner)
            size.owner->ReleaseTexture(size.texture);
        size.texture = 0;
        size.owner = render_interface;
        // A failed upload leaves texture 0, so AddText draws nothing until another glyph marks the
        // atlas changed.
        if (!render_interface->GenerateTexture(size.texture, size.atlas.data(), {atlas_width, size.atlas_height}))
            size.texture = 0;
        size.atlas_changed = false;
        ++generation_;
    }
    return size.texture;
}

void FontEngine::AddText(ElementGeometry& geometry, std::string_view utf8, const FontSpec& font, Vector2f baseline,
                         Colourb colour)
{
    SizedFace* size = Size(font);
    if (!size || utf8.empty() || colour.alpha == 0)
        return;
    // Glyphs first (they may grow the atlas), then quads against the final atlas.
    struct Placed
    {
        const Glyph* glyph;
        float x;
    };
    std::vector<Placed> placed;
    float pen = baseline.x;
    const Glyph* previous = nullptr;
    for (size_t offset = 0; offset < utf8.size();)
    {
        const Glyph& glyph = GetGlyph(*size, NextUtf8(utf8, offset));
        if (previous)
            pen += Kerning(*size, *previous, glyph);
        placed.push_back({&glyph, pen});
        pen += glyph.advance;
        previous = &glyph;
    }
    TextureHandle texture = Texture(*size, geometry.render_interface);
    if (!texture)
        return;
    // Text goes into the under list and joins its last batch when that batch uses this atlas.
    GeometryBatch& batch = geometry.Batch(geometry.under, texture);
    const float w = atlas_width, h = static_cast<float>(size->atlas_height);
    for (const Placed& p : placed)
    {
        const Glyph& g = *p.glyph;
        if (g.width == 0)
            continue;
        // The pen and baseline are rounded so bitmaps land on whole pixels. bearing_y counts
        // upward from the baseline, hence the subtraction.
        Vector2f top_left{std::round(p.x) + g.bearing_x, std::round(baseline.y) - g.bearing_y};
        // For example, a 10x12 glyph at (1,1) in a 512x64 atlas spans u from 1/512 to 11/512 and v
        // from 1/64 to 13/64.
        batch.AddQuad(top_left, top_left + Vector2f(static_cast<float>(g.width), static_cast<float>(g.height)), colour,
                      {g.x / w, g.y / h}, {(g.x + g.width) / w, (g.y + g.height) / h});
    }
}

// Uses the same decoding, glyphs and kerning as AddText, but sums advances without rounding.
// Measuring also renders any new glyphs into the atlas.
float FontEngine::StringWidth(std::string_view utf8, const FontSpec& font)
{
    SizedFace* size = Size(font);
    if (!size)
        return 0.0f;
    float width = 0.0f;
    const Glyph* previous = nullptr;
    for (size_t offset = 0; offset < utf8.size();)
    {
        const Glyph& glyph = GetGlyph(*size, NextUtf8(utf8, offset));
        if (previous)
            width += Kerning(*size, *previous, glyph);
        width += glyph.advance;
        previous = &glyph;
    }
    return width;
}

float FontEngine::Ascent(const FontSpec& font)
{
    SizedFace* size = Size(font);
    return size ? size->ascent : 0.0f;
}

float FontEngine::Descent(const FontSpec& font)
{
    SizedFace* size = Size(font);
    return size ? size->descent : 0.0f;
}

}  // namespace Rml
