/*
 * Looks a key up in one table and runs the first entry that applies, then asks for a redraw. Keys
 * typed over the picture that match no entry are held for flying instead.
 */
#include "app/commands.h"
#include "app/camera.h"
#include "app/frame_loop.h"
#include "app/panel.h"
#include "app/undo.h"
#include <GL/freeglut.h>

namespace {

struct shortcut {
    unsigned char key;
    bool overPanel; // letters typed over the panel are the panel's own
    void (*run)(int modifiers);
};

const shortcut shortcuts[] = {
    {'r', false, [](int) { resetCamera(); }},
    {'h', false, [](int) { togglePanel(); }},
    {26, true, [](int m) { (m & GLUT_ACTIVE_SHIFT) ? redoEdit() : undoEdit(); }}, // Ctrl+Z, Ctrl+Shift+Z
    {25, true, [](int) { redoEdit(); }},                                          // Ctrl+Y
    {27, true, [](int) { requestStop(); }},                                       // ESC
};

} // namespace

bool runShortcut(unsigned char key, int modifiers, bool overPanel) {
    for (const shortcut& s : shortcuts) {
        // Over the panel 'r' and 'h' are skipped and the result is false, so the caller can still
        // type them.
        if (s.key != key || (overPanel && !s.overPanel)) continue;
        s.run(modifiers);
        redrawMain();
        return true;
    }
    return false;
}

void keyboardCallback(unsigned char key, int, int) {
    if (!runShortcut(key, glutGetModifiers(), false)) holdKey(key);
}
