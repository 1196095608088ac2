// The keyboard shortcuts, one table for both windows: over the picture every one, over the panel those
// that do not type (and none while a field is being typed into).
#pragma once

// Runs the shortcut for GLUT's key code (Ctrl+letter arrives as 1..26) with glutGetModifiers' bits;
// false when the key is none, so that the caller may fly with it or type it.
bool runShortcut(unsigned char key, int modifiers, bool overPanel);

// The main window's keyboard callback: a shortcut, or else a key held for flying.
void keyboardCallback(unsigned char key, int x, int y);
