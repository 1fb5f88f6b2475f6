/*
 * Parses a comma-separated list of "frame=state" items into tally steps sorted by frame, finds the
 * step in force at a given frame, and formats a tally as a metadata element.
 */
#include "TallyScript.h"

#include <algorithm>
#include <sstream>

namespace ndi_pattern
{

std::optional<std::vector<TallyStep>> ParseTallyScript(const std::string& text)
{
    std::vector<TallyStep> steps;
    std::stringstream items(text);
    std::string item;
    while (std::getline(items, item, ','))
    {
        const size_t equals = item.find('=');
        if (equals == std::string::npos || equals == 0)
            return std::nullopt;
        const std::string frame = item.substr(0, equals), state = item.substr(equals + 1);
        // Digits only, and at most nine of them, so stoul cannot throw and the value fits in
        // uint32_t.
        if (frame.find_first_not_of("0123456789") != std::string::npos || frame.size() > 9)
            return std::nullopt;
        TallyStep step{static_cast<uint32_t>(std::stoul(frame)), false, false};
        if (state == "program")
            step.onProgram = true;
        else if (state == "preview")
            step.onPreview = true;
        else if (state == "both")
            step.onProgram = step.onPreview = true;
        else if (state != "off")
            return std::nullopt;
        steps.push_back(step);
    }
    if (steps.empty())
        return std::nullopt;
    // The sort is stable, so steps for the same frame keep their written order, and TallyAt, which
    // keeps the last match, lets the later one win.
    std::stable_sort(steps.begin(), steps.end(),
                     [](const TallyStep& a, const TallyStep& b) { return a.fromFrame < b.fromFrame; });
    return steps;
}

const TallyStep* TallyAt(const std::vector<TallyStep>& script, uint32_t frame)
{
    const TallyStep* current = nullptr;
    // For example, with "0=program,60=preview", frame 59 gives the program step and frame 60 the
    // preview one; a script starting at 10 gives null for frames 0 to 9.
    for (const auto& step : script)
        if (step.fromFrame <= frame)
            current = &step;
    return current;
}

std::string TallyMetadata(bool onProgram, bool onPreview)
{
    return std::string("<ndi_tally on_program=\"") + (onProgram ? "true" : "false") + "\" on_preview=\"" +
           (onPreview ? "true" : "false") + "\"/>";
}

}  // namespace ndi_pattern
