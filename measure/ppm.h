#pragma once

// Saves the rectangle with lower-left corner (x, y) of the bound framebuffer as a binary PPM, top row
// first. A file that cannot be written completely is reported in one line; the caller goes on.
void writePpm(int x, int y, int width, int height, const char* filename);

// The same for a raster already in memory (bottom row first, RGB bytes). Returns false on failure.
bool writePpmRaster(const unsigned char* rgb, int width, int height, const char* filename);
