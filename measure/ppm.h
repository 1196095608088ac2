#pragma once
#include <string>
#include <vector>

// Saves the rectangle with lower-left corner (x, y) of the bound framebuffer as a binary PPM, top row
// first, and says so; a file that cannot be written completely is reported with the reason and left as
// it was. Returns whether it was saved.
bool writePpm(int x, int y, int width, int height, const char* filename);
// The same for RGB bytes already read (bottom row first), with the same messages.
bool savePpm(const std::vector<unsigned char>& rgb, int width, int height, const char* filename);

// The same for a raster already in memory (bottom row first, RGB bytes). On failure error says why.
// Given taken, only a free name is written (see writeAtomically).
bool writePpmRaster(const unsigned char* rgb, int width, int height, const char* filename, std::string& error,
                    bool* taken = nullptr);

// Any binary PPM of 8-bit samples (ImageMagick's, flam3-render's, Quorrin's): RGB bytes, top row first.
// Comments may stand between the header's fields. False when it is not one or is cut short.
bool readAnyPpm(const char* path, int& width, int& height, std::vector<unsigned char>& rgb);
