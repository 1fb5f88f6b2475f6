#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <utility>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include "AvPicture.h"
#include "DrawingHelpers.h"

namespace multiviewer
{

// One line of text in one font at one pixel size, drawn into packed 4:2:2 pictures or 4-byte
// images. The glyphs of code points 0 to 255 are rendered once at construction and those of
// other characters when a text first uses them, so drawing only blends cached bitmaps. The
// text is UTF-8; characters that the font lacks take no room and draw nothing. A label is
// used by one thread at a time and has a FreeType library of its own.
class CTextLabel
{
public:
    // fontName is kOverlayFontName for the font in FontData, else a font file path.
    CTextLabel(const std::string& text, int x, int y, const std::string& fontName, int pixelSize);
    ~CTextLabel();
    CTextLabel(const CTextLabel&) = delete;
    CTextLabel& operator=(const CTextLabel&) = delete;

    // Opens the face and renders code points 0 to 255. When the face cannot be opened, writes
    // "ERROR::FreeType: Failed to load font" to the standard output; the label then has width
    // and line height 0 and draws nothing.
    void LoadFont();

    void SetText(const std::string& text);
    const std::string& GetText() const;
    // Sum of the whole-pixel advances of the text's characters.
    int GetWidth() const;
    // Highest glyph top minus lowest glyph bottom over code points 0 to 255.
    int GetLineHeight() const;

    // x is where the pen starts, y the top of the line.
    void SetPosition(int x, int y);
    std::pair<int, int> GetPosition() const;

    // (Y, Cb, Cr) for 4:2:2 pictures, the first three bytes of a pixel for 4-byte images.
    void SetColour(const std::uint8_t* colour);
    void SetColour(std::uint8_t first, std::uint8_t second, std::uint8_t third);

    // Blends the text's glyphs into the picture, inside clip only; no kerning. A glyph whose
    // left bearing would put it left of column 0 starts at column 0.
    void Draw(const AVPicture& picture, const ClipRect& clip, bool fourByteMode) const;

private:
    struct Glyph
    {
        FT_Glyph glyph = nullptr;  // owns the rendered bitmap
        FT_Bitmap bitmap{};
        int left = 0;
        int top = 0;
        int advance = 0;
        FT_UInt index = 0;  // 0 when the font has no glyph for the character
    };

    bool RenderGlyph(char32_t codePoint, Glyph& glyph);
    void RenderGlyphsOfText();
    // The glyph to draw for a code point, or null when the font lacks it.
    const Glyph* FindGlyph(char32_t codePoint) const;
    void ReleaseFont();

    std::string m_text;
    std::u32string m_codePoints;
    std::string m_fontName;
    FT_Face m_face = nullptr;
    std::array<Glyph, 256> m_glyphs{};
    std::unordered_map<char32_t, Glyph> m_otherGlyphs;
    int m_lineHeight = 0;
    int m_ascent = 0;
    int m_x;
    int m_y;
    int m_pixelSize;
    int m_width = 0;
    Colour3 m_colour{255, 128, 128};
    FT_Library m_library = nullptr;
};

}  // namespace multiviewer
