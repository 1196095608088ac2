// The chaos game of a flame from the field, as the field's reference renderer plays it: orbits that
// restart every 10 000 samples and skip their first 15 points, maps chosen by weight times the xaos
// row of the map before, a bad point replaced by a random one, the final transform applied to the
// plotted copy only, and hits binned in the file's view (y down, turned about the centre). A map's
// opacity keeps each of its hits with probability opacity^log2(10), so the counts stay whole numbers
// and their expectation is the field's weighted density.
#pragma once
#include "ifs/field_flame.h"
#include "measure/chaos_game.h"

// The memory such a run holds at its peak: chaosMemoryBytes and the colour sums, shared and each
// thread's own.
double fieldChaosMemoryBytes(const chaosOptions& options);

// options.width x options.height pixels show the file's view, its scale changed by the ratio of the
// heights when the size differs from the file's.
chaosResult runFieldChaosGame(const fieldFlame& flame, const chaosOptions& options);

// Pixels per world unit of the view shown at height rows.
double fieldPixelsPerUnit(const fieldView& view, int height);

// The view at width x height pixels, worked out once for the binning of every sample.
struct fieldProjection {
    double scale, cosine, sine, centreX, centreY;
    int width, height;
};
fieldProjection projectionOf(const fieldView& view, int width, int height);

// The pixel (column, row from the top) of plane point p; false outside.
bool fieldViewPixel(const fieldProjection& view, point2 p, int& column, int& row);
