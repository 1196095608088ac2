#include "app/camera.h"
#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <iterator>

static const orientation startOrient = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
static const vec3 startPos = {0, 0, 2.5f};
orientation cameraOrient = startOrient;
orientation viewOrient = {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};
vec3 cameraPos = startPos;
unsigned char keyState[256];
int keysDown = 0, buttonsDown = 0;
static bool restartClock = false;
static int lastMouse[2];
static float lastTime = 0;
static bool stepped = false;
// Time counts from the start of the process, as GLUT's elapsed time counts from its start, but from a
// steady clock, so that the camera also serves without a window.
static const auto processStart = std::chrono::steady_clock::now();

void mouseCallback(int, int state, int x, int y) {
    lastMouse[0] = x;
    lastMouse[1] = y;
    if (state == GLUT_DOWN)
        buttonsDown++;
    else
        buttonsDown = std::max(buttonsDown - 1, 0);
    glutPostRedisplay();
}

void motionCallback(int x, int y) {
    cameraOrient.rotate(-0.005 * (x - lastMouse[0]), 0.005 * (y - lastMouse[1]));
    lastMouse[0] = x;
    lastMouse[1] = y;
}

void holdKey(unsigned char key) {
    keyState[key] = 1;
    if (++keysDown == 1) restartClock = true; // the first press after a pause must not jump the eye
    glutPostRedisplay();
}

void keyboardUpCallback(unsigned char key, int, int) {
    if (!keyState[key]) return; // a shortcut, or a key already let go when the window lost focus
    keyState[key] = 0;
    keysDown = std::max(keysDown - 1, 0);
}

void releaseHeldInput() {
    std::fill(std::begin(keyState), std::end(keyState), 0);
    keysDown = buttonsDown = 0;
}

void resetCamera() {
    cameraPos = startPos;
    cameraOrient = viewOrient = startOrient;
}

void wheelCallback(int, int direction, int, int) {
    float step = 0.1f * std::max(std::fabs(cameraPos.z - 0.5f), 0.01f);
    cameraPos = addScaled(cameraPos, viewOrient.Z, direction > 0 ? -step : step);
    glutPostRedisplay();
}

void entryCallback(int state) {
    if (state == GLUT_LEFT) releaseHeldInput();
}

void stepCamera(float dt, float factor) {
    float d = dt * factor;
    const orientation& o = cameraOrient;
    if (keyState['w']) cameraPos = addScaled(cameraPos, o.Z, -d);
    if (keyState['s']) cameraPos = addScaled(cameraPos, o.Z, d);
    if (keyState['a']) cameraPos = addScaled(cameraPos, o.X, -d);
    if (keyState['d']) cameraPos = addScaled(cameraPos, o.X, d);
    if (keyState['q']) cameraPos = addScaled(cameraPos, o.Y, d);
    if (keyState['z']) cameraPos = addScaled(cameraPos, o.Y, -d);

    // Keep the right axis parallel to the plane so the view never rolls.
    cameraOrient.X.z = 0;
    cameraOrient.Y = cross(cameraOrient.Z, cameraOrient.X);
    cameraOrient.orthonormalize();

    float k = std::clamp(1 - std::exp(-10 * dt), 0.01f, 1.0f);
    auto follow = [k](vec3& v, vec3 g) { v = addScaled(v, addScaled(g, v, -1), k); };
    follow(viewOrient.X, cameraOrient.X);
    follow(viewOrient.Y, cameraOrient.Y);
    follow(viewOrient.Z, cameraOrient.Z);
}

// A key let go while another window had the keyboard sends its release there, and GLUT reports no
// loss of focus: while a key is held, the server's own key state says whether it still is.
static void releaseKeysLetGoElsewhere() {
    static Display* display = XOpenDisplay(nullptr); // a connection of our own: GLUT does not share its
    if (!display) return;
    char keys[32];
    XQueryKeymap(display, keys);
    for (int key = 0; key < 256; key++) {
        if (!keyState[key]) continue;
        KeyCode code = XKeysymToKeycode(display, KeySym(std::tolower(key)));
        if (code && !(keys[code / 8] & (1 << (code % 8)))) keyboardUpCallback((unsigned char)key, 0, 0);
    }
}

void updateCamera(float factor) {
    float now = std::chrono::duration<float>(std::chrono::steady_clock::now() - processStart).count();
    float dt = now - lastTime;
    lastTime = now;
    if (restartClock) {
        dt = 0;
        restartClock = false;
    }
    if (keysDown > 0) releaseKeysLetGoElsewhere();
    if (keysDown > 0 || buttonsDown > 0) glutPostRedisplay();
    stepCamera(dt, factor);
    if (!stepped) viewOrient = cameraOrient;
    stepped = true;
}
