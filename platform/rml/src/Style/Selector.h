#pragma once

#include <string_view>
#include <vector>

#include "Rml/Element.h"

namespace Rml
{

// Bits of the pseudo-classes that selectors can test (the element keeps the same bits).
enum PseudoClassBits : unsigned
{
    PseudoHover = 1u << 0,
    PseudoActive = 1u << 1,
    PseudoFocus = 1u << 2,
    PseudoDisabled = 1u << 3,
    PseudoChecked = 1u << 4,
};
unsigned PseudoClassBit(std::string_view name);

struct CompoundSelector
{
    String tag;  // empty: any
    String id;
    StringList classes;
    unsigned pseudo_classes = 0;
};

// Compounds joined by descendant (" ") or child (">") combinators, matched right to left.
struct Selector
{
    std::vector<CompoundSelector> parts;
    std::vector<bool> child_combinator;  // between parts[i] and parts[i + 1]
    // Ids, then classes and pseudo-classes, then tags.
    uint32_t specificity = 0;

    bool Matches(const Element& element) const;
};

// False, with error set, when the text is not a selector this library understands.
bool ParseSelector(std::string_view text, Selector& selector, String& error);

}  // namespace Rml
