/*
 * Answers SystemFontFallback::Find through fontconfig. Fontconfig is started on the first query
 * and shut down by the destructor only if it started. Each query asks for one character in a
 * scalable font and lets fontconfig fill in defaults. The best match is kept only if it really
 * covers the character.
 */
#include "SystemFontFallback.h"

#include <fontconfig/fontconfig.h>

#include <memory>

namespace Rml
{
namespace
{

struct PatternDeleter
{
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

}  // namespace

SystemFontFallback::~SystemFontFallback()
{
    // Fontconfig's configuration lives until it is let go of.
    if (started_ && !failed_)
        FcFini();
}

bool SystemFontFallback::Find(uint32_t code_point, Found& found)
{
    // A failed start is never retried. A character once found missing is answered from missing_
    // without asking fontconfig again.
    if (failed_ || missing_.contains(code_point))
        return false;
    if (!started_)
    {
        started_ = true;
        failed_ = !FcInit();
        if (failed_)
            return false;
    }
    Pattern pattern(FcPatternCreate());
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, code_point);
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
    // The best match is only the closest font: it must really have the character.
    FcCharSet* has = nullptr;
    FcChar8* file = nullptr;
    int index = 0;
    if (!match || FcPatternGetCharSet(match.get(), FC_CHARSET, 0, &has) != FcResultMatch ||
        !FcCharSetHasChar(has, code_point) || FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch)
    {
        missing_.insert(code_point);
        return false;
    }
    // The face index is optional; when the match has none, index keeps 0.
    FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
    // file points into match, which is destroyed when Find returns.
    found.path = reinterpret_cast<const char*>(file);
    found.index = index;
    return true;
}

}  // namespace Rml
