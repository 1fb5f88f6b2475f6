/*
 * Case-maps UTF-8 through ICU with one root-locale map per thread. Map runs a conversion and grows
 * its buffer once when ICU reports the size it needs. It returns the input as it is whenever the
 * map or the conversion fails.
 */
#include "TextTransform.h"

#include <unicode/ucasemap.h>

#include <memory>

namespace Rml
{
namespace
{

struct CaseMapCloser
{
    void operator()(UCaseMap* map) const { ucasemap_close(map); }
};
using CaseMapPtr = std::unique_ptr<UCaseMap, CaseMapCloser>;

// The root locale's rules, so the user's language (a Turkish dotless i) changes nothing on
// screen. Title case keeps the rest of each word as written. A map holds the word breaker's
// state, so each thread keeps its own.
UCaseMap* CaseMap()
{
    thread_local CaseMapPtr map = [] {
        UErrorCode error = U_ZERO_ERROR;
        CaseMapPtr opened(ucasemap_open("", U_TITLECASE_NO_LOWERCASE, &error));
        // If ICU cannot open the map, every call on this thread returns the text unchanged.
        return U_SUCCESS(error) ? std::move(opened) : CaseMapPtr();
    }();
    return map.get();
}

using CaseFunction = int32_t (*)(UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

String Map(const String& text, CaseFunction function)
{
    UCaseMap* map = CaseMap();
    if (!map || text.empty())
        return text;
    const auto length = static_cast<int32_t>(text.size());
    // One and a half times the input plus four covers most growth on the first try; an input of 10
    // bytes gets 19.
    String mapped(text.size() + text.size() / 2 + 4, '\0');
    UErrorCode error = U_ZERO_ERROR;
    int32_t needed = function(map, mapped.data(), static_cast<int32_t>(mapped.size()), text.data(), length, &error);
    if (error == U_BUFFER_OVERFLOW_ERROR)
    {
        // On overflow ICU still returns the full length needed, so the second pass gets an exact
        // buffer.
        mapped.assign(static_cast<size_t>(needed), '\0');
        error = U_ZERO_ERROR;
        needed = function(map, mapped.data(), needed, text.data(), length, &error);
    }
    // A warning that the output has no closing NUL is not a failure; the length comes from needed.
    if (U_FAILURE(error))
        return text;
    mapped.resize(static_cast<size_t>(needed));
    return mapped;
}

}  // namespace

String TransformText(const String& text, TextTransform transform)
{
    switch (transform)
    {
    case TextTransform::Uppercase:
        // The lambdas capture nothing, so they convert to CaseFunction and give the three ICU
        // calls one signature.
        return Map(text, [](UCaseMap* map, char* to, int32_t capacity, const char* from, int32_t length,
                            UErrorCode* error) { return ucasemap_utf8ToUpper(map, to, capacity, from, length, error); });
    case TextTransform::Lowercase:
        return Map(text, [](UCaseMap* map, char* to, int32_t capacity, const char* from, int32_t length,
                            UErrorCode* error) { return ucasemap_utf8ToLower(map, to, capacity, from, length, error); });
    case TextTransform::Capitalize:
        return Map(text, [](UCaseMap* map, char* to, int32_t capacity, const char* from, int32_t length,
                            UErrorCode* error) { return ucasemap_utf8ToTitle(map, to, capacity, from, length, error); });
    // None, and any value not handled above, returns the text as it is.
    case TextTransform::None:
        break;
    }
    return text;
}

}  // namespace Rml
