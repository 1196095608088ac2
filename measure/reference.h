// The reference picture that renderings are measured against, and the SNR of a rendering.
#pragma once
#include <GL/glew.h>
#include <cstdint>
#include <string>
#include <vector>

// Sides beyond this are not a picture but a broken or hostile header.
constexpr int maxReferenceSide = 16384;

struct referenceImage {
    int width = 0, height = 0;
    std::vector<uint8_t> picture; // the red byte of each pixel, bottom row first as GL reads
    bool shortRaster = false;     // the file ended early; the missing bytes count as 255
};

enum class referenceStatus { ok, missing, badHeader };

// Reads a reference file: the header "P6 # CREATOR: GIMP PNM Filter Version 1.1 W H 255", one
// whitespace byte, then W x H RGB triples, top row first. headerCount is the scanf count of the header's
// numbers (-1 when the file ends before the first).
referenceStatus readReference(const char* path, referenceImage& image, int& headerCount);

// Writes a file that readReference reads: rgb holds width x height triples, top row first.
bool writeReference(const char* path, int width, int height, const uint8_t* rgb);

// Loads "reference.ppm" once; false while there is none (a later call tries again). A bad header ends
// the program.
bool referenceAvailable();
// The one line that says the reference is missing and how to make one.
void reportMissingReference(const char* whatStops);

// 10 log10(signal / noise) over the pixels: signal the sum of squared reference bytes, noise the sum of
// squared differences.
double snrDb(const uint8_t* reference, const uint8_t* output, size_t count);

// Draws the final output at the reference's size, reads red back and prints "SNR=%.3f dB".
double measureSnr(GLuint texture);
