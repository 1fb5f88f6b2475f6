/*
 * Renders one line of text through FreeType and blends it into pictures. The constructor opens a
 * library, and LoadFont opens the face, caches bitmaps for code points 0 to 255 and measures the
 * line's ascent and height. SetText decodes UTF-8, renders glyphs for other code points on first
 * use and sums their advances into the width. Draw then walks the code points with a pen, blending
 * each cached bitmap. ReleaseFont frees every glyph and the face before a reload and at
 * destruction.
 */
#include "TextLabel.h"

#include <algorithm>
#include <iostream>

#include "FontData.h"
#include "Utf8.h"

namespace multiviewer
{

CTextLabel::CTextLabel(const std::string& text, int x, int y, const std::string& fontName, int pixelSize)
    : m_text(text), m_fontName(fontName), m_x(x), m_y(y), m_pixelSize(pixelSize)
{
    // A failed init leaves the library null, so LoadFont opens no face and the label keeps width
    // and line height 0.
    if (FT_Init_FreeType(&m_library) != 0)
    {
        m_library = nullptr;
    }
    LoadFont();
    SetText(text);
}

CTextLabel::~CTextLabel()
{
    ReleaseFont();
    if (m_library != nullptr)
    {
        FT_Done_FreeType(m_library);
    }
}

void CTextLabel::ReleaseFont()
{
    for (Glyph& glyph : m_glyphs)
    {
        FT_Done_Glyph(glyph.glyph);
        // Clearing the slot lets FindGlyph report the character as missing until it is rendered
        // again.
        glyph = Glyph{};
    }
    for (auto& [codePoint, glyph] : m_otherGlyphs)
    {
        FT_Done_Glyph(glyph.glyph);
    }
    m_otherGlyphs.clear();
    if (m_face != nullptr)
    {
        FT_Done_Face(m_face);
        m_face = nullptr;
    }
    m_ascent = 0;
    m_lineHeight = 0;
}

void CTextLabel::LoadFont()
{
    ReleaseFont();
    if (m_library != nullptr)
    {
        FT_Error error = 0;
        if (m_fontName == kOverlayFontName)
        {
            const FontBytes& font = GetFontData();
            error = FT_New_Memory_Face(m_library, font.data, font.size, 0, &m_face);
        }
        else
        {
            error = FT_New_Face(m_library, m_fontName.c_str(), 0, &m_face);
        }
        if (error != 0)
        {
            m_face = nullptr;
        }
    }
    if (m_face == nullptr)
    {
        // A missing overlay font is reported once, where the program loads it, not once per label.
        if (m_fontName != kOverlayFontName || GetFontData().size > 0)
            std::cout << "ERROR::FreeType: Failed to load font" << std::endl;
        return;
    }
    FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(std::max(m_pixelSize, 0)));

    // These start outside any glyph box and stay crossed (top below bottom) when no glyph renders,
    // which skips setting the metrics.
    FT_Pos bottom = 32000;
    FT_Pos top = -32000;
    for (char32_t code = 0; code < m_glyphs.size(); ++code)
    {
        Glyph& glyph = m_glyphs[code];
        if (!RenderGlyph(code, glyph))
        {
            continue;
        }
        FT_BBox box{};
        FT_Glyph_Get_CBox(glyph.glyph, FT_GLYPH_BBOX_PIXELS, &box);
        bottom = std::min(bottom, box.yMin);
        top = std::max(top, box.yMax);
    }
    if (top >= bottom)
    {
        m_ascent = static_cast<int>(top);
        m_lineHeight = static_cast<int>(top - bottom);
    }
}

bool CTextLabel::RenderGlyph(char32_t codePoint, Glyph& glyph)
{
    // FT_LOAD_RENDER leaves a bitmap in the face's slot; FT_Get_Glyph copies it so the cache entry
    // survives the next load.
    if (FT_Load_Char(m_face, codePoint, FT_LOAD_RENDER | FT_LOAD_COLOR) != 0)
    {
        return false;
    }
    FT_Glyph handle = nullptr;
    if (FT_Get_Glyph(m_face->glyph, &handle) != 0)
    {
        return false;
    }
    if (handle->format != FT_GLYPH_FORMAT_BITMAP)
    {
        FT_Done_Glyph(handle);
        return false;
    }
    const FT_GlyphSlot slot = m_face->glyph;
    glyph.glyph = handle;
    // The glyph's own copy of the bitmap, which lives as long as the glyph.
    glyph.bitmap = reinterpret_cast<FT_BitmapGlyph>(handle)->bitmap;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    // The advance is 26.6 fixed point; shifting by 6 drops the fraction, so 650 (10.16 px) becomes
    // 10.
    glyph.advance = static_cast<int>(slot->advance.x >> 6);
    // Index 0 means the font lacks the character; FindGlyph then skips the glyph even though one
    // was rendered.
    glyph.index = FT_Get_Char_Index(m_face, codePoint);
    return true;
}

void CTextLabel::RenderGlyphsOfText()
{
    for (const char32_t codePoint : m_codePoints)
    {
        // Skipped are code points in the fixed table, ones already cached and ones the font lacks,
        // so each extra glyph renders at most once.
        if (codePoint < m_glyphs.size() || m_otherGlyphs.contains(codePoint) ||
            FT_Get_Char_Index(m_face, codePoint) == 0)
        {
            continue;
        }
        Glyph glyph;
        if (RenderGlyph(codePoint, glyph))
        {
            m_otherGlyphs.emplace(codePoint, glyph);
        }
    }
}

const CTextLabel::Glyph* CTextLabel::FindGlyph(char32_t codePoint) const
{
    if (codePoint < m_glyphs.size())
    {
        const Glyph& glyph = m_glyphs[codePoint];
        return glyph.glyph != nullptr && glyph.index != 0 ? &glyph : nullptr;
    }
    const auto found = m_otherGlyphs.find(codePoint);
    return found != m_otherGlyphs.end() ? &found->second : nullptr;
}

void CTextLabel::SetText(const std::string& text)
{
    m_text = text;
    m_codePoints = DecodeUtf8(text);
    // Without a face no glyph exists, so the width below stays 0.
    if (m_face != nullptr)
    {
        RenderGlyphsOfText();
    }
    m_width = 0;
    for (const char32_t codePoint : m_codePoints)
    {
        if (const Glyph* glyph = FindGlyph(codePoint))
        {
            m_width += glyph->advance;
        }
    }
}

const std::string& CTextLabel::GetText() const
{
    return m_text;
}

int CTextLabel::GetWidth() const
{
    return m_width;
}

int CTextLabel::GetLineHeight() const
{
    return m_lineHeight;
}

void CTextLabel::SetPosition(int x, int y)
{
    m_x = x;
    m_y = y;
}

std::pair<int, int> CTextLabel::GetPosition() const
{
    return {m_x, m_y};
}

void CTextLabel::SetColour(const std::uint8_t* colour)
{
    SetColour(colour[0], colour[1], colour[2]);
}

void CTextLabel::SetColour(std::uint8_t first, std::uint8_t second, std::uint8_t third)
{
    m_colour = {first, second, third};
}

void CTextLabel::Draw(const AVPicture& picture, const ClipRect& clip, bool fourByteMode) const
{
    int pen = m_x;
    for (const char32_t codePoint : m_codePoints)
    {
        const Glyph* glyph = FindGlyph(codePoint);
        if (glyph == nullptr)
        {
            continue;
        }
        const int glyphX = std::max(0, pen + glyph->left);
        // The bitmap's top row lies glyph.top above the baseline, which sits m_ascent below the
        // line top: ascent 20, y 100 and top 15 give row 105.
        const int glyphY = m_ascent + m_y - glyph->top;
        // The pen moves by the unclamped advance, so the clamp to column 0 does not shift later
        // glyphs.
        pen += glyph->advance;
        if (fourByteMode)
        {
            BlendGlyphRgba(picture, glyph->bitmap, glyphX, glyphY, clip, m_colour);
        }
        else
        {
            BlendGlyph422(picture, glyph->bitmap, glyphX, glyphY, clip, m_colour);
        }
    }
}

}  // namespace multiviewer
