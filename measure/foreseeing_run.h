// A chaos game of Quorrin's maps that converges to the ground truth's picture at any quality: drawn as
// two independent halves, as the truth is, so that its density estimate can be the one the truth will
// choose rather than a fixed one, which converges to a picture smoother or noisier than the truth.
#pragma once
#include "ifs/xform.h"
#include "measure/chaos_game.h"
#include "measure/density_estimate.h"
#include <functional>
#include <vector>

// Draws options.samplesPerPixel in pairs of rounds of at most roundSamplesPerPixel each, one round of a
// pair to either half, each round of its own seed (from options.seed). The halves' ceilings, judged at
// the output's pixels (n x n buckets summed), once half the samples are drawn and at the end, foresee
// the estimate (in output pixels). Before each round, goOn(the share drawn so far) may stop it: then
// false, and nothing is foreseen.
bool foreseeingChaosGame(const std::vector<xForm>& maps, chaosOptions options, int n, bool negative,
                         double roundSamplesPerPixel, const std::function<bool(double)>& goOn,
                         chaosResult& result, densityEstimator& estimator);
