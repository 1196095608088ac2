// One fixed nonlinear map of the plane, stated twice: as CPU operations on points and as GLSL fragments
// that the shader generator pastes into each map's functions.
#pragma once
#include "ifs/vectors.h"
#include <string>

class variation {
  public:
    virtual ~variation() {}
    virtual vec2 apply(const vec2& t) const = 0;
    virtual std::string getName() const = 0;
    // Statements that read `t` and assign the image to `p`.
    virtual std::string getMapCode() const = 0;
    virtual bool hasInverse() const { return false; }
    // Sum of f(q) over the preimages q of p that this variation enumerates.
    virtual vec4 sampleInverse(const vec2&, sampleFunction) const { return vec4(); }
    // A function body over `p` that calls `f(q)` for every preimage and returns the sum.
    virtual std::string getInverseCode() const { return ""; }
    virtual float getArea(const vec2& t) const = 0;
    // A function body over `t` that returns the area factor.
    virtual std::string getAreaCode() const = 0;
};

constexpr int variationCount = 19;

// The nineteen instances in fixed order, 0 linear to 18 cosine, then a null end.
extern const variation* const variationTable[variationCount + 1];

// The index of v in variationTable, or -1 (with a message) when it is not there.
int findVariation(const variation* v);

// Heart's inverse visits about one winding per unit of length; beyond this many samples per point it
// stops, so that far-away points (huge radii near the squeezed texture edges) cannot loop for millions
// of steps. The GLSL text uses the same bound.
constexpr int heartMaxSamples = 1024;

// The instances, for code that names a variation (the presets).
extern const variation& linearVariation;
extern const variation& sinusoidalVariation;
extern const variation& sphericalVariation;
extern const variation& swirlVariation;
extern const variation& horseshoeVariation;
extern const variation& polarVariation;
extern const variation& handkerchiefVariation;
extern const variation& heartVariation;
extern const variation& discVariation;
extern const variation& spiralVariation;
extern const variation& hyperbolicVariation;
extern const variation& diamondVariation;
extern const variation& exVariation;
extern const variation& juliaVariation;
extern const variation& bentVariation;
extern const variation& fisheyeVariation;
extern const variation& exponentialVariation;
extern const variation& powerVariation;
extern const variation& cosineVariation;
