#pragma once

#include "Rml/ElementDocument.h"

namespace Rml
{

class StyleSheet;

// Resolves the style of the elements of a document that were marked since the last run, and
// marks for layout and drawing what their new values change.
class StyleEngine
{
public:
    static void Update(ElementDocument& document, float dp_ratio);
    // The sheet a document uses: its own, or the base rules when it has none.
    static const StyleSheet& SheetOf(const ElementDocument& document);
};

}  // namespace Rml
