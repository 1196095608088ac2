/*
 * Turns a vertex and a fragment source into a linked program. Each source is adapted by forMesa
 * and compiled on its own, then both are linked, and every one of these steps goes through the
 * same status check. A failure there either ends the process or throws, depending on one global
 * flag; on a throw, each level deletes the GL objects it created before passing the exception on.
 */
#include "shaders/program.h"
#include "shaders/mesa_compat.h"
#include "app/console.h"
#include "app/settings.h"
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

bool shaderFailuresEndTheProcess = true;

GLhandleARB buildProgram(const char* vertexSource, const char* fragmentSource) {
    // GLEW's entry points are pointers that stay null until loaded, so a GL context and GLEW must
    // be set up before the first build.
    if (!glUseProgramObjectARB) {
        errorLine("Error!  OpenGL hardware or software too old--no GLSL!\n");
        std::exit(1);
    }
    GLhandleARB program = glCreateProgramObjectARB(), vertex = 0, fragment = 0;
    try {
        vertex = compileShader(GL_VERTEX_SHADER_ARB, vertexSource);
        fragment = compileShader(GL_FRAGMENT_SHADER_ARB, fragmentSource);
        glAttachObjectARB(program, vertex);
        glAttachObjectARB(program, fragment);
        glLinkProgramARB(program);
        checkBuildStatus(program, GL_OBJECT_LINK_STATUS_ARB,
                         "linking vertex shader " + forMesa(vertexSource) + " and fragment shader " +
                             forMesa(fragmentSource));
    } catch (const shaderBuildError&) {
        // A handle is still 0 if its compile threw, because compileShader has already deleted that
        // shader.
        for (GLhandleARB object : {vertex, fragment, program})
            if (object) glDeleteObjectARB(object);
        throw;
    }
    // GL keeps an attached shader until its program goes, so deleting here leaves the caller just
    // the program to own.
    glDeleteObjectARB(vertex);
    glDeleteObjectARB(fragment);
    return program;
}

GLhandleARB compileShader(GLenum kind, const char* source) {
    GLhandleARB shader = glCreateShaderObjectARB(kind);
    std::string compiled = forMesa(source);
    const GLcharARB* text = compiled.c_str();
    glShaderSourceARB(shader, 1, &text, nullptr);
    glCompileShaderARB(shader);
    try {
        checkBuildStatus(shader, GL_OBJECT_COMPILE_STATUS_ARB, compiled);
    } catch (const shaderBuildError&) {
        glDeleteObjectARB(shader);
        throw;
    }
    return shader;
}

void checkBuildStatus(GLhandleARB object, GLenum statusQuery, const std::string& description) {
    GLint status = 0;
    glGetObjectParameterivARB(object, statusQuery, &status);
    if (status) return;
    GLcharARB log[10000];
    GLsizei length = 0;
    // Makes the log a valid empty string should the driver write nothing.
    log[0] = 0;
    glGetInfoLogARB(object, sizeof(log) - 1, &length, log);
    log[sizeof(log) - 1] = 0;
    std::string report = "ERROR - Could not build GLSL shader: " + description + "\n\nERROR LOG:\n" + log;
    // This call does not return, so the throw below is reached only with the flag off.
    if (shaderFailuresEndTheProcess) fatalErrorPause(report);
    errorLine("%s\n", report.c_str());
    throw shaderBuildError(log);
}

void fatalErrorPause(const std::string& message) {
    errorLine("%s\n", message.c_str());
    std::printf("\n");
    std::fflush(stdout);
    // Only a person at a terminal is asked; a script or a pipe gets the status at once.
    if (isatty(0)) {
        std::printf("Press ENTER to quit ");
        std::fflush(stdout);
        for (int c; (c = std::getchar()) != '\n' && c != EOF;) {
        }
    }
    std::exit(1);
}

std::string printShaderCode(const char* heading, const std::string& code) {
    // The caller gets the unadapted text, since compileShader runs forMesa itself and a second
    // pass would repeat the header.
    if (quietConsole) return code; // a failed build prints the whole text anyway
    std::printf("\n\n\n\n-------------- %s ---------------\n%s\n\n\n", heading, forMesa(code).c_str());
    return code;
}
