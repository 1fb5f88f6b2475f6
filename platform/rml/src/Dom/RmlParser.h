#pragma once

#include "Rml/ElementDocument.h"

namespace Rml
{

// Builds elements from RML through the factory. Markup errors are logged with the source's
// name and the offset; what was read before the error is kept. Nesting deeper than
// max_depth is dropped (logged), so hostile input cannot exhaust the stack.
class RmlParser
{
public:
    static constexpr int max_depth = 128;

    // A whole document: <rml><head>...</head><body ...>...</body></rml>.
    static void ParseDocument(ElementDocument& document, const String& rml);
    // Elements and text appended to parent.
    static void ParseFragment(Element& parent, const String& rml);
};

}  // namespace Rml
