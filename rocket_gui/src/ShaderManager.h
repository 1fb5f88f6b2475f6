#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace multiviewer
{

// One linked program and the uniform locations its users read; shared by every handle on it.
struct ShaderProgramData
{
    GLuint program = 0;
    GLint projectionLocation = 0;
    GLint viewLocation = 0;
    GLint modelLocation = 0;
    GLint objectIdLocation = 0;
    // The names asked for by the first Load of the program; -1 for a name it does not use.
    std::unordered_map<std::string, GLint> uniforms;
};

// Reference-counting handle on a program: alive handles keep the program and its shaders from
// being collected.
class CShader
{
public:
    explicit CShader(ShaderProgramData* data);
    ~CShader();
    CShader(const CShader&) = delete;
    CShader& operator=(const CShader&) = delete;

    ShaderProgramData* GetData() const { return m_data; }

private:
    ShaderProgramData* m_data;
};

// Turns lists of GLSL file names (read through the virtual file system) into linked programs.
// Shaders are cached by file name and programs by the set of shaders they link, so the same
// files always give the same program. Failures are logged and cached, never thrown: a shader
// that fails keeps its id, a file that cannot be read or typed gets id 0. Used only on the
// thread that owns the GL context.
class CShaderManager
{
public:
    struct ShaderInfo
    {
        GLuint id = 0;
    };

    // Created on the first call, which must come with a current GL context (the built-in
    // shaders are compiled then); released at exit without GL calls.
    static CShaderManager* Instance();
    ~CShaderManager();

    // A new handle on the program of the files (never null). The uniform names are looked up
    // only when the program is loaded for the first time.
    std::unique_ptr<CShader> Load(const std::vector<std::string>& fileNames, std::vector<std::string> uniformNames);
    GLuint LoadProgram(const std::vector<std::string>& fileNames);
    ShaderInfo LoadInternal(const std::string& fileName);
    bool GetShaderType(const std::string& fileName, GLenum& type);
    ShaderInfo CompileShaderSource(const std::string& path, const std::string& name, GLenum type,
                                   const std::string& source);
    void CompileShader(GLuint shader, const char* source);
    void LinkProgram(GLuint program);
    void QueryUniforms(ShaderProgramData& data, GLuint program, const std::vector<std::string>& uniformNames);

    void AddRef(const CShader& shader);
    void Release(const CShader& shader);

    // Recompiles every file shader from its file and relinks every program; ids stay.
    void ReloadAll();
    // Deletes programs, then shaders, that no handle uses; returns (programs, shaders) deleted.
    std::pair<int32_t, int32_t> CollectGarbage();
    int32_t DeleteUnusedPrograms();
    int32_t DeleteUnusedShaders();

    void RegisterDefaultExtensions();
    void AddShaderExtension(const std::string& ending, GLenum type);
    void RemoveShaderExtension(const std::string& ending);

    // Uncached: a new compiled shader, a new linked program.
    GLuint CreateShader(GLenum type, const char* source);
    GLuint CreateProgram(const std::vector<GLuint>& shaders);

    // Live handles on a program, and on the programs that use a shader; 0 when unknown.
    int32_t ProgramReferenceCount(GLuint program) const;
    int32_t ShaderReferenceCount(GLuint shader) const;

    // The record handed out for an empty file list: program 0, no uniforms.
    static ShaderProgramData& EmptyProgram();

    static constexpr const char* EmptyVertexShaderName = ":emptyVertexShader";
    static constexpr const char* TriangleGeometryShaderName = ":TriangleGeometryShader";

private:
    CShaderManager();

    struct ShaderEntry
    {
        int32_t count = 0;
        std::string name;
        std::string path;
    };
    struct ProgramEntry
    {
        int32_t count = 0;
        std::string key;
        std::vector<GLuint> shaders;
    };

    void ChangeCount(GLuint program, int32_t change);
    void ChangeShaderCounts(const std::vector<GLuint>& shaders, int32_t change);
    static bool ReadShaderFile(const std::string& path, std::string& source);

    std::unordered_map<std::string, GLuint> m_shaderIdsByName;
    std::unordered_map<std::string, GLuint> m_programIdsByKey;
    std::unordered_map<GLuint, std::unique_ptr<ShaderProgramData>> m_programData;
    std::unordered_map<std::string, GLenum> m_shaderTypesByEnding;
    std::unordered_map<GLuint, ProgramEntry> m_programs;
    std::unordered_map<GLuint, ShaderEntry> m_shaders;
    std::vector<char> m_infoLog;
};

}  // namespace multiviewer
