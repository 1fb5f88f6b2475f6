/*
 * Exercises the process-wide shader manager against a real GL context. Each test writes GLSL files
 * into a temporary folder and loads them by name, then checks the program data that the returned
 * handles point at. Handles raise the reference counts of a program and its shaders, and resetting
 * a handle lowers them. Programs whose count reaches zero stay cached until CollectGarbage deletes
 * them. The tests cover shared programs, failures that are logged once and then remembered, the
 * empty program, compile errors, the built-in shaders, reloading and collection.
 */
#include "FileSystemVfs.h"
#include "GuiTestContext.h"
#include "LogLines.h"
#include "ShaderManager.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace multiviewer;

namespace
{

// Declares only a projection matrix, so the first test expects projectionLocation to be found and
// viewLocation to stay -1.
const char* const VertexSource = R"(#version 330 compatibility
struct Matrices { mat4 projection; };
uniform Matrices matrices;
in vec2 position;
void main() { gl_Position = matrices.projection * vec4(position, 0.0, 1.0); }
)";

// Declares no uniforms, so asking for "tint" against it gives location -1.
const char* const RedSource = R"(#version 330 compatibility
out vec4 colour;
void main() { colour = vec4(1.0, 0.0, 0.0, 1.0); }
)";

// Its tint uniform is what the reload test swaps in over RedSource.
const char* const TintSource = R"(#version 330 compatibility
uniform vec4 tint;
out vec4 colour;
void main() { colour = tint; }
)";

// The shader files of each test live in a folder of their own, served as the process-wide
// virtual file system; names carry the test's name because the manager caches by file name
// for the whole process.
class ShaderManagerTest : public CGlTest
{
protected:
    void SetUp() override
    {
        // The GL context must be current before the manager is fetched.
        CGlTest::SetUp();
        m_manager = CShaderManager::Instance();
        // ExchangeInstance hands back the file system that was installed, which is kept so
        // TearDown can restore it. The trailing slash lets names be appended directly to the
        // folder path.
        m_previous = CVirtualFileSystem::ExchangeInstance(std::make_unique<CFileSystemVfs>(m_folder.Path() + "/"));
        m_prefix = ::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string("/");
    }

    void TearDown() override { CVirtualFileSystem::ExchangeInstance(std::move(m_previous)); }

    // Returns the prefixed name, which is the name the manager must be given.
    std::string Write(const std::string& name, const std::string& source)
    {
        m_folder.Write(m_prefix + name, source);
        return m_prefix + name;
    }

    // Counts whole-line matches only, so a log line with extra text around the expected text is
    // not counted.
    static int32_t Count(const std::vector<std::string>& lines, const std::string& text)
    {
        return static_cast<int32_t>(std::count(lines.begin(), lines.end(), text));
    }

    // Made once the fixture's GL context is current.
    CShaderManager* m_manager = nullptr;
    CTempFolder m_folder;
    std::unique_ptr<CVirtualFileSystem> m_previous;
    std::string m_prefix;
};

TEST_F(ShaderManagerTest, SameFilesInAnyOrderShareOneProgramAndCountItsHandles)
{
    const std::string vs = Write("a.vs.glsl", VertexSource);
    const std::string fs = Write("a.fs.glsl", TintSource);
    auto first = m_manager->Load({vs, fs}, {"tint", "unused"});
    // The same files in reverse order, with different uniform names, still reach the same cached
    // program.
    auto second = m_manager->Load({fs, vs}, {"other"});
    ASSERT_EQ(first->GetData(), second->GetData());
    const ShaderProgramData& data = *first->GetData();
    EXPECT_NE(data.program, 0u);
    GLint linked = GL_FALSE;
    glGetProgramiv(data.program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    // Only the first load's names are looked up.
    ASSERT_EQ(data.uniforms.size(), 2u);
    EXPECT_NE(data.uniforms.at("tint"), -1);
    EXPECT_EQ(data.uniforms.at("unused"), -1);
    EXPECT_NE(data.projectionLocation, -1);
    EXPECT_EQ(data.viewLocation, -1);

    // Here LoadInternal only looks up the cached shader id: the counts of 2 below match the two
    // handles, so this call adds no reference.
    const GLuint vsId = m_manager->LoadInternal(vs).id;
    const GLuint fsId = m_manager->LoadInternal(fs).id;
    EXPECT_EQ(m_manager->ProgramReferenceCount(data.program), 2);
    EXPECT_EQ(m_manager->ShaderReferenceCount(vsId), 2);
    EXPECT_EQ(m_manager->ShaderReferenceCount(fsId), 2);
    const GLuint program = data.program;
    first.reset();
    EXPECT_EQ(m_manager->ProgramReferenceCount(program), 1);
    EXPECT_EQ(m_manager->ShaderReferenceCount(fsId), 1);
    second.reset();
    // A program at count zero is not deleted: LoadProgram still returns the same id.
    EXPECT_EQ(m_manager->ProgramReferenceCount(program), 0);
    EXPECT_EQ(m_manager->LoadProgram({vs, fs}), program);
}

TEST_F(ShaderManagerTest, FilesThatCannotBeTypedOrReadFailOnceAndAreRemembered)
{
    struct Case
    {
        std::string name;
        std::string expectedLine;
    };
    const std::string present = Write("x.glsl", RedSource);
    // The cases are a prefixed file whose name gives no type and an unprefixed name that was never
    // written, both failing on the type, and a typed name that fails on opening.
    for (const Case& c :
         {Case{present, "ERROR cannot determine shader type: `" + present + "'"},
          Case{"a.glsl", "ERROR cannot determine shader type: `a.glsl'"},
          Case{m_prefix + "missing.fs.glsl", "ERROR error opening file `" + m_prefix + "missing.fs.glsl'"}})
    {
        SCOPED_TRACE(c.name);
        CLogLines log;
        // Both calls return id 0, but only one log line is expected, so the failure is remembered
        // after the first call.
        EXPECT_EQ(m_manager->LoadInternal(c.name).id, 0u);
        EXPECT_EQ(m_manager->LoadInternal(c.name).id, 0u);
        EXPECT_EQ(Count(log.Lines(), c.expectedLine), 1);
    }
}

TEST_F(ShaderManagerTest, AnEmptyFileListGivesTheEmptyProgram)
{
    CLogLines log;
    // With an empty file list the shared EmptyProgram comes back, and the "tint" name is never
    // looked up.
    auto shader = m_manager->Load({}, {"tint"});
    EXPECT_EQ(shader->GetData(), &CShaderManager::EmptyProgram());
    EXPECT_EQ(shader->GetData()->program, 0u);
    EXPECT_TRUE(shader->GetData()->uniforms.empty());
    EXPECT_EQ(Count(log.Lines(), "WARNING Tried to load shader from empty file names set"), 1);
}

TEST_F(ShaderManagerTest, ACompileErrorIsLoggedAndTheBrokenProgramStillReturned)
{
    const std::string vs = Write("b.vs.glsl", VertexSource);
    // Assigns to an undeclared colour, so compilation fails, yet a shader id and a program are
    // still produced.
    const std::string fs = Write("b.fs.glsl", "#version 330\nvoid main() { colour = ; }\n");
    CLogLines log;
    auto shader = m_manager->Load({vs, fs}, {});
    const GLuint fsId = m_manager->LoadInternal(fs).id;
    EXPECT_NE(fsId, 0u);
    EXPECT_NE(shader->GetData()->program, 0u);
    GLint linked = GL_TRUE;
    glGetProgramiv(shader->GetData()->program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_FALSE);
    // One ERROR line with the compiler's log, one with the linker's.
    const auto lines = log.Lines();
    const auto errors = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        // A line counts when it begins with "ERROR " and mentions "error"; the test only requires
        // at least two such lines.
        return line.rfind("ERROR ", 0) == 0 && line.find("error") != std::string::npos;
    });
    EXPECT_GE(errors, 2) << ::testing::PrintToString(lines);
}

TEST_F(ShaderManagerTest, BuiltInShadersDrawAFullViewportTriangleFromOnePoint)
{
    const std::string fs = Write("red.fs.glsl", RedSource);
    // The two built-in names need no files in the folder, and only the fragment shader is written.
    auto shader =
        m_manager->Load({CShaderManager::EmptyVertexShaderName, CShaderManager::TriangleGeometryShaderName, fs}, {});
    GLint linked = GL_FALSE;
    glGetProgramiv(shader->GetData()->program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    glUseProgram(shader->GetData()->program);
    glDrawArrays(GL_POINTS, 0, 1);
    glUseProgram(0);
    const std::vector<uint8_t> pixels = ReadPixelsTopDown(0, 0, GlTestWindowWidth, GlTestWindowHeight);
    // Samples the first pixel, the middle of the buffer and the last pixel (size - 4 is where the
    // final RGBA quadruple starts).
    for (size_t i : {size_t{0}, pixels.size() / 2, pixels.size() - 4})
    {
        EXPECT_EQ(pixels[i], 255) << i;
        EXPECT_EQ(pixels[i + 1], 0) << i;
    }
}

TEST_F(ShaderManagerTest, ReloadRecompilesFromTheFilesAndRefreshesUniforms)
{
    const std::string vs = Write("c.vs.glsl", VertexSource);
    const std::string fs = Write("c.fs.glsl", RedSource);
    auto shader = m_manager->Load({vs, fs}, {"tint"});
    const GLuint program = shader->GetData()->program;
    // RedSource has no tint uniform, so the location starts at -1.
    EXPECT_EQ(shader->GetData()->uniforms.at("tint"), -1);

    Write("c.fs.glsl", TintSource);
    m_manager->ReloadAll();
    // Reloading recompiles in place: the program id stays the same while the uniform locations are
    // looked up again.
    EXPECT_EQ(shader->GetData()->program, program);
    EXPECT_NE(shader->GetData()->uniforms.at("tint"), -1);
}

TEST_F(ShaderManagerTest, GarbageCollectionSparesProgramsWithLiveHandles)
{
    const std::string vs = Write("d.vs.glsl", VertexSource);
    const std::string kept = Write("kept.fs.glsl", RedSource);
    const std::string dropped = Write("dropped.fs.glsl", TintSource);
    auto live = m_manager->Load({vs, kept}, {});
    // The handle is a temporary released at the end of this statement, leaving this program's
    // count at zero for collection.
    const GLuint droppedProgram = m_manager->Load({vs, dropped}, {})->GetData()->program;
    const GLuint droppedShader = m_manager->LoadInternal(dropped).id;

    const auto [programs, shaders] = m_manager->CollectGarbage();
    // Uses at least rather than equal, because programs left unreferenced by earlier tests in the
    // process can be collected too.
    EXPECT_GE(programs, 1);
    EXPECT_GE(shaders, 1);
    EXPECT_FALSE(glIsProgram(droppedProgram));
    EXPECT_FALSE(glIsShader(droppedShader));
    EXPECT_TRUE(glIsProgram(live->GetData()->program));
    // The vertex shader is shared with the live program, so it survives collection.
    EXPECT_TRUE(glIsShader(m_manager->LoadInternal(vs).id));
    EXPECT_EQ(m_manager->ProgramReferenceCount(live->GetData()->program), 1);

    // A collected file is read and compiled again when asked for.
    auto again = m_manager->Load({vs, dropped}, {});
    GLint linked = GL_FALSE;
    glGetProgramiv(again->GetData()->program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
}

}  // namespace
