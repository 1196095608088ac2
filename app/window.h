#pragma once

// Opens the program's double-buffered RGBA window with depth, titled "Quorrin", and loads the GL entry
// points; returns the window's identifier. GLUT takes its own options out of argc and argv.
int openMainWindow(int* argc, char** argv, int width, int height);

// Brings a window size within what the current GL context can draw into (viewport and texture
// limits); true when it had to.
bool clampToDrawable(int& width, int& height);
// Whether the current window, at the size it has this instant, can be drawn into and swapped.
bool windowDrawable();
