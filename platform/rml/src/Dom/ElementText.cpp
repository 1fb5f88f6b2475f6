/*
 * Marks the element as text and, only when the string actually changes, flags both layout and
 * geometry as dirty.
 */
#include "Rml/ElementText.h"

#include "DirtyFlags.h"

namespace Rml
{

ElementText::ElementText(const String& tag) : Element(tag)
{
    is_text_ = true;
}

void ElementText::SetText(const String& text)
{
    if (text == text_)
        return;
    text_ = text;
    MarkLayoutDirty(*this);
    MarkGeometryDirty(*this);
}

}  // namespace Rml
