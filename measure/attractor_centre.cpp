/*
 * Plays a chaos game with fixed seeds and takes the median of its points. attractorOrbit carries a
 * point and its colour through maps chosen by weight, starting again when the point stops being
 * finite; attractorCentre reduces the orbit to one position.
 */
#include "measure/attractor_centre.h"
#include "measure/chaos_game.h"
#include <algorithm>
#include <cmath>
#include <random>

std::vector<vec2> attractorOrbit(const std::vector<xForm>& maps, int samples, std::vector<float>* colours,
                                 std::vector<orbitStep>* steps) {
    const int skipped = 20, restarts = 10000;
    const std::vector<float> cumulative = mapChoices(maps);
    if (cumulative.empty()) return {};

    std::mt19937 rng(1), colourStarts(2);
    fieldRandom draws(1);
    std::uniform_real_distribution<float> uniform(0, 1);
    std::vector<vec2> orbit;
    vec2 p{0, 0};
    float c = 0;
    if (colours) colours->clear();
    if (steps) steps->clear();
    int skip = 0, starts = 0;
    while (int(orbit.size()) < samples) {
        if (skip == 0) {                    // a fresh start, its first images dropped
            // Starts are counted over the whole call, so an orbit that keeps diverging can come
            // back shorter than samples.
            if (++starts > restarts) break; // every orbit diverges
            p = {2 * uniform(rng) - 1, 2 * uniform(rng) - 1};
            c = uniform(colourStarts); // its own stream: the points are the same with or without colours
            // Counts 21 down to 1, dropping 20 images; at 1 it stays, and each further finite
            // image is recorded.
            skip = skipped + 1;
        }
        const size_t chosen = chosenMap(cumulative, uniform(rng));
        const xForm& m = maps[chosen];
        // Taken before p and c are overwritten, since a step records where the point came from.
        const orbitStep step{p, c, chosen};
        p = m.apply(p, draws);
        const float s = std::clamp(m.colorSpeed, 0.0f, 1.0f);
        c = s * std::clamp(m.color, 0.0f, 1.0f) + (1 - s) * c;
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            skip = 0;
            continue;
        }
        if (skip > 1) {
            skip--;
            continue;
        }
        orbit.push_back(p);
        if (colours) colours->push_back(c);
        if (steps) steps->push_back(step);
    }
    return orbit;
}

bool attractorCentre(const std::vector<xForm>& maps, vec2& centre) {
    std::vector<vec2> orbit = attractorOrbit(maps, 100000);
    if (orbit.empty()) return false;
    std::vector<float> xs, ys;
    for (const vec2& p : orbit) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    // Partial sorting suffices for the middle element; an even count takes the upper one, so 1, 2,
    // 3, 4 gives 3.
    std::nth_element(xs.begin(), xs.begin() + xs.size() / 2, xs.end());
    std::nth_element(ys.begin(), ys.begin() + ys.size() / 2, ys.end());
    centre = {xs[xs.size() / 2], ys[ys.size() / 2]};
    return true;
}
