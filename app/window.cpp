#include "app/window.h"
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glx.h>
#include <algorithm>

// No GL implementation here draws beyond this, and X aborts inside its library on windows near 32767.
constexpr int windowSideBeforeGl = 16384;

int openMainWindow(int* argc, char** argv, int width, int height) {
    glutInitWindowSize(width, height);
    glutInit(argc, argv);
    // GLUT's -geometry may ask for any size; the GL limits are known only once there is a context.
    glutInitWindowSize(std::min(glutGet(GLUT_INIT_WINDOW_WIDTH), windowSideBeforeGl),
                       std::min(glutGet(GLUT_INIT_WINDOW_HEIGHT), windowSideBeforeGl));
    glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH);
    int window = glutCreateWindow("Quorrin");
    glewInit(); // a failure shows up later, as missing entry points
    return window;
}

bool clampToDrawable(int& width, int& height) {
    GLint viewport[2] = {windowSideBeforeGl, windowSideBeforeGl}, texture = windowSideBeforeGl;
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture); // the output target is a texture of the window's size
    int w = std::clamp(width, 1, std::min(viewport[0], texture));
    int h = std::clamp(height, 1, std::min(viewport[1], texture));
    bool changed = w != width || h != height;
    width = w;
    height = h;
    return changed;
}

bool windowDrawable() {
    // The X server's size, not GLUT's: the window may have been resized while the frame rendered, and
    // the buffer swap copies whatever size the window has now.
    Display* display = glXGetCurrentDisplay();
    GLXDrawable drawable = glXGetCurrentDrawable();
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    if (!display || !drawable ||
        !XGetGeometry(display, drawable, &root, &x, &y, &width, &height, &border, &depth))
        return true;
    int w = int(std::min(width, 1u << 30)), h = int(std::min(height, 1u << 30));
    return !clampToDrawable(w, h);
}
