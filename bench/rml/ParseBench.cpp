// Parsing the largest view document and building its tree, against a plain pugixml parse of
// the same text (the floor any RML reader stands on).
#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <Rml/Core.h>

#include "FixtureFiles.h"
#include "QuietSystem.h"

namespace
{

// The baseline: pugixml parses the fixture text and builds no element tree and no styles. The
// fixture is read once, before the timed loop.
void ParseOnlyXml(benchmark::State& state)
{
    const std::string rml = rmltest::ReadFixture("overview.rml");
    for (auto _ : state)
    {
        pugi::xml_document xml;
        // DoNotOptimize keeps the parse result in use, so the compiler cannot remove the load as
        // dead code.
        benchmark::DoNotOptimize(xml.load_buffer(rml.data(), rml.size()));
    }
}
BENCHMARK(ParseOnlyXml)->Unit(benchmark::kMicrosecond);

void ParseAndBuildDocument(benchmark::State& state)
{
    rmlbench::QuietSystem system;
    Rml::SetSystemInterface(&system);
    Rml::Initialise();
    Rml::Context* context = Rml::CreateContext("bench", {1920, 1080});
    const std::string rml = rmltest::ReadFixture("overview.rml");
    int elements = 0;
    for (auto _ : state)
    {
        Rml::ElementDocument* document = context->LoadDocumentFromMemory(rml, "gui/view/overview.rml");
        // Counting the divs, unloading the document and the Update all run with the timer paused,
        // so an iteration times only LoadDocumentFromMemory. Unloading each time stops documents
        // from piling up in the context over the run.
        state.PauseTiming();
        Rml::ElementList all;
        document->GetElementsByTagName(all, "div");
        elements = static_cast<int>(all.size());
        context->UnloadDocument(document);
        context->Update();
        state.ResumeTiming();
    }
    // Reports the div count of the last built document next to the time.
    state.counters["divs"] = elements;
    Rml::Shutdown();
    Rml::SetSystemInterface(nullptr);
}
BENCHMARK(ParseAndBuildDocument)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
