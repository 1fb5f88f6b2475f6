/*
 * Turns selector text into compounds joined by descendant or child combinators and computes its
 * specificity. It also tests whether an element matches a selector. Matching starts at the
 * rightmost compound, which describes the element itself, and walks up the parent chain for each
 * compound to its left. A descendant step may try several ancestors before one fits.
 */
#include "Selector.h"

#include <cctype>

#include "../Dom/ElementTreeAccess.h"

namespace Rml
{
namespace
{

// Bytes of 0x80 and above count as name characters, so multibyte UTF-8 names are read whole.
bool IsNameChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Every condition must hold, and an empty tag or id matches anything. The element must have all of
// the compound's pseudo-class bits set; any extra bits it has are ignored.
bool MatchesCompound(const CompoundSelector& compound, const Element& element)
{
    if (!compound.tag.empty() && compound.tag != element.GetTagName())
        return false;
    if (!compound.id.empty() && compound.id != element.GetId())
        return false;
    if ((ElementTreeAccess::PseudoClasses(element) & compound.pseudo_classes) != compound.pseudo_classes)
        return false;
    for (const String& name : compound.classes)
        if (!element.IsClassSet(name))
            return false;
    return true;
}

// Here part indexes parts from the left. For "div > span", child_combinator[0] is true, so a span
// matches only if its direct parent matches div. Without '>', each ancestor in turn is tried,
// which backtracks through the whole chain.
bool MatchesFrom(const Selector& selector, int part, const Element* element)
{
    if (!MatchesCompound(selector.parts[part], *element))
        return false;
    if (part == 0)
        return true;
    const Element* parent = element->GetParentNode();
    if (selector.child_combinator[part - 1])
        return parent && MatchesFrom(selector, part - 1, parent);
    for (; parent; parent = parent->GetParentNode())
        if (MatchesFrom(selector, part - 1, parent))
            return true;
    return false;
}

}  // namespace

// Returns 0 for a name it does not know, and ParseSelector rejects the selector in that case.
unsigned PseudoClassBit(std::string_view name)
{
    if (name == "hover")
        return PseudoHover;
    if (name == "active")
        return PseudoActive;
    if (name == "focus")
        return PseudoFocus;
    if (name == "disabled")
        return PseudoDisabled;
    if (name == "checked")
        return PseudoChecked;
    return 0;
}

bool Selector::Matches(const Element& element) const
{
    // An empty selector never matches.
    return !parts.empty() && MatchesFrom(*this, static_cast<int>(parts.size()) - 1, &element);
}

bool ParseSelector(std::string_view text, Selector& selector, String& error)
{
    // On failure the selector may still hold the parts that were read before the error.
    selector = {};
    size_t i = 0;
    // Set by a '>' until the next compound is read, so a leading '>' or two '>' in a row is an
    // error.
    bool pending_child = false;
    uint32_t ids = 0, classes = 0, tags = 0;
    auto read_name = [&]() {
        size_t start = i;
        while (i < text.size() && IsNameChar(text[i]))
            ++i;
        return text.substr(start, i - start);
    };
    while (i < text.size())
    {
        char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            ++i;
            continue;
        }
        if (c == '>')
        {
            if (selector.parts.empty() || pending_child)
            {
                error = "misplaced '>'";
                return false;
            }
            pending_child = true;
            ++i;
            continue;
        }
        CompoundSelector compound;
        bool any = false;
        // A compound ends at whitespace or '>'. Whitespace is skipped by the outer loop, so "a >
        // b" and "a>b" parse the same.
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '>')
        {
            char lead = text[i];
            // '*' adds no test and no specificity, so on its own it matches every element.
            if (lead == '*')
            {
                ++i;
                any = true;
                continue;
            }
            if (lead == '.' || lead == '#' || lead == ':')
                ++i;
            std::string_view name = read_name();
            // This happens for a name character that is missing after '.', '#' or ':', or for any
            // other character, such as '['. The message shows the character at i, or the last one
            // when the text has run out: "div." reports '.'.
            if (name.empty())
            {
                error = "unexpected '" + String(1, text[i < text.size() ? i : text.size() - 1]) + "'";
                return false;
            }
            any = true;
            if (lead == '.')
            {
                compound.classes.emplace_back(name);
                ++classes;
            }
            else if (lead == '#')
            {
                compound.id = String(name);
                ++ids;
            }
            else if (lead == ':')
            {
                unsigned bit = PseudoClassBit(name);
                if (!bit)
                {
                    error = "unsupported pseudo-class ':" + String(name) + "'";
                    return false;
                }
                compound.pseudo_classes |= bit;
                ++classes;
            }
            else
            {
                compound.tag = String(name);
                ++tags;
            }
        }
        if (!any)
        {
            error = "empty selector part";
            return false;
        }
        // child_combinator always holds one fewer entry than parts, and each entry sits between
        // the previous part and this one.
        if (!selector.parts.empty())
            selector.child_combinator.push_back(pending_child);
        pending_child = false;
        selector.parts.push_back(std::move(compound));
    }
    // This catches text that is empty or only blanks, as well as a trailing '>' such as "a >".
    if (selector.parts.empty() || pending_child)
    {
        error = "incomplete selector";
        return false;
    }
    // Each count is capped at 255 so it stays within its own byte. For "#a .b:hover span", ids 1,
    // classes 2 and tags 1 give 0x010201, which is 66049.
    auto cap = [](uint32_t n) { return n > 255 ? 255u : n; };
    selector.specificity = cap(ids) << 16 | cap(classes) << 8 | cap(tags);
    return true;
}

}  // namespace Rml
