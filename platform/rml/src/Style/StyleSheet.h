#pragma once

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "PropertyParser.h"
#include "Selector.h"

namespace Rml
{

struct StyleRule
{
    Selector selector;
    DeclarationList declarations;
    uint32_t order = 0;  // position in the sheet: the later of two equal rules wins
};

// The rules of one document: its own sheets and style elements after the built-in base
// rules. Rules are indexed by the rightmost id, class or tag so that matching an element
// tests only rules that could apply.
class StyleSheet
{
public:
    StyleSheet();

    // Appends the rules of the text. Bad rules and declarations are logged (with the source
    // and line) and skipped; the good ones are kept.
    void Parse(std::string_view text, const String& source);

    // Rules that match, weakest first.
    void Match(const Element& element, std::vector<const StyleRule*>& out) const;

    // Whether a change of this class, id or pseudo-class can change the style of
    // descendants (it appears left of a combinator in some rule).
    bool ClassReachesDescendants(const String& name) const { return ancestor_classes_.count(name) > 0; }
    bool IdReachesDescendants(const String& id) const { return ancestor_ids_.count(id) > 0; }
    bool PseudoClassReachesDescendants(unsigned bits) const { return (ancestor_pseudo_classes_ & bits) != 0; }

    size_t RuleCount() const { return rules_.size(); }

private:
    void AddRule(Selector selector, const DeclarationList& declarations);

    std::vector<StyleRule> rules_;
    std::unordered_map<String, std::vector<uint32_t>> by_id_, by_class_, by_tag_;
    std::vector<uint32_t> universal_;
    std::unordered_set<String> ancestor_classes_, ancestor_ids_;
    unsigned ancestor_pseudo_classes_ = 0;
};

}  // namespace Rml
