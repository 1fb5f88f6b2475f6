// Pasting into a text input limited to 4096 characters, from clipboards of 4 KiB, 1 MiB and
// 16 MiB side by side: the limit lets in the same text each time, so a paste should cost about
// the same whatever the clipboard holds, apart from copying the clipboard itself. Beside them,
// a single typed character into the full-length value, the floor of an edit.
#include <benchmark/benchmark.h>

#include <Rml/Core.h>
#include <Rml/ElementFormControlInput.h>

#include <string>

#include "QuietSystem.h"

namespace
{

class PathInput
{
public:
    PathInput()
    {
        Rml::SetSystemInterface(&system);
        Rml::Initialise();
        Rml::LoadFontFace("/usr/share/fonts/truetype/lato/Lato-Bold.ttf", true);
        context = Rml::CreateContext("bench", {1920, 1080});
        Rml::ElementDocument* document = context->LoadDocumentFromMemory(
            R"(<rml><head><style>body { font-size: 14px; } input { width: 400px; }</style></head>
               <body><input type="text" id="path" maxlength="4096"/></body></rml>)",
            "bench.rml");
        document->Show();
        input = dynamic_cast<Rml::ElementFormControlInput*>(document->GetElementById("path"));
        input->Focus();
        context->Update();
    }
    ~PathInput()
    {
        Rml::Shutdown();
        Rml::SetSystemInterface(nullptr);
    }

    rmlbench::QuietSystem system;
    Rml::Context* context = nullptr;
    Rml::ElementFormControlInput* input = nullptr;
};

void PasteIntoLimitedInput(benchmark::State& state)
{
    PathInput path;
    path.system.SetClipboardText("/" + std::string(static_cast<size_t>(state.range(0)) - 1, 'd'));
    size_t kept = 0;
    for (auto _ : state)
    {
        path.input->SetValue("");
        path.context->ProcessKeyDown(Rml::Input::KI_V, Rml::Input::KM_CTRL);
        kept = path.input->GetValue().size();
    }
    state.counters["kept_bytes"] = static_cast<double>(kept);
}
BENCHMARK(PasteIntoLimitedInput)->Arg(4 << 10)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMicrosecond);

void TypeIntoLongValue(benchmark::State& state)
{
    PathInput path;
    const std::string value = "/" + std::string(4094, 'd');
    for (auto _ : state)
    {
        path.input->SetValue(value);
        path.context->ProcessTextInput("x");
    }
}
BENCHMARK(TypeIntoLongValue)->Unit(benchmark::kMicrosecond);

}  // namespace
