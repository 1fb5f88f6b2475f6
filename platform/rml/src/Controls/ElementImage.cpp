/*
 * An image element sized by the texture its "src" names. The path is joined to the owning
 * document's source URL through the system interface, and the texture comes from the shared cache.
 * Changing "src" marks layout and geometry dirty so the size is taken again.
 */
#include "ElementImage.h"

#include "../Dom/DirtyFlags.h"
#include "../Render/TextureCache.h"
#include "Rml/Context.h"
#include "Rml/Core.h"

namespace Rml
{

ElementImage::ElementImage(const String& tag) : Element(tag) {}

String ElementImage::ResolvedSource() const
{
    String source = GetAttribute<String>("src", "");
    if (source.empty())
        return source;
    // With no system interface set, a default-constructed `SystemInterface` does the join.
    static SystemInterface fallback;
    SystemInterface* system = GetSystemInterface();
    String document_path = GetOwnerDocument() ? GetOwnerDocument()->GetSourceURL() : String();
    String resolved;
    (system ? system : &fallback)->JoinPath(resolved, document_path, source);
    return resolved;
}

bool ElementImage::GetIntrinsicDimensions(Vector2f& dimensions, float& ratio)
{
    dimensions = {0.0f, 0.0f};
    ratio = 0.0f;
    Context* context = GetContext();
    String source = ResolvedSource();
    // Without a context or a source, the image stays 0×0 with no ratio.
    if (!context || source.empty())
        return true;
    const TextureCache::Texture& texture = TextureCache::Instance().Get(source, context->GetRenderInterface());
    float scale = context->GetDensityIndependentPixelRatio();
    dimensions = {static_cast<float>(texture.dimensions.x) * scale, static_cast<float>(texture.dimensions.y) * scale};
    // A texture of zero height leaves the ratio at 0 instead of dividing by zero.
    if (texture.dimensions.y > 0)
        ratio = static_cast<float>(texture.dimensions.x) / static_cast<float>(texture.dimensions.y);
    return true;
}

void ElementImage::OnAttributeChange(const String& name)
{
    if (name != "src")
        return;
    MarkLayoutDirty(*this);
    MarkGeometryDirty(*this);
}

}  // namespace Rml
