/*
 * Brings the computed style of a document tree up to date from per-element dirty flags. It
 * resolves only the elements that are flagged, or that lie under an ancestor whose inherited
 * values or descendant signature changed. Each new result is compared with the stored one to mark
 * layout or geometry dirty.
 */
#include "StyleEngine.h"

#include <functional>

#include "../Dom/DirtyFlags.h"
#include "../Dom/ElementTreeAccess.h"
#include "ElementStyle.h"
#include "StyleResolver.h"

namespace Rml
{
namespace
{

// Keeps only the pseudo-class bits, id and classes that the sheet lets reach descendants, so other
// changes do not force the children. The id hash is multiplied by 31 so that an id and a class
// with the same name do not cancel out in the XOR.
uint64_t DescendantSignature(const Element& element, const StyleSheet& sheet)
{
    uint64_t signature = ElementTreeAccess::PseudoClasses(element);
    if (!sheet.PseudoClassReachesDescendants(static_cast<unsigned>(signature)))
        signature = 0;
    std::hash<String> hash;
    if (sheet.IdReachesDescendants(element.GetId()))
        signature ^= hash(element.GetId()) * 31;
    for (const String& name : element.GetClassList())
        if (sheet.ClassReachesDescendants(name))
            signature ^= hash(name);
    return signature;
}

class Updater
{
public:
    Updater(const StyleSheet& sheet, float dp_ratio) : sheet_(sheet), resolver_(&sheet, dp_ratio) {}

    // Here parent is null at the root, and force means an ancestor's change requires this element
    // to be resolved. StyleSubtree forces the children, while StyleBelow only means that something
    // below is dirty.
    void Visit(Element& element, const ComputedValues* parent, bool force)
    {
        uint8_t& dirty = ElementTreeAccess::Dirty(element);
        auto& state = ElementTreeAccess::StyleState(element);
        bool force_children = force || (dirty & StyleSubtree);
        if (force || (dirty & (StyleDirty | StyleSubtree)) || !state)
        {
            ComputedValues values = resolver_.Resolve(element, parent);
            uint64_t signature = DescendantSignature(element, sheet_);
            // An element without stored state has nothing to compare against, so it is marked for
            // both layout and geometry, and all its children are re-resolved.
            if (!state)
            {
                state = std::make_unique<ElementStyle>();
                MarkLayoutDirty(element);
                MarkGeometryDirty(element);
                force_children = true;
            }
            else
            {
                if (StyleResolver::LayoutDiffers(state->values, values))
                    MarkLayoutDirty(element);
                if (!(state->values == values))
                    MarkGeometryDirty(element);
                if (StyleResolver::InheritedDiffers(state->values, values) || signature != state->descendant_signature)
                    force_children = true;
            }
            state->values = std::move(values);
            state->descendant_signature = signature;
        }
        bool visit_children = force_children || (dirty & StyleBelow);
        // The flags are cleared even when the children are skipped, and this happens before
        // recursing.
        dirty &= static_cast<uint8_t>(~(StyleDirty | StyleBelow | StyleSubtree));
        if (!visit_children)
            return;
        // State is never null at this point, because it either existed already or was created
        // above.
        for (const ElementPtr& child : ElementTreeAccess::Children(element))
            Visit(*child, &state->values, force_children);
    }

private:
    const StyleSheet& sheet_;
    StyleResolver resolver_;
};

}  // namespace

const ComputedValues& ElementTreeAccess::Computed(const Element& element)
{
    // An element that has not been styled yet reads shared default values.
    static const ComputedValues initial;
    return element.style_ ? element.style_->values : initial;
}

const StyleSheet& StyleEngine::SheetOf(const ElementDocument& document)
{
    // A document without its own sheet uses a shared default-constructed one.
    static const StyleSheet base;
    const auto& sheet = ElementTreeAccess::DocumentSheet(document);
    return sheet ? *sheet : base;
}

void StyleEngine::Update(ElementDocument& document, float dp_ratio)
{
    uint8_t dirty = ElementTreeAccess::Dirty(document);
    // Skips the walk only when no style flag is set and the document already has style state.
    if (!(dirty & (StyleDirty | StyleBelow | StyleSubtree)) && ElementTreeAccess::StyleState(document))
        return;
    Updater updater(SheetOf(document), dp_ratio);
    updater.Visit(document, nullptr, false);
}

}  // namespace Rml
