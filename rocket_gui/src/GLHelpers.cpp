/*
 * Sets up GL once through GLEW and logs shader and program info logs. Callers that pass no buffer
 * share one that grows as needed. Texture units are handed out round-robin from a file-level
 * counter that wraps at the count Init reads.
 */
#include "GLHelpers.h"

#include "FatalExit.h"

#include <easylogging++.h>

namespace multiviewer::GL
{

namespace
{

// Zero until Init reads the real count; NextTextureUnit returns 0 meanwhile.
int32_t combinedTextureUnits = 0;
int32_t nextTextureUnit = 0;

std::vector<char>& SharedInfoLog()
{
    // Grows to the longest log seen and is never shrunk.
    static std::vector<char> buffer;
    return buffer;
}

// Reads the info log of a shader or program through the matching GL getters and logs it at
// DEBUG or ERROR by its status; an empty log writes nothing.
template <class GetIv, class GetInfoLog>
void LogInfoLog(GLuint object, GLenum statusName, GetIv getIv, GetInfoLog getInfoLog, std::vector<char>& buffer)
{
    GLint length = 0;
    getIv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0)
        return;
    if (buffer.size() < static_cast<size_t>(length))
        buffer.resize(static_cast<size_t>(length));
    GLsizei written = 0;
    // written leaves out the terminating null, so the text holds exactly the log characters.
    getInfoLog(object, static_cast<GLsizei>(buffer.size()), &written, buffer.data());
    GLint status = GL_FALSE;
    // The status, not the log text, picks the level, so warnings from a successful compile log at
    // DEBUG.
    getIv(object, statusName, &status);
    const std::string text(buffer.data(), static_cast<size_t>(written));
    if (status == GL_TRUE)
        LOG(DEBUG) << text;
    else
        LOG(ERROR) << text;
}

}  // namespace

void Init()
{
    const GLenum result = glewInit();
    if (result != GLEW_OK)
    {
        LOG(ERROR) << "error initializing glew: " << reinterpret_cast<const char*>(glewGetErrorString(result));
        ExitAfterFatalError();
    }
    LOG(INFO) << "OpenGL Version " << reinterpret_cast<const char*>(glGetString(GL_VERSION)) << " initialized";

    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &combinedTextureUnits);
    LOG(INFO) << "  GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS: " << combinedTextureUnits;

    // An alignment of 1 lets rows of any byte width upload and read back without padding.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glEnable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void CompileShader(GLuint shader, const char* source, std::vector<char>& infoLog)
{
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    LogInfoLog(shader, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, infoLog);
}

void LinkProgram(GLuint program, std::vector<char>& infoLog)
{
    glLinkProgram(program);
    LogInfoLog(program, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, infoLog);
}

void CompileShader(GLuint shader, const char* source)
{
    CompileShader(shader, source, SharedInfoLog());
}

void LinkProgram(GLuint program)
{
    LinkProgram(program, SharedInfoLog());
}

int32_t NextTextureUnit()
{
    if (combinedTextureUnits <= 0)
        return 0;
    const int32_t unit = nextTextureUnit;
    // With 16 units, calls return 0, 1, …, 15, then 0 again.
    nextTextureUnit = (nextTextureUnit + 1) % combinedTextureUnits;
    return unit;
}

}  // namespace multiviewer::GL
