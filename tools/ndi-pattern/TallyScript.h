// A tally script: from which frame on a source reports which tally, e.g.
// "0=program,60=preview,120=both,180=off". The texts are the tally metadata a source sends.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ndi_pattern
{

struct TallyStep
{
    uint32_t fromFrame;
    bool onProgram;
    bool onPreview;
};

// Steps in frame order; nullopt for a malformed script.
std::optional<std::vector<TallyStep>> ParseTallyScript(const std::string& text);

// The step in force at this frame, if any has started.
const TallyStep* TallyAt(const std::vector<TallyStep>& script, uint32_t frame);

// The metadata element that announces a tally.
std::string TallyMetadata(bool onProgram, bool onPreview);

}  // namespace ndi_pattern
