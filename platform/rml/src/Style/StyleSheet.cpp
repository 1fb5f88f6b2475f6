/*
 * Reads style-sheet text into rules and matches rules to elements. Parse blanks comments, skips
 * at-rules, and splits each block's selector list, adding one rule per selector with a shared copy
 * of the parsed declarations. AddRule files each rule under a single key from its rightmost part
 * and records which classes, ids and pseudo-classes appear left of a combinator. Match tests only
 * the lists an element's id, classes and tag select, plus the universal ones, then orders the
 * results weakest first. The base rules are parsed in the constructor, so they take the lowest
 * order numbers and lose every tie with a document's own rules.
 */
#include "StyleSheet.h"

#include <algorithm>

#include "Rml/Log.h"

namespace Rml
{
namespace
{

// What every document starts from: the block-level tags.
constexpr const char* base_rules = R"(
body, div, p, hr, h1, h2, h3, h4, h5, h6, option, form { display: block; }
input, select, button, img { display: inline-block; }
body { width: 100%; height: 100%; }
select > option { display: none; }
)";

int LineAt(std::string_view text, size_t offset)
{
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + std::min(offset, text.size()), '\n'));
}

// Comments become blanks, so offsets (and line numbers) stay those of the source.
String WithoutComments(std::string_view text)
{
    String out(text);
    size_t start = 0;
    while ((start = out.find("/*", start)) != String::npos)
    {
        size_t end = out.find("*/", start + 2);
        // A comment that is never closed blanks the rest of the text.
        end = end == String::npos ? out.size() : end + 2;
        for (size_t i = start; i < end; ++i)
            if (out[i] != '\n')
                out[i] = ' ';
        start = end;
    }
    return out;
}

}  // namespace

StyleSheet::StyleSheet()
{
    Parse(base_rules, "[base]");
}

void StyleSheet::AddRule(Selector selector, const DeclarationList& declarations)
{
    // The rule's position in rules_ also serves as its order for breaking ties.
    uint32_t index = static_cast<uint32_t>(rules_.size());
    // The last part is the one tested against the element itself, so its id, first class or tag
    // selects the candidates. Each rule goes into exactly one list.
    const CompoundSelector& key = selector.parts.back();
    if (!key.id.empty())
        by_id_[key.id].push_back(index);
    else if (!key.classes.empty())
        by_class_[key.classes.front()].push_back(index);
    else if (!key.tag.empty())
        by_tag_[key.tag].push_back(index);
    else
        universal_.push_back(index);
    // Every part but the last, that is, everything left of a combinator.
    for (size_t i = 0; i + 1 < selector.parts.size(); ++i)
    {
        const CompoundSelector& ancestor = selector.parts[i];
        ancestor_classes_.insert(ancestor.classes.begin(), ancestor.classes.end());
        if (!ancestor.id.empty())
            ancestor_ids_.insert(ancestor.id);
        ancestor_pseudo_classes_ |= ancestor.pseudo_classes;
    }
    rules_.push_back({std::move(selector), declarations, index});
}

void StyleSheet::Parse(std::string_view source_text, const String& source)
{
    const String text = WithoutComments(source_text);
    size_t i = 0;
    auto report = [&](size_t offset, const String& message) {
        Log::Message(Log::LT_WARNING, "Style sheet %s line %d: %s", source.c_str(), LineAt(text, offset),
                     message.c_str());
    };
    while (i < text.size())
    {
        // Trailing whitespace ends the loop here.
        i = text.find_first_not_of(" \t\r\n", i);
        if (i == String::npos)
            break;
        if (text[i] == '@')
        {
            // At-rules are not used; skip one, with its block if it has one.
            size_t semicolon = text.find(';', i), brace = text.find('{', i);
            if (brace != String::npos && (semicolon == String::npos || brace < semicolon))
            {
                // Counts nested braces, so an at-rule's inner blocks are skipped whole. If the
                // block is never closed, j reaches the end and i goes past it.
                int depth = 0;
                size_t j = brace;
                for (; j < text.size(); ++j)
                    if (text[j] == '{')
                        ++depth;
                    else if (text[j] == '}' && --depth == 0)
                        break;
                i = j + 1;
            }
            else
                i = semicolon == String::npos ? text.size() : semicolon + 1;
            continue;
        }
        size_t open = text.find('{', i);
        size_t stray = text.find('}', i);
        // A '}' that comes before the next '{' closes nothing; it is logged and stepped over.
        if (stray != String::npos && (open == String::npos || stray < open))
        {
            report(i, "unexpected '}'");
            i = stray + 1;
            continue;
        }
        // Text after the last block with no '{' is logged, and parsing stops.
        if (open == String::npos)
        {
            report(i, "rule without a block");
            break;
        }
        // The block ends at the first '}' after its '{'.
        size_t close = text.find('}', open + 1);
        if (close == String::npos)
        {
            report(open, "block not closed");
            // An unclosed block runs to the end of the text and is still used.
            close = text.size();
        }
        std::string_view selectors(text.data() + i, open - i);
        std::string_view block(text.data() + open + 1, close - open - 1);

        DeclarationList declarations;
        std::vector<String> errors;
        // Declarations are parsed once per block and copied into each rule of the selector list.
        // Their errors are reported at the block's '{'.
        ParseDeclarationBlock(block, declarations, errors);
        for (const String& error : errors)
            report(open, error);

        size_t start = 0;
        // Using <= means the piece after the last comma is also handled. For example, "a, b"
        // yields "a" and then "b" after trimming.
        while (start <= selectors.size())
        {
            size_t comma = selectors.find(',', start);
            if (comma == std::string_view::npos)
                comma = selectors.size();
            std::string_view piece = selectors.substr(start, comma - start);
            size_t first = piece.find_first_not_of(" \t\r\n"), last = piece.find_last_not_of(" \t\r\n");
            // A piece of only whitespace becomes empty.
            piece = first == std::string_view::npos ? std::string_view() : piece.substr(first, last - first + 1);
            Selector selector;
            String error;
            if (ParseSelector(piece, selector, error))
                AddRule(std::move(selector), declarations);
            else
                report(i, "selector '" + String(piece) + "': " + error);
            start = comma + 1;
        }
        i = close + 1;
    }
}

void StyleSheet::Match(const Element& element, std::vector<const StyleRule*>& out) const
{
    // Candidates are tested in this order: id, each class, tag, then universal. The sort below
    // fixes the final order.
    out.clear();
    auto test = [&](const std::vector<uint32_t>& indices) {
        for (uint32_t index : indices)
            if (rules_[index].selector.Matches(element))
                out.push_back(&rules_[index]);
    };
    if (!element.GetId().empty())
        if (auto it = by_id_.find(element.GetId()); it != by_id_.end())
            test(it->second);
    for (const String& name : element.GetClassList())
        if (auto it = by_class_.find(name); it != by_class_.end())
            test(it->second);
    if (auto it = by_tag_.find(element.GetTagName()); it != by_tag_.end())
        test(it->second);
    test(universal_);
    // A rule indexed under one class is found once: rules are indexed by a single key.
    std::sort(out.begin(), out.end(), [](const StyleRule* a, const StyleRule* b) {
        // Lower specificity sorts first, and equal specificity sorts by sheet position. Since
        // order is unique, the result is the same whatever sort is used, and Resolve lets the last
        // value win.
        return a->selector.specificity != b->selector.specificity ? a->selector.specificity < b->selector.specificity
                                                                  : a->order < b->order;
    });
}

}  // namespace Rml
