// Update and Render of the gallery (every control plus six video cells) at 1920x1080 through a
// render interface that only counts, when nothing changed: compiled geometry is reused, so a
// frame costs the walk and the draw calls. Beside it, the same frame with one class toggled
// (a repaint of one element) and a frame after ReleaseCompiledGeometry (everything rebuilt).
#include <benchmark/benchmark.h>

#include <Rml/Core.h>

#include <fstream>
#include <sstream>

#include "FixtureFiles.h"
#include "QuietSystem.h"

namespace
{

class CountingRender : public Rml::RenderInterface
{
public:
    long draws = 0, compiles = 0;
    void RenderGeometry(Rml::Vertex*, int, int*, int, Rml::TextureHandle, const Rml::Vector2f&) override { ++draws; }
    Rml::CompiledGeometryHandle CompileGeometry(Rml::Vertex*, int, int*, int, Rml::TextureHandle) override
    {
        return static_cast<Rml::CompiledGeometryHandle>(++compiles);
    }
    void RenderCompiledGeometry(Rml::CompiledGeometryHandle, const Rml::Vector2f&) override { ++draws; }
    void EnableScissorRegion(bool) override {}
    void SetScissorRegion(int, int, int, int) override {}
    bool LoadTexture(Rml::TextureHandle& handle, Rml::Vector2i& dimensions, const Rml::String&) override
    {
        handle = 1;
        dimensions = {1920, 1080};
        return true;
    }
    bool GenerateTexture(Rml::TextureHandle& handle, const Rml::byte*, const Rml::Vector2i&) override
    {
        handle = 2;
        return true;
    }
};

class Gallery
{
public:
    Gallery()
    {
        Rml::SetSystemInterface(&system);
        Rml::Initialise();
        Rml::LoadFontFace("/usr/share/fonts/truetype/lato/Lato-Bold.ttf", true);
        context = Rml::CreateContext("bench", {1920, 1080}, &render);
        document = context->LoadDocumentFromMemory(rmltest::ReadFixture("gallery.rml"),
                                                   std::string(RML_TEST_DATA_DIR) + "/gallery.rml");
        document->Show();
        context->Update();
        context->Render();
    }
    ~Gallery()
    {
        Rml::Shutdown();
        Rml::SetSystemInterface(nullptr);
    }

    rmlbench::QuietSystem system;
    CountingRender render;
    Rml::Context* context = nullptr;
    Rml::ElementDocument* document = nullptr;
};

void UnchangedFrame(benchmark::State& state)
{
    Gallery gallery;
    long draws_before = gallery.render.draws;
    long compiles_before = gallery.render.compiles;
    for (auto _ : state)
    {
        gallery.context->Update();
        gallery.context->Render();
    }
    state.counters["render_calls_per_frame"] =
        static_cast<double>(gallery.render.draws - draws_before) / static_cast<double>(state.iterations());
    state.counters["compiles"] = static_cast<double>(gallery.render.compiles - compiles_before);
}
BENCHMARK(UnchangedFrame)->Unit(benchmark::kMicrosecond);

void FrameWithOneRepaint(benchmark::State& state)
{
    Gallery gallery;
    Rml::ElementList buttons;
    gallery.document->GetElementsByTagName(buttons, "button");
    bool on = false;
    for (auto _ : state)
    {
        buttons[1]->SetClass("accent", on = !on);
        gallery.context->Update();
        gallery.context->Render();
    }
}
BENCHMARK(FrameWithOneRepaint)->Unit(benchmark::kMicrosecond);

void FrameAfterReleasingGeometry(benchmark::State& state)
{
    Gallery gallery;
    for (auto _ : state)
    {
        Rml::ReleaseCompiledGeometry();
        gallery.context->Update();
        gallery.context->Render();
    }
}
BENCHMARK(FrameAfterReleasingGeometry)->Unit(benchmark::kMicrosecond);

// What the program does on a turn where nothing changed: update, then ask whether a frame
// would differ (it does not, so nothing is drawn or swapped).
void UnchangedFrameCheck(benchmark::State& state)
{
    Gallery gallery;
    bool needed = false;
    for (auto _ : state)
    {
        gallery.context->Update();
        needed = gallery.context->RenderNeeded() || needed;
    }
    state.counters["needed"] = needed ? 1 : 0;
}
BENCHMARK(UnchangedFrameCheck)->Unit(benchmark::kMicrosecond);

// Six cards over live video at 1080p, drawn whole as every new video frame makes it: flat
// (0) against rounded with shadows (1).
void CardGridFrame(benchmark::State& state)
{
    const bool shadowed = state.range(0) != 0;
    const std::string card_style = shadowed ? "border-radius: 8px; box-shadow: 0 4px 12px rgba(0,0,0,0.45);" : "";
    std::string cards;
    for (int k = 0; k < 6; ++k)
        cards += "<div class='card'><div class='bar'>CAMERA " + std::to_string(k) + "</div><img src='video://" +
                 std::to_string(k) + "'/></div>";
    Gallery gallery;
    Rml::ElementDocument* grid = gallery.context->LoadDocumentFromMemory(
        "<rml><head><style>body { margin: 0; } #grid { display: flex; flex-wrap: wrap; gap: 16px; width: 1200px; } "
        ".card { width: 376px; background-color: #1f2226; " + card_style + " } "
        ".bar { height: 36px; font-size: 12px; color: #e9ebee; } img { width: 376px; height: 211px; }"
        "</style></head><body><div id='grid'>" + cards + "</div></body></rml>");
    gallery.document->Hide();
    grid->Show();
    gallery.context->Update();
    gallery.context->Render();
    for (auto _ : state)
    {
        gallery.context->Update();
        gallery.context->Render();
    }
}
BENCHMARK(CardGridFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
