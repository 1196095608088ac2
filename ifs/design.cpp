/*
 * Holds the table of scalar rendering settings and carries whole designs into and out of the
 * program's globals. Rows reach their fields through accessors, so limiting and comparing settings
 * are plain loops over the table. The limits on levels and iterations come from one budget of
 * texel work per frame. Applying a design replaces the globals, limits the settings in table order
 * and hands the maps back to the caller; currentDesign gathers the same globals into one record
 * again.
 */
#include "ifs/design.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include <algorithm>
#include <cmath>

namespace {

// A float row. Its lo and hi stay 0 and carry no meaning: limitSettings skips rows without a whole
// accessor, so floats are not limited there.
settingRow real(const char* label, const char* attribute, int component, float* (*field)(renderSettings&),
                bool iterates = true, bool optional = false) {
    return {label, attribute, component, field, nullptr, 0, 0, iterates, optional};
}

// The two flags come in the opposite order to those of real: optional first, then iterates.
// Swapping them still compiles; "Field tone" passes true, false to be optional and to stay out of
// the iteration's comparison.
settingRow whole(const char* label, const char* attribute, int lo, int hi, int* (*field)(renderSettings&),
                 bool optional = false, bool iterates = true) {
    return {label, attribute, 0, nullptr, field, lo, hi, iterates, optional};
}

// Level k is 2^k texels square and so adds 4^k: levels 5 to 6 give 1024 + 4096 = 5120. A range
// with last below first gives 0, which iterPerLevelLimit tests before it divides.
double texelsOfLevels(int first, int last) {
    double texels = 0;
    for (int k = std::max(first, 0); k <= last; k++) texels += std::ldexp(1.0, 2 * k);
    return texels;
}

} // namespace

// In the panel's order; the file keeps each attribute's numbers in component order.
const std::vector<settingRow> settingRows = {
    real(
        "*", "tune", 0, [](renderSettings& s) { return &s.tune.x; }, false),
    real(
        "+", "tune", 1, [](renderSettings& s) { return &s.tune.y; }, false),
    real(
        "gamma", "tune", 2, [](renderSettings& s) { return &s.tune.z; }, false),
    real(
        "initoff", "tune", 3, [](renderSettings& s) { return &s.tune.w; }, false),
    real("bias", "bias", 0, [](renderSettings& s) { return &s.bias; }),
    real("exposure", "exposure", 0, [](renderSettings& s) { return &s.exposure; }),
    real("color", "color", 0, [](renderSettings& s) { return &s.colorAmount; }),
    real("texscale", "tex", 2, [](renderSettings& s) { return &s.texparams.z; }),
    real("tex X", "tex", 0, [](renderSettings& s) { return &s.texparams.x; }),
    real("tex Y", "tex", 1, [](renderSettings& s) { return &s.texparams.y; }),
    real("init grey", "initgrey", 0, [](renderSettings& s) { return &s.initGrey; }),
    real("init size", "initsize", 0, [](renderSettings& s) { return &s.initSize; }),
    whole("firstlevel:2^", "firstlevel", 0, topLevel, [](renderSettings& s) { return &s.firstLevel; }),
    whole("lastlevel:2^", "lastlevel", 0, topLevel, [](renderSettings& s) { return &s.lastLevel; }),
    whole("iter/level", "iterations", 1, maxIterPerLevel, [](renderSettings& s) { return &s.iterPerLevel; }),
    whole("Per-vertex", "pervertex", 0, 1, [](renderSettings& s) { return &s.perVertex; }),
    whole("vertices", "vertices", 1, 2000, [](renderSettings& s) { return &s.vertexCount; }),
    whole(
        "Conserve mass", "conserve", 0, 1, [](renderSettings& s) { return &s.conserveMass; }, true),
    whole(
        "Field tone", "fieldtone", 0, 1, [](renderSettings& s) { return &s.fieldTone; }, true, false),
    whole(
        "Colour bins", "colourbins", 0, 1, [](renderSettings& s) { return &s.colourBins; }, true),
    real(
        "Colour blur", "colourblur", 0, [](renderSettings& s) { return &s.colourBlur; }, true, true),
    whole(
        "Splat contractions", "splat", 0, 1, [](renderSettings& s) { return &s.splatContractions; }, true,
        true),
};

// 40 iterations over the 5592064 texels of levels 5 to 11 make 223682560.
static double iterationBudget() { return maxIterPerLevel * texelsOfLevels(5, 11); }

int iterPerLevelLimit(int first, int last, bool conserving) {
    double budget = iterationBudget(), levels = texelsOfLevels(first, last);
    if (levels <= 0) return maxIterPerLevel;
    double limit = std::floor(budget / levels);
    if (conserving && limit < conservingSettlingPasses) {
        // The first level runs its settling passes whatever the iterations; the others share the rest.
        double rest = texelsOfLevels(first + 1, last);
        // For levels 11..12 the plain quotient is 10, below 24. Level 11 then takes 24 * 4194304
        // texels off the budget, and the 123019264 left over level 12's 16777216 give 7. With a
        // single level there is nothing to share the rest, so the limit is 1.
        limit = rest > 0
                    ? std::floor((budget - conservingSettlingPasses * texelsOfLevels(first, first)) / rest)
                    : 1;
    }
    // Small levels give quotients far above 40, and a first level too large for its settling
    // passes gives a negative one; clamping turns these into 40 and 1 before the cast to int.
    return int(std::clamp(limit, 1.0, double(maxIterPerLevel)));
}

int conservingFirstLevelLimit() {
    // Walks down from the top: 24 passes need 402653184 texels at level 12, over the budget, and
    // 100663296 at level 11, which fits.
    int level = topLevel;
    while (level > 0 && conservingSettlingPasses * texelsOfLevels(level, level) > iterationBudget()) level--;
    return level;
}

// Knows the row by the address its accessor returns, so labels and table order can change without
// breaking the test.
static bool isFirstLevel(const settingRow& row, const renderSettings& s) {
    return row.whole && row.whole(const_cast<renderSettings&>(s)) == &s.firstLevel;
}

// The accessors hand out writable fields; reading through them changes nothing.
static bool isIterations(const settingRow& row, const renderSettings& s) {
    return row.whole && row.whole(const_cast<renderSettings&>(s)) == &s.iterPerLevel;
}

int upperLimit(const settingRow& row, const renderSettings& s) {
    if (isIterations(row, s)) return iterPerLevelLimit(s.firstLevel, s.lastLevel, s.conserveMass != 0);
    if (isFirstLevel(row, s) && s.conserveMass) return conservingFirstLevelLimit();
    return row.hi;
}

std::vector<std::string> limitSettings(renderSettings& s) {
    std::vector<std::string> notes;
    // The levels come before the iterations in the table, so the iterations' limit sees them settled.
    for (const settingRow& row : settingRows) {
        if (!row.whole) continue;
        // A reference into s itself, so limits worked out for later rows already use the values
        // corrected here.
        int& v = *row.whole(s);
        int limited = std::clamp(v, row.lo, upperLimit(row, s));
        if (limited == v) continue;
        // The budget is named as the reason only above 1, because a count raised from 0 also ends
        // at 1 and the budget has no part in that.
        std::string why =
            isIterations(row, s) && limited > 1
                ? " (the most for levels " + std::to_string(s.firstLevel) + ".." +
                      std::to_string(s.lastLevel) + " in one frame" +
                      (s.conserveMass ? ", with the settling passes of \"Conserve mass\")" : ")")
            : isFirstLevel(row, s) && s.conserveMass
                ? " (the settling passes of \"Conserve mass\" at a higher first level take longer than "
                  "a frame may)"
                : "";
        notes.push_back(std::string("\"") + row.label + "\" " + std::to_string(v) +
                        " is beyond its limits; " + (limited < v ? "lowered" : "raised") + " to " +
                        std::to_string(limited) + why);
        v = limited;
    }
    return notes;
}

bool sameSettings(const renderSettings& a, const renderSettings& b, bool iterationOnly) {
    renderSettings &x = const_cast<renderSettings&>(a), &y = const_cast<renderSettings&>(b);
    for (const settingRow& row : settingRows) {
        if (iterationOnly && !row.iterates) continue;
        // Exact comparison, without tolerance. A field with no row in the table, such as
        // texparams.w, goes unnoticed.
        if (row.real ? *row.real(x) != *row.real(y) : *row.whole(x) != *row.whole(y)) return false;
    }
    return true;
}

bool hasDesignLook = false;
fieldLook designLook;

bool carriesFieldColour(const renderSettings& s, bool hasLook, const fieldLook& look) {
    if (!s.conserveMass || !s.fieldTone || !hasLook || !look.palette.given) return false;
    const auto& c = look.palette.colours;
    // A palette whose entries all equal the first would tint uniformly, so it does not count as
    // colour.
    return std::any_of(c.begin(), c.end(), [&](const std::array<double, 3>& e) { return e != c[0]; });
}

bool fieldColourInTexture() { return carriesFieldColour(rendering, hasDesignLook, designLook); }

design currentDesign() {
    // hasSettings and hasCamera keep their default of true, so applying this record later restores
    // settings and camera too. The name stays empty.
    design d;
    d.hasLook = hasDesignLook;
    d.look = designLook;
    d.maps = xFormList;
    d.hasFinal = hasFinalMap;
    d.finalMap = finalMap;
    d.settings = rendering;
    d.camera = {cameraPos, cameraOrient, viewOrient};
    return d;
}

// Maps are returned and xFormList is left alone, so the caller must install them. A design without
// a look clears the flag of the previous one; without settings or camera, the current ones stay.
std::vector<xForm> applyDesign(const design& d, std::vector<std::string>* notes) {
    hasFinalMap = d.hasFinal;
    finalMap = d.finalMap;
    hasDesignLook = d.hasLook;
    designLook = d.look;
    if (d.hasSettings) {
        rendering = d.settings;
        std::vector<std::string> limited = limitSettings(rendering);
        // Limits apply even when notes is null; only the messages are lost.
        if (notes) notes->insert(notes->end(), limited.begin(), limited.end());
    }
    if (d.hasCamera) {
        cameraPos = d.camera.position;
        cameraOrient = d.camera.target;
        viewOrient = d.camera.view;
    }
    return d.maps;
}
