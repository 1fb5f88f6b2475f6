#pragma once

#include "Rml/Element.h"

namespace Rml
{

// <img src="...">: the texture of its source, from the shared texture cache. Its intrinsic
// size is the texture's size times the context's dp ratio; changing "src" loads the new one.
class ElementImage : public Element
{
public:
    explicit ElementImage(const String& tag);

    bool GetIntrinsicDimensions(Vector2f& dimensions, float& ratio) override;
    // The source as the render interface sees it: resolved against the document's path.
    String ResolvedSource() const;

protected:
    void OnAttributeChange(const String& name) override;
};

}  // namespace Rml
