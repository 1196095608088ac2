/*
 * Turns accumulated hit counts into RGB bytes and writes them as a picture. The tone travels as
 * one line of text: settings are printed into it, and toneBuckets either matches the field's word
 * or parses the numbers back to choose how to tone. Rows stay top first until writePicture flips
 * them for a PNG.
 */
#include "measure/bucket_picture.h"
#include "ifs/field_flame.h"
#include "measure/atomic_file.h"
#include "measure/chaos_game.h"
#include "measure/field_chaos_game.h"
#include "measure/field_tone.h"
#include "measure/png_file.h"
#include "measure/reference_file.h"
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

const char* const fieldToneLine = "field";
const char* const startupViewLine = "start-up";

std::string quorrinToneLine(double gamma, bool negative, const densityEstimator& estimator) {
    char line[160];
    // Seventeen significant digits let toneBuckets parse back exactly the doubles printed here.
    std::snprintf(line, sizeof line, "quorrin gamma %.17g negative %d estimate %.17g %.17g", gamma,
                  negative ? 1 : 0, estimator.radius, estimator.curve);
    return line;
}

std::string fieldViewLine(double centreX, double centreY, double scale, double zoom, double rotate) {
    char line[200];
    std::snprintf(line, sizeof line, "field centre %.17g %.17g scale %.17g zoom %.17g rotate %.17g", centreX,
                  centreY, scale, zoom, rotate);
    return line;
}

bool toneBuckets(const rawBuckets& raw, std::vector<uint8_t>& rgb, std::string& error) {
    if (raw.tone == fieldToneLine) {
        fieldRead read = readFieldFlame(raw.design);
        if (!read.ok) {
            error = "its design cannot be read: " + read.error;
            return false;
        }
        rgb =
            toneFieldBuckets(raw.counts, raw.colour, raw.width, raw.height, raw.samplesPerPixel, read.flame);
        return true;
    }
    double gamma, radius, curve;
    int negative, used = 0;
    // sscanf does not count %n among its 4 conversions; used must equal the line's length, so
    // trailing text is refused. The negated comparisons refuse NaN too.
    if (std::sscanf(raw.tone.c_str(), "quorrin gamma %lf negative %d estimate %lf %lf%n", &gamma, &negative,
                    &radius, &curve, &used) != 4 ||
        used != int(raw.tone.size()) || !(gamma > 0) || !(radius >= 0) || !(curve >= 0)) {
        error = "its tone '" + raw.tone.substr(0, 80) + "' is not one this version knows";
        return false;
    }
    densityEstimator estimator;
    estimator.radius = radius;
    estimator.curve = curve;
    // Scales to a run of 200 samples per pixel: at 800, a density of 40 is toned as 10.
    rgb = toneDensity(estimateDensity(raw.counts, raw.width, raw.height, raw.samplesPerPixel, estimator),
                      gamma, negative != 0, 200 / raw.samplesPerPixel);
    return true;
}

std::vector<uint8_t> bottomRowFirst(const std::vector<uint8_t>& rgb, int width, int height) {
    std::vector<uint8_t> flipped(rgb.size());
    size_t row = size_t(width) * 3;
    // With height 3, row 0 lands in row 2 and row 1 stays put.
    for (int y = 0; y < height; y++)
        std::memcpy(&flipped[row * size_t(height - 1 - y)], &rgb[row * size_t(y)], row);
    return flipped;
}

bool writePicture(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                  const std::string& design, std::string& error) {
    // The length test must come first: a shorter path would put the pointer before its start.
    if (path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".png") == 0)
        return writePng(path, bottomRowFirst(rgb, width, height).data(), width, height, design, error);
    return writeAtomically(
        path, [&](std::FILE* f) { return writeReferenceTo(f, width, height, rgb.data()); }, error);
}
