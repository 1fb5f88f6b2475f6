#pragma once

#include <Rml/Core.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rmltest
{

// Files held in memory; remembers which paths were opened.
class MemoryFileInterface : public Rml::FileInterface
{
public:
    std::map<std::string, std::string> files;
    std::vector<std::string> opened;

    Rml::FileHandle Open(const Rml::String& path) override;
    void Close(Rml::FileHandle file) override;
    size_t Read(void* buffer, size_t size, Rml::FileHandle file) override;
    bool Seek(Rml::FileHandle file, long offset, int origin) override;
    size_t Tell(Rml::FileHandle file) override;

private:
    struct OpenFile
    {
        const std::string* data;
        size_t position = 0;
    };
    std::vector<std::unique_ptr<OpenFile>> open_;
};

// Keeps every log message and the last cursor; time is set by the test.
class RecordingSystemInterface : public Rml::SystemInterface
{
public:
    struct Entry
    {
        Rml::Log::Type type;
        std::string message;
    };
    std::vector<Entry> log;
    std::vector<std::string> cursors;
    double time = 0.0;

    double GetElapsedTime() override { return time; }
    bool LogMessage(Rml::Log::Type type, const Rml::String& message) override;
    void SetMouseCursor(const Rml::String& cursor_name) override { cursors.push_back(cursor_name); }

    size_t CountAtMost(Rml::Log::Type worst) const;
    bool Logged(const std::string& fragment) const;
};

// Sets up the library with the two recording interfaces and one context; tears it all down.
class RmlFixture
{
public:
    explicit RmlFixture(Rml::Vector2i size = {1920, 1080}, Rml::RenderInterface* render = nullptr);
    ~RmlFixture();

    Rml::ElementDocument* Load(const std::string& rml, const std::string& path = "doc.rml");

    MemoryFileInterface files;
    RecordingSystemInterface system;
    Rml::Context* context = nullptr;
};

// Counts its attachments like the program's own listeners and deletes itself at zero; calls
// a function for each event.
class CountedListener : public Rml::EventListener, public Rml::EnableObserverPtr<Rml::EventListener>
{
public:
    template <typename F>
    static CountedListener* Create(F function)
    {
        auto* listener = new CountedListener();
        listener->function_ = std::move(function);
        return listener;
    }
    void ProcessEvent(Rml::Event& event) override { function_(event); }
    void OnAttach(Rml::Element*) override { ++references_; }
    void OnDetach(Rml::Element*) override
    {
        if (--references_ == 0)
            delete this;
    }

private:
    std::function<void(Rml::Event&)> function_;
    int references_ = 0;
};

}  // namespace rmltest
