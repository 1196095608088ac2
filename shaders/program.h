// Building GLSL programs; a failure reports the complete source and the driver's log, then ends the
// process, or in the window throws so that the window can carry on with the last design that built.
#pragma once
#include <GL/glew.h>
#include <stdexcept>
#include <string>

// What the window catches: the driver's log (its first line is what the window shows).
struct shaderBuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// True (the start value) ends the process after a failed build's report; the window sets it false.
extern bool shaderFailuresEndTheProcess;

GLhandleARB buildProgram(const char* vertexSource, const char* fragmentSource);
GLhandleARB compileShader(GLenum kind, const char* source);
void checkBuildStatus(GLhandleARB object, GLenum statusQuery, const std::string& description);
[[noreturn]] void fatalErrorPause(const std::string& message);
// Prints the heading and the code as the driver will see it; returns the code unchanged.
std::string printShaderCode(const char* heading, const std::string& code);
