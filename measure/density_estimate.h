// Density from chaos-game hit counts, with the noise of thin counts spread out: each pixel's hits are
// spread over a disc whose radius shrinks as its count grows, so bright structure stays sharp while a
// faint haze of single hits becomes the smooth density it samples. Without it, a pixel with one hit
// and its neighbour with none differ by half the grey scale under a gamma of 4, and two pictures from
// different seeds disagree at every faint pixel however many samples are drawn.
#pragma once
#include <cstdint>
#include <vector>

struct densityEstimator {
    double radius = 9;  // pixels, for a pixel of one hit at 200 samples per pixel; 0 leaves the counts
    double curve = 0.6; // the radius falls as (hits at 200 samples per pixel)^-curve
};

// counts is width x height, row by row, from a run of samplesPerPixel; the result has the same layout
// and the same total. The radius follows the density (hits scaled to 200 samples per pixel), not the
// count, so that more samples make the picture converge to one picture rather than sharpen it.
std::vector<double> estimateDensity(const std::vector<uint64_t>& counts, int width, int height,
                                    double samplesPerPixel, const densityEstimator& estimator);

// The noise ceiling asked of a reference: the SNR two whole runs from different seeds score against
// each other, plus 3 dB (the mean of two runs is what a single run at twice the samples gives).
constexpr double wantedNoiseCeilingDb = 35;

struct estimatorChoice {
    densityEstimator estimator;
    double ceilingDb = 0; // the ceiling it gives, from the agreement of the two halves
};

// The samples per pixel of a ground truth, as quorrin-reference draws it by default.
constexpr double groundTruthSamplesPerPixel = 2000;

// Of no estimate (radius 0) and a few of growing radius, the first whose ceiling, judged from two
// independent half-runs a and b of samplesEach per pixel (two whole runs agree 3 dB better than two
// halves, and the ceiling adds 3 more), reaches wantedNoiseCeilingDb; the widest when none does. So a
// picture whose counts are already clean is left unsmoothed, and a hazy one is smoothed as far as its
// noise needs.
estimatorChoice chooseEstimator(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b, int width,
                                int height, double samplesEach, double gamma, bool invert);

// Every candidate's ceiling (as chooseEstimator judges it) from two halves of samplesEach per pixel.
struct halvesCeilings {
    double samplesEach = 0;
    std::vector<double> db; // one a candidate, in chooseEstimator's order; empty when not measured
};
halvesCeilings measureHalves(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b, int width,
                             int height, double samplesEach, double gamma, bool invert);

// The estimate a ground truth of the same design would choose, foreseen from a run of fewer samples:
// each candidate's ceiling now, grown to the truth's halves at the rate it grew from `before` (halves
// of fewer samples; without them, 3 dB a doubling), at most 3 dB a doubling (halving the noise's power)
// and at least 0, and a rate of 2 dB or more taken as 3 (noise's). So a run converges to the truth's
// picture rather than to a smoother or noisier one.
densityEstimator foreseenEstimator(const halvesCeilings& now, const halvesCeilings& before);
