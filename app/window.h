#pragma once

// Opens the program's double-buffered RGBA window with depth, titled "Quorrin", and loads the GL entry
// points; returns the window's identifier. GLUT takes its own options out of argc and argv.
int openMainWindow(int* argc, char** argv, int width, int height);
