// The chaos game's raw buckets as a file, so that runs made apart (other seeds, other machines) add up to
// one picture: their counts are sums over independent orbits, and adding them before the tone is exact.
//
// The file: a text header of "key value" lines, a blank line, the design's text, the counts (width x
// height unsigned 64-bit little-endian numbers, top row first), with colour-sums 1 the colour sums
// (3 x width x height numbers, red, green, blue a pixel), then the FNV-1a 64-bit hash of every byte
// before it, little-endian. Keys: "quorrin raw buckets 1" (the first line), design-hash, view, size,
// supersample, samples-per-pixel, seeds, threads, samples, tone, colour-sums, design-bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct rawBuckets {
    std::string design; // the design's text, as the run read it
    std::string view;   // the view the points were binned in, one line
    std::string tone;   // how the counts become a picture, one line (see toneLine)
    int width = 0, height = 0;
    int supersample = 1;
    double samplesPerPixel = 0;  // the sum over the runs added in
    std::vector<uint64_t> seeds; // in the order they were added
    int threads = 0;
    uint64_t samples = 0;
    std::vector<uint64_t> counts; // width x height, top row first
    std::vector<uint64_t> colour; // a flame of the field's: red, green, blue sums a pixel (or empty)
};

// The design's hash as the header gives it (16 hex digits of FNV-1a 64).
std::string designHash(const std::string& text);

// Writes the file whole or not at all; false with the reason in error.
bool writeRawBuckets(const std::string& path, const rawBuckets& raw, std::string& error);

// Reads and checks a file: its header, its size against the header before anything is allocated, and
// its hash. False with the reason in error.
bool readRawBuckets(const std::string& path, rawBuckets& raw, std::string& error);

// Why b cannot be added to a ("" when it can): another design, view, tone, size or supersampling, or a
// seed both drew.
std::string addRefusal(const rawBuckets& a, const rawBuckets& b);

// Adds b's counts, samples, samples per pixel and seeds to a.
void addBuckets(rawBuckets& a, const rawBuckets& b);
