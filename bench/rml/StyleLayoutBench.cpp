// Style and layout of a view document of about 500 elements at 1920x1080: a full pass, one
// class toggled (a colour-only class; one that changes the height of an entry of a 100-entry
// list, so the list reflows; one that changes a size inside one entry), and an Update with
// nothing to do. Side by side they show what incremental work saves.
#include <benchmark/benchmark.h>

#include <Rml/Core.h>

#include "FixtureFiles.h"
#include "QuietSystem.h"

namespace
{

class MemoryFiles : public Rml::FileInterface
{
public:
    std::string rcss = rmltest::ReadFixture("overview.rcss");
    size_t position = 0;
    Rml::FileHandle Open(const Rml::String& path) override
    {
        position = 0;
        return path == "gui/view/overview.rcss" ? 1 : 0;
    }
    void Close(Rml::FileHandle) override {}
    size_t Read(void* buffer, size_t size, Rml::FileHandle) override
    {
        size_t n = std::min(size, rcss.size() - position);
        std::copy_n(rcss.data() + position, n, static_cast<char*>(buffer));
        position += n;
        return n;
    }
    bool Seek(Rml::FileHandle, long offset, int origin) override
    {
        position = static_cast<size_t>(origin == SEEK_END ? static_cast<long>(rcss.size()) + offset : offset);
        return true;
    }
    size_t Tell(Rml::FileHandle) override { return position; }
};

// The overview document with its source list grown to about 500 elements in all.
class ViewDocument
{
public:
    ViewDocument()
    {
        Rml::SetSystemInterface(&system);
        Rml::SetFileInterface(&files);
        Rml::Initialise();
        context = Rml::CreateContext("bench", {1920, 1080});
        document = context->LoadDocumentFromMemory(rmltest::ReadFixture("overview.rml"), "gui/view/overview.rml");
        Rml::Element* list = document->GetElementById("sources")->GetFirstChild();
        std::string entries;
        for (int i = 0; i < 76; ++i)
            entries += "<div class='entry'><span class='label'>HOST (Camera " + std::to_string(i) +
                       ")</span><span class='status'>online</span></div>";
        list->SetInnerRML(list->GetInnerRML() + entries);
        document->GetElementById("modal")->SetClass("hidden", false);
        document->GetElementById("sources")->SetClass("hidden", false);
        document->Show();
        context->Update();
    }
    ~ViewDocument()
    {
        Rml::Shutdown();
        Rml::SetFileInterface(nullptr);
        Rml::SetSystemInterface(nullptr);
    }

    int CountElements(Rml::Element* element) const
    {
        int count = 1;
        for (int i = 0; i < element->GetNumChildren(); ++i)
            count += CountElements(element->GetChild(i));
        return count;
    }

    rmlbench::QuietSystem system;
    MemoryFiles files;
    Rml::Context* context = nullptr;
    Rml::ElementDocument* document = nullptr;
};

void FullStyleAndLayout(benchmark::State& state)
{
    ViewDocument view;
    bool flip = false;
    for (auto _ : state)
    {
        // A new pixel ratio invalidates every style and so every box.
        view.context->SetDensityIndependentPixelRatio((flip = !flip) ? 1.0f : 1.001f);
        view.context->Update();
    }
    state.counters["elements"] = view.CountElements(view.document);
}
BENCHMARK(FullStyleAndLayout)->Unit(benchmark::kMicrosecond);

void ToggleColourClass(benchmark::State& state)
{
    ViewDocument view;
    Rml::ElementList tallies;
    view.document->GetElementsByClassName(tallies, "tally");
    bool on = false;
    for (auto _ : state)
    {
        tallies[3]->SetClass("program", on = !on);
        view.context->Update();
    }
}
BENCHMARK(ToggleColourClass)->Unit(benchmark::kMicrosecond);

void ToggleSizeClassInList(benchmark::State& state)
{
    ViewDocument view;
    Rml::ElementList entries;
    view.document->GetElementsByClassName(entries, "entry");
    bool on = false;
    for (auto _ : state)
    {
        entries[5]->SetClass("tall", on = !on);
        view.context->Update();
    }
}
BENCHMARK(ToggleSizeClassInList)->Unit(benchmark::kMicrosecond);

void ToggleSizeClassInsideAnEntry(benchmark::State& state)
{
    ViewDocument view;
    Rml::ElementList statuses;
    view.document->GetElementsByClassName(statuses, "status");
    bool on = false;
    for (auto _ : state)
    {
        statuses[5]->SetClass("wide", on = !on);
        view.context->Update();
    }
}
BENCHMARK(ToggleSizeClassInsideAnEntry)->Unit(benchmark::kMicrosecond);

void UpdateWithNoChange(benchmark::State& state)
{
    ViewDocument view;
    for (auto _ : state)
        view.context->Update();
}
BENCHMARK(UpdateWithNoChange)->Unit(benchmark::kMicrosecond);

}  // namespace
