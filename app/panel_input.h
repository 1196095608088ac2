// The panel's input, queued. Dear ImGui 1.86 keeps only what is held down at each frame, so a press and
// its release between two panel frames (a quick click, a key typed while a frame renders) would merge
// or vanish. GLUT's events wait here and reach Dear ImGui one press or release per panel frame.
#pragma once

struct panelEvent {
    enum kind { none, button, motion, wheel, key, keyUp, special, specialUp } what = none;
    int code = 0; // the button, character or special key; the wheel's direction
    bool down = false;
    int x = 0, y = 0;
    int modifiers = 0; // glutGetModifiers, read in the callback, the only place GLUT allows it
};

void queuePanelEvent(const panelEvent& e);

// Feeds the queued events to Dear ImGui up to and including the first press or release, which it
// copies into fed (none when there was none); true when more are waiting for the next frame.
bool feedPanelEvents(panelEvent& fed);
