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
// border-color, border-top..., overflow, gap, flex, transform-origin) gives several
// declarations. Nothing is added, and error says why, when the name or value is not understood.
bool ParseDeclaration(std::string_view name, std::string_view value, DeclarationList& out, String& error);

// A block "a: 1px; b: red": good declarations are kept, each bad one adds a message to errors.
void ParseDeclarationBlock(std::string_view block, DeclarationList& out, std::vector<String>& errors);

bool ParseColour(std::string_view text, Colourb& colour);

}  // namespace Rml
