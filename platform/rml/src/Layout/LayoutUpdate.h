#pragma once

#include "Rml/ElementDocument.h"

namespace Rml
{

// Lays out what changed in a document since the last run: the whole document, or only the
// content of the nearest boxes that a change cannot resize. True when the document's own
// size changed.
bool UpdateLayout(ElementDocument& document, Vector2f viewport);

}  // namespace Rml
