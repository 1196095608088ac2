#include "app/headless_context.h"
#include <GL/glew.h>
#include <EGL/egl.h>
#include <EGL/eglext.h>

bool openHeadlessContext(std::string& error) {
    auto platformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = platformDisplay
                             ? platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                             : EGL_NO_DISPLAY;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        error = "no EGL display on Mesa's surfaceless platform";
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL offers no desktop OpenGL";
        return false;
    }
    // The compatibility profile: the renderer draws in immediate mode with the fixed matrices.
    const EGLint attributes[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        error = "no OpenGL context without a surface";
        return false;
    }
    // Debian's GLEW looks for a GLX display first and reports its absence, but loads every entry point.
    glewExperimental = GL_TRUE;
    glewInit();
    if (!glCreateProgramObjectARB || !glGenFramebuffersEXT) {
        error = "the GL entry points could not be loaded";
        return false;
    }
    return true;
}
