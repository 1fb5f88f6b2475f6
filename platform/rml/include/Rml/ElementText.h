#pragma once

#include "Rml/Element.h"

namespace Rml
{

// A run of text inside an element ("#text"). It is never the target of an event: pointer
// events go to the element holding it.
class ElementText : public Element
{
public:
    explicit ElementText(const String& tag);

    const String& GetText() const { return text_; }
    void SetText(const String& text);

private:
    friend class ElementTreeAccess;

    String text_;
    std::vector<TextFragment> fragments_;
};

}  // namespace Rml
