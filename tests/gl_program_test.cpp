/*
 * Checks that the GL context has the entry points the renderer needs, then drives buildProgram
 * through success, compile failure and link failure. Failures are tested both ways: death tests
 * expect a report and exit status 1, while the last test clears shaderFailuresEndTheProcess and
 * expects a shaderBuildError instead. That flag is global, so the test that clears it has to set
 * it again.
 */
#include "ifs/xform.h"
#include "shaders/glsl_prelude.h"
#include "shaders/program.h"
#include "gl_test.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <unistd.h>

using BuildProgram = GlTest;
using GlContext = GlTest;

namespace {
const char* const vertex =
    "varying vec2 destcoords; void main(void) { destcoords = vec2(gl_Vertex); gl_Position "
    "= gl_ProjectionMatrix * gl_ModelViewMatrix * gl_Vertex; }";

// Stdout carries the program's reports; death tests read stderr, and the wait must see end of input.
void withReportsOnStderr() {
    dup2(2, 1);
    // Aborting ends the child by a signal, which ExitedWithCode(1) rejects, so a failed
    // redirection can't pass for the expected exit.
    if (!std::freopen("/dev/null", "r", stdin)) std::abort();
}
} // namespace

TEST_F(GlContext, HasGlslAndFramebufferObjects) {
    // GLEW leaves an entry point null when the driver doesn't offer it.
    EXPECT_NE(glUseProgramObjectARB, nullptr);
    EXPECT_NE(glGenFramebuffersEXT, nullptr);
    EXPECT_NE(glGenerateMipmapEXT, nullptr);
}

TEST_F(BuildProgram, LinksAShaderThatUsesThePreludeAndAFloatCast) {
    // GLSL has no C-style casts, so "(float)length(...)" builds only if it is dealt with before
    // the driver compiles it.
    std::string fragment = "varying vec2 destcoords; " + glslPrelude +
                           " void main(void) { float r=pow((float)length(destcoords),(float)1.0/sin(0.5)); "
                           "gl_FragColor = vec4(TXfmPL(PLfmTX(destcoords)), atan2(r,1.0), cosh(r)); }";
    GLhandleARB program = buildProgram(vertex, fragment.c_str());
    EXPECT_NE(program, 0u);
}

TEST(BuildProgramDeathTest, CompileFailureReportsTheWholeSourceAndWaitsForNoInputWithoutATerminal) {
    // The threadsafe style runs the test binary again from main, so the child opens its own window
    // and context instead of sharing a forked one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            withReportsOnStderr();
            buildProgram("void main(void) { this is not glsl; }", "void main(void) {}");
        },
        testing::ExitedWithCode(1),
        "ERROR - Could not build GLSL shader: #version 120\n(.|\n)*void main\\(void\\) \\{ this is not glsl; "
        "\\}\n\nERROR LOG:\n(.|\n)+\n\n$"); // the tests' input is not a terminal
}

// Each shader compiles alone: helper is declared but defined nowhere, which only linking can
// detect.
TEST(BuildProgramDeathTest, LinkFailureNamesBothSources) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            withReportsOnStderr();
            buildProgram("void helper(); void main(void) { helper(); gl_Position = vec4(0.0); }",
                         "void main(void) { gl_FragColor = vec4(1.0); }");
        },
        testing::ExitedWithCode(1),
        "ERROR - Could not build GLSL shader: linking vertex shader (.|\n)*helper\\(\\);"
        "(.|\n)* and fragment shader (.|\n)*ERROR LOG:\n");
}

// The window's way: the same report, then an exception it can carry on from, and GL still usable.
TEST_F(BuildProgram, AFailureThrowsWhereTheProcessCarriesOn) {
    shaderFailuresEndTheProcess = false;
    testing::internal::CaptureStdout();
    try {
        buildProgram(vertex, "void main(void) { this is not glsl; }");
        // This failure is non-fatal, so the capture and the flag below are still put back.
        ADD_FAILURE() << "no exception";
    } catch (const shaderBuildError& failure) {
        EXPECT_NE(std::string(failure.what()), "") << "the driver's log";
    }
    std::string report = testing::internal::GetCapturedStdout();
    shaderFailuresEndTheProcess = true;
    EXPECT_NE(report.find("ERROR - Could not build GLSL shader: #version 120"), std::string::npos) << report;
    EXPECT_NE(report.find("ERROR LOG:"), std::string::npos);
    EXPECT_NE(buildProgram(vertex, "void main(void) { gl_FragColor = vec4(1.0); }"), 0u);
}
