#pragma once

#include <string_view>
#include <vector>

#include "PropertyId.h"
#include "PropertyValue.h"

namespace Rml
{

struct Declaration
{
    PropertyId id;
    PropertyValue value;
};
using DeclarationList = std::vector<Declaration>;

// Reads "name: value" pairs. A shorthand (margin, padding, border, border-width,
// border-color, border-radius, border-top..., overflow, gap, flex, transform-origin) gives several
// declarations. Nothing is added, and error says why, when the name or value is not understood.
bool ParseDeclaration(std::string_view name, std::string_view value, DeclarationList& out, String& error);

// A block "a: 1px; b: red": good declarations are kept, each bad one adds a message to errors.
void ParseDeclarationBlock(std::string_view block, DeclarationList& out, std::vector<String>& errors);

bool ParseColour(std::string_view text, Colourb& colour);

// Pieces the parsers of composite values share.
// Splits at blanks outside parentheses: "1px rgb(1, 2, 3)" gives two tokens.
std::vector<std::string_view> Tokens(std::string_view text);
// A number and what follows it ("12dp" gives 12 and "dp").
bool ParseNumber(std::string_view text, float& number, std::string_view& rest);
// A length in px, dp or em (no percentages, no auto); a bare number counts as pixels.
bool ParsePlainLength(std::string_view token, PropertyValue& value);
// The comma-separated arguments of "name(a, b)", trimmed.
bool ParseFunctionArguments(std::string_view text, std::string_view name, std::vector<std::string_view>& arguments);

}  // namespace Rml
