#pragma once

#include <Rml/Core.h>

namespace rmlbench
{

// The library's messages are dropped: a benchmark measures the work, not the console.
class QuietSystem : public Rml::SystemInterface
{
public:
    bool LogMessage(Rml::Log::Type, const Rml::String&) override { return true; }
};

}  // namespace rmlbench
