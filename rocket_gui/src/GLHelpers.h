#pragma once

#include <GL/glew.h>

#include <cstdint>
#include <vector>

namespace multiviewer::GL
{

// One-time OpenGL set-up once the window's context is current: GLEW, the texture-unit count,
// byte-aligned pixel transfers, no depth test, straight-alpha blending. A context without
// usable GL ends the process: every later GL call would go through a null entry point.
void Init();

// Sets the shader's one source string, compiles it and logs its info log (DEBUG on success,
// ERROR on failure). A failed shader keeps its id.
void CompileShader(GLuint shader, const char* source);
// Links the program and logs its info log like CompileShader.
void LinkProgram(GLuint program);
// The same, with a caller-owned info-log buffer that grows as needed.
void CompileShader(GLuint shader, const char* source, std::vector<char>& infoLog);
void LinkProgram(GLuint program, std::vector<char>& infoLog);

// Texture units in turn, wrapping at the combined texture-unit count; 0 until Init has read
// that count.
int32_t NextTextureUnit();

}  // namespace multiviewer::GL
