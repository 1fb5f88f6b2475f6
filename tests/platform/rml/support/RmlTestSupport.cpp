/*
 * In-memory file and system interfaces and the fixture that installs them. Load stores text under
 * a path, then has the context load that path, so the library reads it back through Open, Read,
 * Seek, Tell and Close. Each open file is a heap record whose address serves as its handle.
 */
#include "RmlTestSupport.h"

#include <algorithm>
#include <cstdio>

namespace rmltest
{

Rml::FileHandle MemoryFileInterface::Open(const Rml::String& path)
{
    // Every path asked for is recorded; an unknown one returns 0 to signal failure.
    opened.push_back(path);
    auto it = files.find(path);
    if (it == files.end())
        return 0;
    // The record points at the string in the map, so that entry must stay unchanged while the file
    // is open.
    open_.push_back(std::make_unique<OpenFile>(OpenFile{&it->second}));
    return reinterpret_cast<Rml::FileHandle>(open_.back().get());
}

void MemoryFileInterface::Close(Rml::FileHandle file)
{
    std::erase_if(open_, [&](const auto& f) { return reinterpret_cast<Rml::FileHandle>(f.get()) == file; });
}

size_t MemoryFileInterface::Read(void* buffer, size_t size, Rml::FileHandle file)
{
    auto* f = reinterpret_cast<OpenFile*>(file);
    // Gives what is left, up to size, and 0 once at the end.
    size_t count = std::min(size, f->data->size() - f->position);
    std::memcpy(buffer, f->data->data() + f->position, count);
    f->position += count;
    return count;
}

bool MemoryFileInterface::Seek(Rml::FileHandle file, long offset, int origin)
{
    auto* f = reinterpret_cast<OpenFile*>(file);
    long base = origin == SEEK_SET   ? 0
                : origin == SEEK_CUR ? static_cast<long>(f->position)
                                     : static_cast<long>(f->data->size());
    // The target may be anywhere from 0 to the size inclusive, or the position stays put; seeking
    // -2 from the end of a 5-byte file lands at 3.
    long target = base + offset;
    if (target < 0 || target > static_cast<long>(f->data->size()))
        return false;
    f->position = static_cast<size_t>(target);
    return true;
}

size_t MemoryFileInterface::Tell(Rml::FileHandle file)
{
    return reinterpret_cast<OpenFile*>(file)->position;
}

bool RecordingSystemInterface::LogMessage(Rml::Log::Type type, const Rml::String& message)
{
    log.push_back({type, message});
    return true;
}

size_t RecordingSystemInterface::CountAtMost(Rml::Log::Type worst) const
{
    // Counts entries whose type is at or below worst when the types are compared by value.
    return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const Entry& e) { return e.type <= worst; }));
}

bool RecordingSystemInterface::Logged(const std::string& fragment) const
{
    return std::any_of(log.begin(), log.end(),
                       [&](const Entry& e) { return e.message.find(fragment) != std::string::npos; });
}

RmlFixture::RmlFixture(Rml::Vector2i size, Rml::RenderInterface* render)
{
    // The interfaces are set before Initialise so the library uses them from the start.
    Rml::SetSystemInterface(&system);
    Rml::SetFileInterface(&files);
    Rml::Initialise();
    context = Rml::CreateContext("test", size, render);
}

RmlFixture::~RmlFixture()
{
    // Shuts down before clearing the interfaces, the reverse of setup.
    Rml::Shutdown();
    Rml::SetFileInterface(nullptr);
    Rml::SetSystemInterface(nullptr);
}

Rml::ElementDocument* RmlFixture::Load(const std::string& rml, const std::string& path)
{
    // Loading the same path again replaces its text.
    files.files[path] = rml;
    return context->LoadDocument(path);
}

}  // namespace rmltest
