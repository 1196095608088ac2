// The variations as the field's flame files mean them, on the CPU in double: the forms the chaos game
// of a file from another program follows. Each takes the point after the map's pre-affine and gives its
// weighted share of the sum; the conventions (which angle, which axis first, where the weight enters)
// are the field's reference renderer's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct point2 {
    double x = 0, y = 0;
};

// The random numbers a variation may draw: one stream per orbit, or a fixed list of draws (a
// realisation, see realisationDraws) that repeats.
struct fieldRandom {
    uint64_t state;
    const double* fixed = nullptr;
    size_t fixedCount = 0, used = 0;
    explicit fieldRandom(uint64_t seed) : state(seed) {}
    explicit fieldRandom(const std::vector<double>& draws)
        : state(0), fixed(draws.data()), fixedCount(draws.size()) {}
    uint64_t next() { // splitmix64
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double uniform() { // [0, 1)
        if (fixed) return fixedCount ? fixed[used++ % fixedCount] : 0.5;
        return double(next() >> 11) * (1.0 / 9007199254740992.0);
    }
    bool bit() { return uniform() >= 0.5; } // the top bit of the next draw
};

// What a variation reads: the pre-affine image t, the map's coefs (a b c d e f, as in the file), the
// variation's weight and its parameters in the order its entry names them.
struct variationInput {
    point2 t;
    const double* coefs;
    double weight;
    const double* params;
};

struct fieldVariation {
    const char* name;
    std::vector<std::string> params; // the parameter attributes are name_param
    std::vector<double> defaults;
    point2 (*apply)(const variationInput& in, fieldRandom& random);
    // The same in GLSL: statements that set vec2 d from vec2 t, float w (the weight), p0.. (the
    // parameters), u0.. (the random draws, in the order apply draws them), ca..cf (the coefs) and the
    // helpers of fieldGlslHelpers.
    const char* glsl;
    int draws;    // random numbers drawn a call, always this many (0: a function of the point)
    bool preBlur; // added to the pre-affine result before the others, not to the sum
};

// The variations the field's files use that Quorrin draws, by the field's names.
extern const std::vector<fieldVariation> fieldVariations;

// The index in fieldVariations of the variation of that name, or -1.
int findFieldVariation(const std::string& name);

// One variation of a map's sum: its index in fieldVariations, weight and parameters.
struct fieldTerm {
    int variation = 0;
    double weight = 0;
    std::vector<double> params; // in the order its entry names them
};

// The field's map after its pre-affine coefs (a b c d e f: x' = a x + c y + e, y' = b x + d y + f):
// pre_blur terms move the point, the others' shares are summed, then the post-affine when given.
point2 applyFieldTerms(const std::vector<fieldTerm>& terms, const double coefs[6], const double* post,
                       point2 p, fieldRandom& random);

// The random numbers a sum of terms draws a call.
int drawsOf(const std::vector<fieldTerm>& terms);

// The texture iteration draws a map with random variations as the mixture of this many fixed
// realisations, each of weight 1 / K. Twelve is divisible by the branch counts files use most (julia
// and julian powers 2, 3, 4, 6) so that each branch gets its exact share, and keeps a random map's cost
// at twelve forward meshes.
constexpr int fieldRealisations = 12;
// The pass that plots the picture draws a random map as eight times as many: the picture is that pass's
// images of the density, and twelve images of it showed as twelve copies (bench/field_flames.sh).
constexpr int plottedRealisations = 8 * fieldRealisations;
// Realisation k's draws, of K = realisations: the K realisations' draws are the K points of a quasi-random
// sequence over all of a map's draws, each draw replaced by its rank among the K (a Latin hypercube). So
// every draw takes each of the values (j + 1/2) / K once, and draws that a variation takes together (square's
// two sides, gaussian_blur's four) cover their joint range instead of a line across it.
std::vector<double> realisationDraws(int k, int count, int realisations = fieldRealisations);

// GLSL functions the variations' texts call (after the prelude).
extern const char* const fieldGlslHelpers;
