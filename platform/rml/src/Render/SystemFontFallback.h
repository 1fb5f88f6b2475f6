#pragma once

#include <cstdint>
#include <unordered_set>

#include "Rml/Types.h"

namespace Rml
{

// Finds, through fontconfig, an installed font file that has a character none of the
// registered faces has (CJK, symbols). Each character is asked about once; a character no
// installed font has is remembered as such.
class SystemFontFallback
{
public:
    struct Found
    {
        String path;
        int index = 0;  // the face within a collection file
    };

    ~SystemFontFallback();

    // False when no installed font has the character (or fontconfig cannot start).
    bool Find(uint32_t code_point, Found& found);

private:
    bool started_ = false;
    bool failed_ = false;
    std::unordered_set<uint32_t> missing_;
};

}  // namespace Rml
