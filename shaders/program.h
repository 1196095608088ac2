// Building GLSL programs; any failure ends the process with the complete source and the driver's log.
#pragma once
#include <GL/glew.h>
#include <string>

GLhandleARB buildProgram(const char* vertexSource, const char* fragmentSource);
GLhandleARB compileShader(GLenum kind, const char* source);
void checkBuildStatus(GLhandleARB object, GLenum statusQuery, const std::string& description);
[[noreturn]] void fatalErrorPause(const std::string& message);
// Prints the heading and the code as the driver will see it; returns the code unchanged.
std::string printShaderCode(const char* heading, const std::string& code);
