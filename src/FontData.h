#pragma once

namespace multiviewer
{

// Labels whose font name is kOverlayFontName open the overlay font from FontData, which
// start-up fills once from kOverlayFontPath before any label exists.
inline constexpr const char* kOverlayFontName = "lato-bold.font";
inline constexpr const char* kOverlayFontPath = "gui/font/Lato-Bold.ttf";

struct FontBytes
{
    const unsigned char* data = nullptr;
    int size = 0;
};

// The process-wide font bytes; empty until set. Read-only once compositors run.
const FontBytes& GetFontData();

// Points FontData at bytes that the caller keeps alive for the rest of the process.
void SetFontData(const unsigned char* data, int size);

// Reads kOverlayFontPath through the process-wide virtual file system into a buffer that is
// never freed and points FontData at it. When the file cannot be opened or read whole (or
// exceeds an int of bytes) FontData stays as it was; overlay-font labels then report that
// they cannot load their font.
void LoadFontData();

}  // namespace multiviewer
