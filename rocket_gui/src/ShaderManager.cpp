/*
 * Caches compiled shaders by name and linked programs by the sorted set of their shader ids, and
 * counts references so that unused GL objects can be deleted on demand. Load resolves each file to
 * a shader, compiling it once, then finds or links the program and wraps its uniform locations in
 * a CShader. A CShader's constructor and destructor raise and lower the counts of its program and
 * of that program's shaders. CollectGarbage deletes programs with no references and then shaders
 * with none, while ReloadAll recompiles file shaders in place and relinks every program. The
 * singleton compiles two built-in shaders on first use, so a GL context must be current by then.
 */
#include "ShaderManager.h"

#include "GLHelpers.h"
#include "VirtualFileSystem.h"

#include <easylogging++.h>

#include <algorithm>

namespace multiviewer
{

namespace
{

// A vertex stage that does nothing; the geometry shader below emits every vertex itself.
const char* const EmptyVertexShaderSource = "#version 410\nvoid main() { }";

// Turns one point into a triangle that covers the whole viewport, with texCoord running from
// 0 to 1 across the visible part.
const char* const TriangleGeometryShaderSource =
    "#version 410\nlayout(points) in; layout(triangle_strip, max_vertices = 3) out; out vec2 texCoord; "
    "void main() { gl_Position = vec4(-2, -1, 0, 1); texCoord = vec2(-0.5, 0); EmitVertex(); "
    "gl_Position = vec4( 2, -1, 0, 1); texCoord = vec2( 1.5, 0); EmitVertex(); "
    "gl_Position = vec4( 0, 3, 0, 1); texCoord = vec2( 0.5, 2); EmitVertex(); EndPrimitive(); }";

bool EndsWith(const std::string& text, const std::string& ending)
{
    // A text shorter than the ending never matches.
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

std::string ProgramKey(const std::vector<GLuint>& sortedShaders)
{
    // The ids arrive sorted, so shaders 7 and 3 give ":3:7" in either order.
    std::string key;
    for (GLuint id : sortedShaders)
        key += ":" + std::to_string(id);
    return key;
}

}  // namespace

CShader::CShader(ShaderProgramData* data) : m_data(data)
{
    // While it lives, each CShader adds one to its program's count and to each of that program's
    // shaders; the destructor takes the counts back.
    CShaderManager::Instance()->AddRef(*this);
}

CShader::~CShader()
{
    CShaderManager::Instance()->Release(*this);
}

CShaderManager* CShaderManager::Instance()
{
    static CShaderManager manager;
    return &manager;
}

ShaderProgramData& CShaderManager::EmptyProgram()
{
    // One shared record for loads with no file names; it is never entered in m_programData.
    static ShaderProgramData empty;
    return empty;
}

CShaderManager::CShaderManager()
{
    // Stored like file shaders, with the name as the path, so later loads of these names reuse
    // them.
    CompileShaderSource(EmptyVertexShaderName, EmptyVertexShaderName, GL_VERTEX_SHADER, EmptyVertexShaderSource);
    CompileShaderSource(TriangleGeometryShaderName, TriangleGeometryShaderName, GL_GEOMETRY_SHADER,
                        TriangleGeometryShaderSource);
}

// The context is gone at exit, so the GL objects are left to it; only the records go.
CShaderManager::~CShaderManager() = default;

std::unique_ptr<CShader> CShaderManager::Load(const std::vector<std::string>& fileNames,
                                              std::vector<std::string> uniformNames)
{
    if (fileNames.empty())
    {
        LOG(WARNING) << "Tried to load shader from empty file names set";
        return std::make_unique<CShader>(&EmptyProgram());
    }
    const GLuint program = LoadProgram(fileNames);
    // One record per program id, shared by every CShader of that program. uniformNames is read
    // only when the record is first made, so a later Load of the same files with other names gets
    // the first set.
    auto& data = m_programData[program];
    if (!data)
    {
        data = std::make_unique<ShaderProgramData>();
        data->program = program;
        QueryUniforms(*data, program, uniformNames);
    }
    return std::make_unique<CShader>(data.get());
}

GLuint CShaderManager::LoadProgram(const std::vector<std::string>& fileNames)
{
    std::vector<GLuint> shaders;
    for (const std::string& fileName : fileNames)
        shaders.push_back(LoadInternal(fileName).id);
    // Sorting makes the key independent of file order, so the same files in any order share one
    // program.
    std::sort(shaders.begin(), shaders.end());
    const std::string key = ProgramKey(shaders);
    if (auto found = m_programIdsByKey.find(key); found != m_programIdsByKey.end())
        return found->second;

    const GLuint program = glCreateProgram();
    // Failed files (id 0) are attached too; GL refuses them and the link reports the gap.
    for (GLuint shader : shaders)
        glAttachShader(program, shader);
    LinkProgram(program);
    // The program is cached whether or not it linked, so the same files are not linked again until
    // ReloadAll.
    m_programIdsByKey[key] = program;
    ProgramEntry& entry = m_programs[program];
    entry.key = key;
    entry.shaders = shaders;
    return program;
}

CShaderManager::ShaderInfo CShaderManager::LoadInternal(const std::string& fileName)
{
    // A file that failed before is cached as 0 and stays failed, with no retry and no new log.
    if (auto found = m_shaderIdsByName.find(fileName); found != m_shaderIdsByName.end())
        return {found->second};
    GLenum type = 0;
    // The type comes only from the ending of the file name, never from its contents.
    if (!GetShaderType(fileName, type))
    {
        LOG(ERROR) << "cannot determine shader type: `" << fileName << "'";
        m_shaderIdsByName[fileName] = 0;
        return {0};
    }
    std::string source;
    if (!ReadShaderFile(fileName, source))
    {
        LOG(ERROR) << "error opening file `" << fileName << "'";
        m_shaderIdsByName[fileName] = 0;
        return {0};
    }
    // The shader is cached whether or not it compiles; compile messages go to m_infoLog.
    return CompileShaderSource(fileName, fileName, type, source);
}

bool CShaderManager::GetShaderType(const std::string& fileName, GLenum& type)
{
    // Default endings are registered on the first lookup, and again on any lookup after the table
    // has been emptied.
    if (m_shaderTypesByEnding.empty())
        RegisterDefaultExtensions();
    for (const auto& [ending, endingType] : m_shaderTypesByEnding)
    {
        if (EndsWith(fileName, ending))
        {
            type = endingType;
            return true;
        }
    }
    return false;
}

CShaderManager::ShaderInfo CShaderManager::CompileShaderSource(const std::string& path, const std::string& name,
                                                               GLenum type, const std::string& source)
{
    const GLuint shader = glCreateShader(type);
    CompileShader(shader, source.c_str());
    m_shaderIdsByName[name] = shader;
    ShaderEntry& entry = m_shaders[shader];
    entry.name = name;
    entry.path = path;
    return {shader};
}

void CShaderManager::CompileShader(GLuint shader, const char* source)
{
    GL::CompileShader(shader, source, m_infoLog);
}

void CShaderManager::LinkProgram(GLuint program)
{
    GL::LinkProgram(program, m_infoLog);
}

void CShaderManager::QueryUniforms(ShaderProgramData& data, GLuint program,
                                   const std::vector<std::string>& uniformNames)
{
    // The four common locations are read whether or not they were asked for; GL gives -1 for a
    // uniform the program lacks or does not use.
    data.projectionLocation = glGetUniformLocation(program, "matrices.projection");
    data.viewLocation = glGetUniformLocation(program, "matrices.view");
    data.modelLocation = glGetUniformLocation(program, "matrices.model");
    data.objectIdLocation = glGetUniformLocation(program, "object.objectId");
    for (const std::string& name : uniformNames)
        data.uniforms[name] = glGetUniformLocation(program, name.c_str());
}

void CShaderManager::AddRef(const CShader& shader)
{
    ChangeCount(shader.GetData()->program, +1);
}

void CShaderManager::Release(const CShader& shader)
{
    ChangeCount(shader.GetData()->program, -1);
}

void CShaderManager::ChangeCount(GLuint program, int32_t change)
{
    // operator[] creates a missing entry, which then holds only this count and no shaders.
    ProgramEntry& entry = m_programs[program];
    entry.count += change;
    ChangeShaderCounts(entry.shaders, change);
}

void CShaderManager::ChangeShaderCounts(const std::vector<GLuint>& shaders, int32_t change)
{
    // Each shader of the program moves by the same change, so a shader whose program has two live
    // CShaders counts 2.
    for (GLuint shader : shaders)
        m_shaders[shader].count += change;
}

void CShaderManager::ReloadAll()
{
    LOG(DEBUG) << "Reloading all shaders...";
    for (auto& [id, entry] : m_shaders)
    {
        // Paths starting with ':' are skipped and keep their current compiled code.
        if (!entry.path.empty() && entry.path.front() == ':')
            continue;
        std::string source;
        if (!ReadShaderFile(entry.path, source))
        {
            LOG(ERROR) << "error opening file `" << entry.path << "'";
            continue;
        }
        // Recompiling into the same id means the programs holding it need only the relink below.
        CompileShader(id, source.c_str());
    }
    for (auto& [program, entry] : m_programs)
    {
        // Id 0 names no GL program and is not linked.
        if (program == 0)
            continue;
        LinkProgram(program);
        if (auto found = m_programData.find(program); found != m_programData.end())
        {
            std::vector<std::string> names;
            // The names asked for at Load are taken from the map's keys, so the same uniforms are
            // looked up again after the relink.
            for (const auto& [name, location] : found->second->uniforms)
                names.push_back(name);
            QueryUniforms(*found->second, program, names);
        }
    }
    LOG(DEBUG) << "Reloaded all shaders.";
}

std::pair<int32_t, int32_t> CShaderManager::CollectGarbage()
{
    // Returns how many programs and how many shaders were deleted, in that order.
    const int32_t programs = DeleteUnusedPrograms();
    const int32_t shaders = DeleteUnusedShaders();
    return {programs, shaders};
}

int32_t CShaderManager::DeleteUnusedPrograms()
{
    // Entries are copied out first, because erasing from the map while iterating it would break
    // the loop.
    std::vector<std::pair<GLuint, ProgramEntry>> unused;
    for (const auto& [program, entry] : m_programs)
    {
        if (entry.count == 0)
            unused.emplace_back(program, entry);
    }
    for (const auto& [program, entry] : unused)
    {
        // Dropping the key means a later Load of the same files links a fresh program.
        std::erase_if(m_programIdsByKey, [&](const auto& item) { return item.first == entry.key; });
        m_programs.erase(program);
        glDeleteProgram(program);
        m_programData.erase(program);
    }
    return static_cast<int32_t>(unused.size());
}

int32_t CShaderManager::DeleteUnusedShaders()
{
    std::vector<std::pair<GLuint, ShaderEntry>> unused;
    for (const auto& [shader, entry] : m_shaders)
    {
        if (entry.count == 0)
            unused.emplace_back(shader, entry);
    }
    for (const auto& [shader, entry] : unused)
    {
        std::erase_if(m_shaderIdsByName, [&](const auto& item) { return item.first == entry.name; });
        m_shaders.erase(shader);
        glDeleteShader(shader);
    }
    return static_cast<int32_t>(unused.size());
}

void CShaderManager::RegisterDefaultExtensions()
{
    AddShaderExtension(".vs.glsl", GL_VERTEX_SHADER);
    AddShaderExtension(".fs.glsl", GL_FRAGMENT_SHADER);
}

void CShaderManager::AddShaderExtension(const std::string& ending, GLenum type)
{
    m_shaderTypesByEnding[ending] = type;
}

void CShaderManager::RemoveShaderExtension(const std::string& ending)
{
    m_shaderTypesByEnding.erase(ending);
}

// The id is entered in none of the caches or counts, so the caller owns it.
GLuint CShaderManager::CreateShader(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    CompileShader(shader, source);
    return shader;
}

GLuint CShaderManager::CreateProgram(const std::vector<GLuint>& shaders)
{
    const GLuint program = glCreateProgram();
    for (GLuint shader : shaders)
        glAttachShader(program, shader);
    LinkProgram(program);
    return program;
}

int32_t CShaderManager::ProgramReferenceCount(GLuint program) const
{
    auto found = m_programs.find(program);
    // An unknown id reads as 0 without adding an entry.
    return found == m_programs.end() ? 0 : found->second.count;
}

int32_t CShaderManager::ShaderReferenceCount(GLuint shader) const
{
    auto found = m_shaders.find(shader);
    return found == m_shaders.end() ? 0 : found->second.count;
}

// Exactly the file's bytes followed by one line feed.
bool CShaderManager::ReadShaderFile(const std::string& path, std::string& source)
{
    auto file = CVirtualFileSystem::GetInstance()->Open(path);
    if (!file)
        return false;
    // The buffer is sized to the file and then cut to what Read returned, so a short read keeps
    // only the bytes actually read.
    source.assign(file->Size(), '\0');
    source.resize(file->Read(source.data(), source.size()));
    source += '\n';
    return true;
}

}  // namespace multiviewer
