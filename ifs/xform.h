// One map of the IFS: an affine part, one variation of variationTable, a uniform scale, a probability
// weight and a short name that makes the map's shader identifiers unique. A map from the field's files
// may instead be the field's map: after the affine part a weighted sum of the field's variations, then
// an optional post-affine; such a map is drawn forward only, unless it is affine or one of Quorrin's
// own variations with a post-affine.
#pragma once
#include "ifs/field_variations.h"
#include "ifs/variation.h"
#include <GL/glew.h>
#include <array>
#include <string>
#include <vector>

class xForm final : public variation {
  public:
    float weight = 0.0f;
    vec2 X = {1, 0}; // image of the unit x vector under the linear part
    vec2 Y = {0, 1}; // image of the unit y vector
    vec2 O = {0, 0}; // translation
    float wvar = 1.0f;
    int variationIndex = 0;
    std::string name;

    // The field's sum of variations; empty for the one variation of variationIndex times wvar.
    std::vector<fieldTerm> terms;
    bool hasPost = false;
    std::array<float, 6> post = {1, 0, 0, 1, 0, 0}; // as the coefs: x' = a x + c y + e, y' = b x + d y + f
    // The field's colour of the map, its opacity and xaos row: kept for the file (the texture iteration
    // draws density only).
    float color = 0, colorSpeed = 0.5f, opacity = 1;
    std::vector<float> xaos;
    // Which fixed realisation of its random draws apply() follows, of how many (see fieldRealisations).
    int realisation = 0;
    int realisations = fieldRealisations;

    bool isFieldMap() const { return !terms.empty(); }
    // Whether the field's map is affine: a sum of linear terms, with or without a post transform.
    bool affineSum() const;
    // The affine part before the variation the inverse passes invert: X, Y and O, or for an affine sum
    // the whole map composed.
    std::array<vec2, 3> affinePart() const;
    // The variation the inverse passes invert, after affinePart and times invertedWeight: the map's own;
    // for the field's map, linear for an affine sum or Quorrin's own form of its one term (one that
    // draws nothing), then the post transform; nullptr when the field's map has neither form.
    const variation* invertedVariation() const;
    float invertedWeight() const;
    // Whether a post transform follows the inverted variation (a field's map of one term with a post).
    bool invertsPost() const { return hasPost && !affineSum(); }
    // The realisations the texture iteration draws the map as: fieldRealisations when it draws, and
    // plottedRealisations in the pass that plots the picture (realisationsOf merges the repeats).
    int realisationCount(bool plotting = false) const {
        return isFieldMap() && drawsOf(terms) ? plotting ? plottedRealisations : fieldRealisations : 1;
    }
    // An image with fresh random draws, as the chaos game takes them.
    vec2 apply(const vec2& p, fieldRandom& random) const;

    xForm() = default;
    explicit xForm(std::string mapName) : name(std::move(mapName)) {}

    // Names the map from nextMapId, then reads "X.x X.y Y.x Y.y O.x O.y" from text.
    void setFromText(float mapWeight, const variation& v, const char* text);

    // The inverse of affinePart() as its columns X', Y' and translation O'.
    std::array<vec2, 3> inverseAffine() const;
    // The inverse of the post transform, in the same form (the identity without one).
    std::array<vec2, 3> inversePost() const;
    // Whether that inverse exists and is finite in floats.
    bool affineInvertible() const;
    // The eight vec2 of the map's uniform array, in the order the generated GLSL reads them.
    std::array<vec2, 8> uniformValues() const;
    void setUniforms(GLhandleARB program) const;
    std::string uniformDeclaration() const;

    // The variation the index selects. An index outside the table selects linear, so that no lookup
    // ever reads past the table.
    const variation& selected() const;

    vec2 apply(const vec2& p) const override;
    std::string getName() const override { return "xForm" + name; }
    std::string getMapCode() const override;
    bool hasInverse() const override;
    vec4 sampleInverse(const vec2& p, sampleFunction sampler) const override;
    std::string getInverseCode() const override;
    float getArea(const vec2& p) const override;
    std::string getAreaCode() const override { return "NOOOO!!!!!  xForm::getAreaCode not implemented"; }
};

// Whether two maps generate the same GLSL text: it depends on the variation (or the variations of the
// sum) and on the name, which every identifier carries; all other fields reach the shaders as uniforms.
bool sameShaderText(const xForm& a, const xForm& b);

// One of the fixed realisations the texture iteration draws a random map as, and its share of the map.
struct realisationShare {
    int realisation;
    float share;
};
// The realisations of m.realisationCount(plotting), those whose images agree at a few probe points
// merged into one: a draw that only picks a branch (julia's root) gives each branch's image many times.
std::vector<realisationShare> realisationsOf(const xForm& m, bool plotting = false);

// Whether two maps are the same in every field.
bool identicalMaps(const xForm& a, const xForm& b);

extern int nextMapId;

// The step of the field's maps' area factor by central differences, relative to the point's size.
constexpr double fieldAreaStep = 1e-3;

// A map from its parts; the variation is named by its instance.
xForm makeMap(std::string name, float weight, vec2 X, vec2 Y, vec2 O, float wvar, const variation& v);
