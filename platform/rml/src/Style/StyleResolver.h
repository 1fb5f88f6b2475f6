#pragma once

#include "ComputedValues.h"
#include "StyleSheet.h"

namespace Rml
{

// Turns the cascade for one element (sheet rules, then inline declarations) into computed
// values, inheriting from the parent's.
class StyleResolver
{
public:
    StyleResolver(const StyleSheet* sheet, float dp_ratio) : sheet_(sheet), dp_ratio_(dp_ratio) {}

    ComputedValues Resolve(const Element& element, const ComputedValues* parent);

    // Whether two computed values differ in anything layout reads.
    static bool LayoutDiffers(const ComputedValues& a, const ComputedValues& b);
    // Whether they differ in what children inherit.
    static bool InheritedDiffers(const ComputedValues& a, const ComputedValues& b);

private:
    const StyleSheet* sheet_;
    float dp_ratio_;
    std::vector<const StyleRule*> matched_;
    DeclarationList inline_;
};

}  // namespace Rml
