// rml-view: shows GUI documents in a real window through the program's render interface, to
// iterate on the look of the views. "video://0" to "video://5" show moving test pictures; the
// documents load again when a file beside them changes; events print on stdout; --shot saves
// what the window shows as a PNG after --after seconds and quits.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <tclap/CmdLine.h>

#include <GL/glew.h>
#include <Rml/Core.h>
#include <SDL.h>
#include <stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CascadingVfs.h"
#include "DataFileSystem.h"
#include "FileSystemVfs.h"
#include "GLHelpers.h"
#include "GuiFonts.h"
#include "Rocket.h"
#include "RocketRenderInterface.h"
#include "SdlHelpers.h"
#include "TestPattern.h"

namespace fs = std::filesystem;
using namespace multiviewer;

namespace
{

// FeedVideo draws and uploads a picture to each slot from 0 to VideoSlots − 1.
constexpr int VideoSlots = 6;

// Prints the events a user's input causes, as "<event> <tag>#<id> [value]".
class EventPrinter : public Rml::EventListener
{
public:
    void ProcessEvent(Rml::Event& event) override
    {
        Rml::Element* target = event.GetTargetElement();
        if (!target)
            return;
        // A click on a button with id "ok" prints "click button#ok"; a change event also adds the
        // new value in quotes.
        std::string line = event.GetType() + " " + target->GetTagName();
        if (!target->GetId().empty())
            line += "#" + target->GetId();
        if (event.GetType() == "change")
            line += " \"" + event.GetParameter<Rml::String>("value", "") + "\"";
        std::printf("%s\n", line.c_str());
        // Flushed per line, so a process reading through a pipe sees each event as it happens.
        std::fflush(stdout);
    }
};

// Every file in the folders of the documents, with the time it was last written.
std::map<fs::path, fs::file_time_type> WatchedFiles(const std::vector<fs::path>& documents)
{
    std::map<fs::path, fs::file_time_type> files;
    // The error_code overloads keep a missing or unreadable folder from throwing; such a folder
    // adds no files. Documents in one folder share entries, as the map holds each path once.
    std::error_code error;
    for (const fs::path& document : documents)
        for (const auto& entry : fs::directory_iterator(document.parent_path(), error))
            if (entry.is_regular_file(error))
                files[entry.path()] = entry.last_write_time(error);
    return files;
}

// The documents named on the command line: files as given, folders by their .rml files.
std::vector<fs::path> DocumentPaths(const std::vector<std::string>& arguments)
{
    std::vector<fs::path> documents;
    for (const std::string& argument : arguments)
    {
        // Absolute so that Load can drop the leading "/" and reach the file through the root file
        // system. These overloads throw, so an unreadable folder ends the program with an
        // exception; folder entries come in an unspecified order.
        const fs::path path = fs::absolute(argument);
        if (fs::is_directory(path))
        {
            for (const auto& entry : fs::directory_iterator(path))
                if (entry.path().extension() == ".rml")
                    documents.push_back(entry.path());
        }
        else
            documents.push_back(path);
    }
    return documents;
}

void SaveShot(const std::string& file, int width, int height)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    // Run calls this after Render and before any swap, so the back buffer holds the frame just
    // drawn.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows run bottom to top; a PNG's top to bottom.
    std::vector<uint8_t> flipped(rgba.size());
    const size_t stride = static_cast<size_t>(width) * 4;
    // Row y of the PNG is GL row height − 1 − y: with 1080 rows, PNG row 0 comes from GL row 1079.
    for (int y = 0; y < height; ++y)
        std::copy_n(rgba.data() + (height - 1 - y) * stride, stride, flipped.data() + y * stride);
    // Alpha is forced to 255 so the PNG is opaque whatever the drawing left in the alpha channel.
    for (size_t i = 3; i < flipped.size(); i += 4)
        flipped[i] = 255;
    if (!stbi_write_png(file.c_str(), width, height, 4, flipped.data(), static_cast<int>(stride)))
        std::fprintf(stderr, "rml-view: could not write %s\n", file.c_str());
}

class Viewer
{
public:
    // Layers are added in the order --data describes: the given folder before the executable's
    // data, and the whole file system, rooted at "/", last; Load's paths rely on that last layer.
    Viewer(std::vector<fs::path> documents, const std::string& dataFolder, int width, int height, float dpRatio)
        : m_documents(std::move(documents))
    {
        m_executableData = CreateDataFileSystem(GetExecutableFolder());
        m_root = std::make_unique<CFileSystemVfs>("/");
        auto cascade = std::make_unique<CCascadingVfs>();
        if (!dataFolder.empty())
        {
            m_sourceData = std::make_unique<CFileSystemVfs>(fs::absolute(dataFolder).string() + "/");
            cascade->Add(m_sourceData.get());
        }
        cascade->Add(m_executableData.get());
        cascade->Add(m_root.get());
        // The cascade only borrows the layers through get(); the members own them.
        CVirtualFileSystem::SetInstance(std::move(cascade));

        m_window = CreateSdlWindow(width, height, "rml-view", false, false, false, -1);
        GL::Init();
        m_rocket = std::make_unique<CRocket>(m_window, GuiFontFaces(), nullptr);
        // The default ratio of 0 leaves the context as CRocket set it up.
        if (dpRatio > 0.0f)
            m_rocket->GetContext()->SetDensityIndependentPixelRatio(dpRatio);
        // The drawable size can exceed the window size on high-density displays; SaveShot reads
        // this size.
        SDL_GL_GetDrawableSize(m_window, &m_width, &m_height);
        Load();
    }

    ~Viewer()
    {
        // The GUI goes before the window it was created for.
        m_rocket.reset();
        SDL_DestroyWindow(m_window);
    }

    // Runs until the window closes, or until the shot is saved.
    void Run(const std::string& shot, double after, bool moving)
    {
        const auto start = std::chrono::steady_clock::now();
        double lastCheck = 0.0;
        while (!QuitRequested)
        {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            ProcessSdlEvents();
            // Folders are rescanned at most every half second, not on every pass.
            if (seconds - lastCheck > 0.5)
            {
                lastCheck = seconds;
                ReloadIfChanged();
            }
            if (moving)
                FeedVideo(seconds);
            // Drawn like the program draws: only when something changed (and for the shot).
            const bool shotDue = !shot.empty() && seconds >= after;
            if (m_rocket->UpdateAndCheckChanged() || shotDue)
            {
                CRocketRenderInterface* renderInterface = m_rocket->GetRenderInterface();
                renderInterface->Clear();
                m_rocket->Render();
                // Returning before the swap leaves the rendered frame in the back buffer for
                // SaveShot; m_frames counts only the frames swapped before it.
                if (shotDue)
                {
                    SaveShot(shot, m_width, m_height);
                    std::printf("saved %s after %d frames\n", shot.c_str(), m_frames);
                    return;
                }
                renderInterface->SwapBuffers(m_window);
                ++m_frames;
            }
            // At least 15 ms per pass keeps the loop to about 66 passes a second or fewer.
            SDL_Delay(15);
        }
    }

private:
    void Load()
    {
        Rml::Context* context = m_rocket->GetContext();
        // Unloading first keeps a reload from showing a second copy of each document.
        context->UnloadAllDocuments();
        for (const fs::path& path : m_documents)
        {
            // Relative to the root file system: the path without its leading "/".
            Rml::ElementDocument* document = context->LoadDocument(path.string().substr(1));
            if (!document)
            {
                std::fprintf(stderr, "rml-view: could not load %s\n", path.c_str());
                continue;
            }
            for (const char* type : {"click", "dblclick", "change", "submit", "dragstart", "dragdrop", "keydown"})
                document->AddEventListener(type, &m_printer, true);
            document->Show();
        }
        // The snapshot is taken after loading, so the next check compares against the files as
        // this load saw them.
        m_watched = WatchedFiles(m_documents);
    }

    void ReloadIfChanged()
    {
        // Comparing whole maps catches a rewritten, added or removed file in any watched folder,
        // not only in the documents themselves.
        if (WatchedFiles(m_documents) == m_watched)
            return;
        std::printf("reloading\n");
        std::fflush(stdout);
        Load();
    }

    void FeedVideo(double seconds)
    {
        // A 1920 x 1080 picture per slot, 25 times a second.
        const int frame = static_cast<int>(seconds * 25.0);
        if (frame == m_lastVideoFrame)
            return;
        m_lastVideoFrame = frame;
        CRocketRenderInterface* renderInterface = m_rocket->GetRenderInterface();
        for (int slot = 0; slot < VideoSlots; ++slot)
        {
            // m_picture is reused for every slot and frame; DrawTestPattern resizes it to 1920 ×
            // 1080 × 4 bytes.
            rmlview::DrawTestPattern(slot, seconds, 1920, 1080, m_picture);
            renderInterface->UploadVideoFrame(slot, m_picture.data(), 1920, 1080);
        }
    }

    std::vector<fs::path> m_documents;
    std::unique_ptr<CVirtualFileSystem> m_executableData;
    std::unique_ptr<CVirtualFileSystem> m_sourceData;
    std::unique_ptr<CVirtualFileSystem> m_root;
    SDL_Window* m_window = nullptr;
    std::unique_ptr<CRocket> m_rocket;
    int m_width = 0, m_height = 0;
    EventPrinter m_printer;
    std::map<fs::path, fs::file_time_type> m_watched;
    std::vector<uint8_t> m_picture;
    // -1 so that frame 0 is drawn on the first call.
    int m_lastVideoFrame = -1;
    int m_frames = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    TCLAP::CmdLine command("Shows GUI documents as the program draws them.", ' ', "1");
    // Required, so at least one document must be named.
    TCLAP::UnlabeledMultiArg<std::string> paths("documents", "RML files, or folders of them", true, "path", command);
    TCLAP::ValueArg<std::string> data("", "data", "an asset folder read before the built one (e.g. the source data/)",
                                      false, "", "folder", command);
    TCLAP::ValueArg<int> width("", "width", "window width", false, 1920, "pixels", command);
    TCLAP::ValueArg<int> height("", "height", "window height", false, 1080, "pixels", command);
    TCLAP::ValueArg<float> dp("", "dp", "dp ratio (default: from the window size)", false, 0.0f, "ratio", command);
    TCLAP::ValueArg<std::string> shot("", "shot", "save a PNG of the window and quit", false, "", "file", command);
    TCLAP::ValueArg<double> after("", "after", "seconds before the shot", false, 1.0, "seconds", command);
    TCLAP::SwitchArg still("", "still", "no moving pictures: video slots stay black", command);
    // TCLAP reports a bad command line and ends the process itself, so no checks follow.
    command.parse(argc, argv);

    Viewer viewer(DocumentPaths(paths.getValue()), data.getValue(), width.getValue(), height.getValue(),
                  dp.getValue());
    // --still turns off FeedVideo, so the video slots get no pictures.
    viewer.Run(shot.getValue(), after.getValue(), !still.getValue());
    return 0;
}
