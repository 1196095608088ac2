#include "app/fitted_settings.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "measure/attractor_centre.h"
#include "measure/chaos_game.h"
#include "render/conserving_iteration.h"
#include "render/field_colour.h"
#include "render/forward_pass.h"
#include "render/spatial_filter.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// The q-quantile of v (which it reorders).
float quantile(std::vector<float>& v, double q) {
    size_t k = std::min(v.size() - 1, size_t(q * (v.size() - 1)));
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return v[k];
}

} // namespace

// The colour blur the fitted settings try beside none and bins: a window of 1.5 spreads brought the
// corpus flames' tints of the chaos game's own moments nearest their exact colours (bench/field_flames.sh).
static const float fittedColourBlur = 1.5f;

std::string fitSettingsToDesign(double brightness, double gamma) {
    // The start-up settings, whatever was on screen before, then what is fitted.
    rendering = renderSettings();
    conserveMass = 1;
    // The field's random flames have maps that contract one way far more than the other, and random
    // variations: the splat points draw both as the chaos game does (render/splat_pass.h).
    splatContractions = 1;
    vertexCount = 1024; // the frame's triangle budget lowers it where the maps and passes need
    std::vector<float> colours;
    std::vector<orbitStep> orbitSteps;
    std::vector<vec2> orbit = attractorOrbit(xFormList, 200000, &colours, &orbitSteps);
    // Each plotted point's last step, whose colour update the plotting pass tints (the final map's, when
    // there is one).
    std::vector<plottedStep> steps;
    if (hasFinalMap) {
        // The plotted points and their colours.
        fieldRandom draws(7);
        const vec2 u = colourUpdateOf(finalMap);
        size_t kept = 0;
        for (size_t i = 0; i < orbit.size(); i++) {
            vec2 p = finalMap.apply(orbit[i], draws);
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            steps.push_back({orbit[i], colours[i], u});
            orbit[kept] = p;
            colours[kept++] = u.x + u.y * colours[i];
        }
        orbit.resize(kept);
        colours.resize(kept);
    } else {
        for (const orbitStep& s : orbitSteps)
            steps.push_back({s.from, s.fromColour, colourUpdateOf(xFormList[s.map])});
    }
    // The frame: its centre on the median point, and the squeeze's unit on the spread about it that
    // holds 90 % of the orbit, so that the bulk of the mass lies in the finest texels.
    vec2 frameCentre{0, 0};
    float frameReach = 0;
    std::string framed = "no orbit of the maps stays finite: the start-up texture frame";
    if (!orbit.empty()) {
        std::vector<float> xs, ys;
        for (const vec2& p : orbit) {
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
        vec2 centre = {quantile(xs, 0.5), quantile(ys, 0.5)};
        std::vector<float> spread;
        for (const vec2& p : orbit)
            spread.push_back(std::max(std::fabs(p.x - centre.x), std::fabs(p.y - centre.y)));
        // Within 1e-4 and 1e4: an orbit that runs off to 1e10 is no frame for anything the view shows.
        float reach = std::clamp(quantile(spread, 0.9), 1e-4f, 1e4f);
        // Nor finer than a 64th of the view's height, which is twice the camera's height above the plane:
        // the frame of an attractor smaller than a pixel, a single point, was far finer than a pixel, its
        // squeeze changed across one pixel more than the final output's sample can follow, and the
        // picture came out blank at most sizes.
        if (std::isfinite(cameraPos.z) && cameraPos.z > 0) reach = std::max(reach, cameraPos.z / 32);
        texparams = {centre.x, centre.y, 1 / reach, reach};
        frameCentre = centre;
        frameReach = reach;
        char text[160];
        std::snprintf(text, sizeof text, "texture centre %.4g %.4g, scale %.4g", centre.x, centre.y,
                      texparams.z);
        framed = text;
    }

    // The field's tone of a pixel is alpha(x) for x = (268/256) B ln(1 + rho), rho the density of a unit
    // mass: x^(1/gamma) above its threshold T = 0.01, a linear ramp below it, and a byte of 0 where
    // alpha < 1/256. With fieldTone the final output shows (a t)^z a + y for t = log2(1 + rho) / 20 =
    // x / k, k = 20 ln 2 (268/256) B: A x^z + y, A = a^(1+z) k^-z. A, z and y are fitted by least
    // squares to alpha over x from the last lit byte to 1, evenly in log x.
    fieldTone = 1;
    const double T = 0.01, g = 1 / gamma, k = 20 * std::log(2.0) * 268.0 / 256 * brightness;
    auto alpha = [&](double x) {
        return x >= T ? std::pow(x, g) : (1 - x / T) * x * std::pow(T, g - 1) + x / T * std::pow(x, g);
    };
    double lowest = T / 256 * std::pow(T, 1 - g); // alpha there is about 1/256
    std::vector<double> xv, as;
    for (int n = 0; n <= 64; n++) {
        xv.push_back(lowest * std::pow(1 / lowest, n / 64.0));
        as.push_back(alpha(xv.back()));
    }
    double best = INFINITY, bestA = 1, bestZ = g, bestY = 0;
    for (double z = 0.05; z <= 2; z *= 1.02) {
        double n = double(xv.size()), su = 0, sa = 0, suu = 0, sua = 0;
        for (size_t q = 0; q < xv.size(); q++) {
            double u = std::pow(xv[q], z);
            su += u, sa += as[q], suu += u * u, sua += u * as[q];
        }
        double slope = (n * sua - su * sa) / (n * suu - su * su), y = std::min((sa - slope * su) / n, 0.0);
        if (y == 0) slope = sua / suu;
        // A pixel the field lights stays lit: the curve is at least alpha(lowest) there, so a negative
        // offset never darkens the attractor's faint parts to nothing (y then fixed, the slope refitted).
        const double ul = std::pow(lowest, z), floor = alpha(lowest);
        if (slope * ul + y < floor) {
            for (int round = 0; round < 2; round++) {
                y = std::min(floor - slope * ul, 0.0);
                slope = (sua - y * su) / suu;
            }
        }
        double error = 0;
        for (size_t q = 0; q < xv.size(); q++) {
            double e = std::max(slope * std::pow(xv[q], z) + y, 0.0) - as[q];
            error += e * e;
        }
        if (slope > 0 && error < best) best = error, bestA = slope, bestZ = z, bestY = y;
    }
    tune = {float(std::pow(bestA * std::pow(k, bestZ), 1 / (1 + bestZ))), float(bestY), float(bestZ), tune.w};
    exposure = std::fabs(exposure);
    bias = 0;
    colorAmount = 0; // Quorrin's own tint by position is off: the colours are the palette's
    // The field's colour in the form that draws this palette on this orbit nearest its exact mix.
    std::string coloured;
    if (frameReach > 0 && carriesFieldColour(rendering, hasDesignLook, designLook)) {
        const std::vector<colourForm> forms = {{false, 0}, {false, fittedColourBlur}, {true, 0}};
        int cells = 0;
        std::vector<double> e = colourFormErrors(orbit, colours, steps, designLook.palette, frameCentre,
                                                 frameReach, forms, cells);
        if (cells > 0) {
            size_t best = size_t(std::min_element(e.begin(), e.end()) - e.begin());
            colourBins = forms[best].bins;
            colourBlur = forms[best].blur;
            char text[200];
            std::snprintf(
                text, sizeof text,
                "; the colour by %s (on an orbit: dE %.1f by moments, %.1f blurred by %g, %.1f by bins)",
                colourBins       ? "bins"
                : colourBlur > 0 ? "blurred moments"
                                 : "moments",
                e[0], e[1], fittedColourBlur, e[2]);
            coloured = text;
        }
    }

    // The picture reads the filter's kernel out to maxFilterReach pixels (render/spatial_filter.h).
    std::string filtered;
    if (hasDesignLook && fieldFilterReach(designLook.filter) > maxFilterReach) {
        char text[120];
        std::snprintf(text, sizeof text, "; the spatial filter of radius %g cut at %d pixels",
                      designLook.filter, maxFilterReach);
        filtered = text;
    }

    // In colour the final output tones by the field's own curve (tintedOutputText); the fitted curve is
    // the grey picture's.
    char text[600];
    std::snprintf(text, sizeof text,
                  "fitted to the attractor: %s; \"Conserve mass\", \"Splat contractions\"; the tone of "
                  "brightness %g and gamma %g "
                  "(%sfactor %.3g, offset %.3g, exponent %.3g)%s%s",
                  framed.c_str(), brightness, gamma,
                  coloured.empty() ? "" : "in colour the field's curve; in grey ", tune.x, tune.y, tune.z,
                  coloured.c_str(), filtered.c_str());
    return text;
}

// What a render's top level costs at its peak, a texel: its textures, their mipmaps and llvmpipe's own
// copies. The corpus flames of bench/field_flames.sh took 4.3 to 5.0 GB at level 12, 500 x 400.
constexpr double renderBytesPerTopTexel = 320;

std::string fitSettingsToRender() {
    const int windowLevel = lastLevel;
    const int finer = std::min(lastLevel + renderFinerLevels, topLevel);
    const double need = renderBytesPerTopTexel * std::ldexp(1.0, 2 * finer), free = availableMemoryBytes();
    forwardTriangleBudget = renderTriangleFactor * maxForwardTrianglesPerFrame;
    char text[240];
    if (need > free) {
        std::snprintf(text, sizeof text,
                      "a render's settings: the window's levels %d..%d (level %d would need about %.0f MB; "
                      "%.0f MB are free) and %.0f million triangles",
                      firstLevel, lastLevel, finer, need / 1e6, free / 1e6, forwardTriangleBudget / 1e6);
        return text;
    }
    lastLevel = finer;
    std::snprintf(
        text, sizeof text,
        "a render's settings: levels %d..%d and %.0f million triangles (the window's: %d..%d, %.0f)",
        firstLevel, lastLevel, forwardTriangleBudget / 1e6, firstLevel, windowLevel,
        maxForwardTrianglesPerFrame / 1e6);
    return text;
}
