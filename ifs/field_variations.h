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

// The random numbers a variation may draw: one stream per orbit.
struct fieldRandom {
    uint64_t state;
    explicit fieldRandom(uint64_t seed) : state(seed) {}
    uint64_t next() { // splitmix64
        uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    bool bit() { return next() >> 63; }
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
    bool random;  // draws random numbers
    bool preBlur; // added to the pre-affine result before the others, not to the sum
};

// The variations the field's files use that Quorrin draws, by the field's names.
extern const std::vector<fieldVariation> fieldVariations;

// The index in fieldVariations of the variation of that name, or -1.
int findFieldVariation(const std::string& name);
