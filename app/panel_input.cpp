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

// Applies one event to Dear ImGui.
static void apply(const panelEvent& e) {
    ImGuiIO& io = ImGui::GetIO();
    switch (e.what) {
    case panelEvent::none:
        return;
    case panelEvent::motion:
        ImGui_ImplGLUT_MotionFunc(e.x, e.y);
        return;
    case panelEvent::wheel:
        ImGui_ImplGLUT_MouseWheelFunc(0, e.code, e.x, e.y);
        return;
    case panelEvent::button:
        setModifiers(e.modifiers);
        ImGui_ImplGLUT_MouseFunc(e.code, e.down ? GLUT_DOWN : GLUT_UP, e.x, e.y);
        return;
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
}

bool feedPanelEvents(panelEvent& fed) {
    fed = panelEvent();
    // A press or release waits for a frame of its own after movements, so that a drag's last moves
    // count before its release.
    bool moved = false;
    while (!queue.empty()) {
        const panelEvent& e = queue.front();
        bool edge = e.what != panelEvent::motion && e.what != panelEvent::wheel;
        if (edge && moved) break;
        panelEvent next = e;
        queue.pop_front();
        apply(next);
        if (edge) {
            fed = next;
            break;
        }
        moved = true;
    }
    return !queue.empty();
}
