#pragma once

#include <vector>

#include "Rml/Types.h"

namespace Rml
{

// The font files registered with LoadFontFace, held in memory for the font engine.
class FontFaces
{
public:
    struct Face
    {
        String path;
        String data;
        bool fallback = false;
    };

    static FontFaces& Instance();

    // Reads the file through the file interface; false (logged) when it cannot be read.
    bool Load(const String& path, bool fallback);
    const std::vector<Face>& Faces() const { return faces_; }
    void Clear() { faces_.clear(); }

private:
    std::vector<Face> faces_;
};

}  // namespace Rml
