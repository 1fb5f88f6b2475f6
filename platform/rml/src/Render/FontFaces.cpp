/*
 * Keeps each registered font file's bytes in memory, with its path and fallback flag, for
 * FontEngine to open from.
 */
#include "FontFaces.h"

#include "../Core/Globals.h"
#include "Rml/Log.h"

namespace Rml
{

FontFaces& FontFaces::Instance()
{
    static FontFaces faces;
    return faces;
}

bool FontFaces::Load(const String& path, bool fallback)
{
    Face face{path, {}, fallback};
    // A file that cannot be read, or reads as empty, is logged and not added.
    if (!ActiveFileInterface().LoadFile(path, face.data) || face.data.empty())
    {
        Log::Message(Log::LT_ERROR, "Could not load font face '%s'", path.c_str());
        return false;
    }
    faces_.push_back(std::move(face));
    return true;
}

}  // namespace Rml
