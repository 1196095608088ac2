// The reference picture's file: a binary PPM with a fixed comment line in its header.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Sides beyond this are not a picture but a broken or hostile header.
constexpr int maxReferenceSide = 16384;

struct referenceImage {
    int width = 0, height = 0;
    std::vector<uint8_t> picture; // the red byte of each pixel, bottom row first as GL reads
    bool shortRaster = false;     // the file ended early; the missing bytes count as 255
};

enum class referenceStatus {
    ok,
    missing,    // no such file
    unreadable, // there, but it cannot be opened for reading
    notRegular, // a folder, a FIFO, a device
    badHeader,
    truncated // the header is sound but the raster misses more than one row
};

// Reads a reference file: the header "P6 # CREATOR: GIMP PNM Filter Version 1.1 W H 255" (every blank
// stands for any run of whitespace, none included), one whitespace byte, then W x H RGB triples, top
// row first. headerCount is the number of the header's two numbers that were read (-1 when the file
// ends before the first); a number that does not fit an int, or a maximum value other than 255, makes a
// bad header. A raster short by at most one row is read with the missing bytes as 255.
referenceStatus readReference(const char* path, referenceImage& image, int& headerCount);

// What a status other than ok and missing means, for a message.
const char* referenceProblem(referenceStatus status);

// Writes a file that readReference reads: rgb holds width x height triples, top row first. On failure
// the file at path is left as it was and error says why.
bool writeReference(const char* path, int width, int height, const uint8_t* rgb, std::string& error);
// The same bytes into an open file; false when a write failed.
bool writeReferenceTo(std::FILE* file, int width, int height, const uint8_t* rgb);

// 10 log10(signal / noise) over the pixels: signal the sum of squared reference bytes, noise the sum of
// squared differences.
double snrDb(const uint8_t* reference, const uint8_t* output, size_t count);
