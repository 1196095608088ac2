// The picture of a field's flame from its buckets, toned as the field tones it: the density's log
// scaled by brightness, the density estimate, the spatial filter, then gamma with its linear ramp under
// the threshold, vibrancy, highlight power and the background.
#pragma once
#include "ifs/field_flame.h"
#include <cstdint>
#include <vector>

// counts: hits a pixel; colour: their palette colours' sums, three a pixel in units of 1/colourUnit
// (empty: every hit white). RGB bytes, top row first.
std::vector<uint8_t> toneFieldBuckets(const std::vector<uint64_t>& counts,
                                      const std::vector<uint64_t>& colour, int width, int height,
                                      double samplesPerPixel, const fieldFlame& flame);

// The same picture before its values are cut to bytes: three values a pixel in 0..255 (a byte is the
// value's whole part, as the field's renderer takes it), for a picture of more than 8 bits.
std::vector<double> toneFieldValues(const std::vector<uint64_t>& counts, const std::vector<uint64_t>& colour,
                                    int width, int height, double samplesPerPixel, const fieldFlame& flame);

// The field's gamma curve of x = A / 255: x^g above the threshold, a linear ramp blended in below it.
double fieldAlpha(double x, double g, double threshold);
