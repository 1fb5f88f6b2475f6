/*
 * Checks the GL helpers against the live context that CGlTest provides. GL::Init must log exactly
 * two lines, the version and the driver's combined texture unit count, and leave blending on and
 * depth testing off. GL::NextTextureUnit must count round modulo that unit count, and
 * GL::CompileShader must log a failed compile's info log at ERROR.
 */
#include "GLHelpers.h"
#include "GuiTestContext.h"
#include "LogLines.h"

#include <gtest/gtest.h>

#include <string>

using namespace multiviewer;

namespace
{

using GLHelpersTest = CGlTest;

TEST_F(GLHelpersTest, InitLogsTheVersionAndSetsUpBlending)
{
    CLogLines log;
    GL::Init();
    const auto lines = log.Lines();
    // Exactly two lines, so Init logs nothing beyond the version and the unit count.
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 is a prefix test: it returns 0 only when the line starts with the
    // text.
    EXPECT_EQ(lines[0].rfind("INFO OpenGL Version ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" initialized"), std::string::npos);
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // The count is read back from the driver, so the expected line matches whatever hardware runs
    // the test.
    EXPECT_EQ(lines[1], "INFO   GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS: " + std::to_string(units));

    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint alignment = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // An unpack alignment of 1 lets rows of any byte width upload without padding.
    EXPECT_EQ(alignment, 1);
    GLint source = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    EXPECT_EQ(source, GL_SRC_ALPHA);
}

TEST_F(GLHelpersTest, TextureUnitsWrapAtTheCombinedUnitCount)
{
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    ASSERT_GT(units, 1);
    // The counter carries over from earlier calls, so the check is relative to the first unit
    // handed out; with 32 units and a first of 30 the next are 31, 0, 1 and so on.
    const int32_t first = GL::NextTextureUnit();
    // Running `units` times passes the wrap once and ends back at `first`.
    for (int32_t i = 1; i <= units; ++i)
        EXPECT_EQ(GL::NextTextureUnit(), (first + i) % units);
}

TEST_F(GLHelpersTest, CompileLogsTheInfoLogAtErrorOnFailure)
{
    CLogLines log;
    const GLuint shader = glCreateShader(GL_FRAGMENT_SHADER);
    GL::CompileShader(shader, "#version 330\nvoid main() { this is not glsl; }\n");
    GLint status = GL_TRUE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    EXPECT_EQ(status, GL_FALSE);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("ERROR ", 0), 0u);
    // The wording of the info log comes from the driver; only the word "error" is required.
    EXPECT_NE(lines[0].find("error"), std::string::npos) << lines[0];
    glDeleteShader(shader);
}

}  // namespace
