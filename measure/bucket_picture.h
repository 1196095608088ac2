// From the chaos game's buckets to a picture file: the tone a run names in one line, so that buckets
// added up from many runs are toned as one run's would be.
#pragma once
#include "measure/density_estimate.h"
#include "measure/raw_buckets.h"
#include <cstdint>
#include <string>
#include <vector>

// The tone of Quorrin's reference pictures (toneDensity of estimateDensity), and the field's
// (toneFieldBuckets with the design's own palette and tone settings).
std::string quorrinToneLine(double gamma, bool negative, const densityEstimator& estimator);
extern const char* const fieldToneLine;

// The view line of a run: the start-up view for Quorrin's designs, the file's view for the field's.
extern const char* const startupViewLine;
std::string fieldViewLine(double centreX, double centreY, double scale, double zoom, double rotate);

// The picture of the buckets, RGB top row first; false with the reason (a tone line of another
// version, a field design that cannot be read).
bool toneBuckets(const rawBuckets& raw, std::vector<uint8_t>& rgb, std::string& error);

// rgb (top row first) with its rows in the other order, as GL and writePng take them.
std::vector<uint8_t> bottomRowFirst(const std::vector<uint8_t>& rgb, int width, int height);

// rgb (top row first) as a PNG carrying the design's text when path ends in .png, else as a reference
// PPM; whole or not at all.
bool writePicture(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                  const std::string& design, std::string& error);
