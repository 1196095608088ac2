#include "app/panel_input.h"
#include <GL/freeglut.h>
#include <imgui.h>
#include <backends/imgui_impl_glut.h>
#include <deque>

static std::deque<panelEvent> queue;

void queuePanelEvent(const panelEvent& e) { queue.push_back(e); }

// Characters are held under both cases, and GLUT's Ctrl+A..Ctrl+Z (1..26) under their letters too, as
// the GLUT backend keeps them; its own key functions would call glutGetModifiers outside a callback.
static void setCharacterKey(unsigned char c, bool down) {
    bool* keys = ImGui::GetIO().KeysDown;
    if (c >= 1 && c <= 26)
        keys[c] = keys[c - 1 + 'a'] = keys[c - 1 + 'A'] = down;
    else if (c >= 'a' && c <= 'z')
        keys[c] = keys[c - 'a' + 'A'] = down;
    else if (c >= 'A' && c <= 'Z')
        keys[c] = keys[c - 'A' + 'a'] = down;
    else
        keys[c] = down;
}

static void setModifiers(int m) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeyCtrl = (m & GLUT_ACTIVE_CTRL) != 0;
    io.KeyShift = (m & GLUT_ACTIVE_SHIFT) != 0;
    io.KeyAlt = (m & GLUT_ACTIVE_ALT) != 0;
}

// Applies one event; true for a press or a release, after which the frame must see it.
static bool apply(const panelEvent& e) {
    ImGuiIO& io = ImGui::GetIO();
    switch (e.what) {
    case panelEvent::motion:
        ImGui_ImplGLUT_MotionFunc(e.x, e.y);
        return false;
    case panelEvent::wheel:
        ImGui_ImplGLUT_MouseWheelFunc(0, e.code, e.x, e.y);
        return false;
    case panelEvent::button:
        setModifiers(e.modifiers);
        ImGui_ImplGLUT_MouseFunc(e.code, e.down ? GLUT_DOWN : GLUT_UP, e.x, e.y);
        return true;
    case panelEvent::key:
        if (e.code >= 32) io.AddInputCharacter(unsigned(e.code));
        setCharacterKey((unsigned char)e.code, true);
        break;
    case panelEvent::keyUp:
        setCharacterKey((unsigned char)e.code, false);
        break;
    case panelEvent::special:
    case panelEvent::specialUp:
        if (e.code + 256 < IM_ARRAYSIZE(io.KeysDown))
            io.KeysDown[e.code + 256] = e.what == panelEvent::special;
        break;
    }
    setModifiers(e.modifiers);
    return true;
}

bool feedPanelEvents() {
    while (!queue.empty()) {
        panelEvent e = queue.front();
        queue.pop_front();
        if (apply(e)) break;
    }
    return !queue.empty();
}
