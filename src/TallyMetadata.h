#pragma once

#include <optional>
#include <string_view>

namespace multiviewer
{

struct TallyState
{
    bool OnProgram = false;
    bool OnPreview = false;
};

// The tally that a source's metadata text announces, or nothing when the text does not speak
// of tally. An attribute counts as on when its value is "true" in any mix of cases; a missing
// or unterminated attribute counts by the text up to the end. Linear in the text's length, so
// any text a peer sends is safe to read.
std::optional<TallyState> ParseTallyMetadata(std::string_view text);

}  // namespace multiviewer
