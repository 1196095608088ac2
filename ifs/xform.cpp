/*
 * Computes images, inverses and area factors of one map on the CPU, and packs the numbers its
 * shaders take as uniforms. The inverse side rests on one factorisation: affinePart, then
 * invertedVariation times invertedWeight, then a post transform if invertsPost says so; the
 * inverses, the area factor and the uniforms are derived from those pieces, so a change to one
 * must be matched in the others. Forward images go through apply, which getArea and realisationsOf
 * call repeatedly. hasInverse must hold before sampleInverse is called, because that one uses the
 * factorisation unchecked.
 */
#include "ifs/xform.h"
#include "ifs/design.h"
#include "app/settings.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

int nextMapId = 0;

xForm makeMap(std::string name, float weight, vec2 X, vec2 Y, vec2 O, float wvar, const variation& v) {
    xForm m(std::move(name));
    m.weight = weight;
    m.X = X;
    m.Y = Y;
    m.O = O;
    m.wvar = wvar;
    m.variationIndex = findVariation(&v);
    return m;
}

void xForm::setFromText(float mapWeight, const variation& v, const char* text) {
    // The map takes the present number and leaves the next for the following call, so maps read in
    // turn do not share shader identifiers.
    name = std::to_string(nextMapId++);
    weight = mapWeight;
    std::sscanf(text, "%f %f %f %f %f %f", &X.x, &X.y, &Y.x, &Y.y, &O.x, &O.y);
    wvar = 1.0f;
    variationIndex = findVariation(&v);
}

// The four-iterator std::equal also compares lengths, so a sum never matches a longer one that
// begins with it. Order counts, weights do not.
static bool sameVariations(const std::vector<fieldTerm>& a, const std::vector<fieldTerm>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const fieldTerm& x, const fieldTerm& y) { return x.variation == y.variation; });
}

bool sameShaderText(const xForm& a, const xForm& b) {
    return a.variationIndex == b.variationIndex && a.name == b.name && sameVariations(a.terms, b.terms);
}

static bool sameTerms(const std::vector<fieldTerm>& a, const std::vector<fieldTerm>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const fieldTerm& x, const fieldTerm& y) {
        return x.variation == y.variation && x.weight == y.weight && x.params == y.params;
    });
}

// Floats are compared exactly, so a NaN in a compared field makes a map differ even from itself.
bool identicalMaps(const xForm& a, const xForm& b) {
    return a.weight == b.weight && a.X.x == b.X.x && a.X.y == b.X.y && a.Y.x == b.Y.x && a.Y.y == b.Y.y &&
           a.O.x == b.O.x && a.O.y == b.O.y && a.wvar == b.wvar && a.variationIndex == b.variationIndex &&
           a.name == b.name && sameTerms(a.terms, b.terms) && a.hasPost == b.hasPost && a.post == b.post &&
           a.color == b.color && a.colorSpeed == b.colorSpeed && a.opacity == b.opacity && a.xaos == b.xaos &&
           a.realisation == b.realisation && a.realisations == b.realisations;
}

const variation& xForm::selected() const {
    if (variationIndex >= 0 && variationIndex < variationCount) return *variationTable[variationIndex];
    return *variationTable[0];
}

// all_of is true of an empty list, so without the isFieldMap test every map without terms would
// pass as an affine sum.
bool xForm::affineSum() const {
    static const int linear = findFieldVariation("linear");
    return isFieldMap() &&
           std::all_of(terms.begin(), terms.end(), [](const fieldTerm& t) { return t.variation == linear; });
}

// An affine sum is post(W (A p + O)) with W the sum of its weights.
std::array<vec2, 3> xForm::affinePart() const {
    if (!affineSum()) return {X, Y, O};
    double w = 0;
    for (const fieldTerm& t : terms) w += t.weight;
    const std::array<float, 6> identity = {1, 0, 0, 1, 0, 0};
    const std::array<float, 6>& q = hasPost ? post : identity;
    // The offset says how much of the post translation to add: 0 for the columns X and Y, which
    // are directions, and 1 for O, which is a point. With weights 0.5 and 1.5, X = (1, 0), O = (1,
    // 0) and a post that only moves by (3, 0), X becomes (2, 0) and O becomes (5, 0).
    auto through = [&](const vec2& v, double offset) {
        return vec2{float(w * (double(q[0]) * v.x + double(q[2]) * v.y) + offset * q[4]),
                    float(w * (double(q[1]) * v.x + double(q[3]) * v.y) + offset * q[5])};
    };
    return {through(X, 0), through(Y, 0), through(O, 1)};
}

static double determinant(const std::array<vec2, 3>& a) {
    return double(a[0].x) * a[1].y - double(a[1].x) * a[0].y;
}
static double affineDeterminant(const xForm& m) { return determinant(m.affinePart()); }

// Inverts the 2x2 part by its adjugate, then sends the translation through the inverted columns
// and negates it. X = (2, 0), Y = (0, 4), O = (6, 8) has determinant 8 and gives columns (0.5, 0)
// and (0, 0.25) with translation (-3, -2). A zero determinant is not stopped here; it yields
// infinities or NaN, which invertible looks for.
static std::array<vec2, 3> inverseOf(const std::array<vec2, 3>& a) {
    const vec2 &x = a[0], &y = a[1], &o = a[2];
    double d = 1.0 / determinant(a);
    vec2 xi = {float(d * y.y), float(-d * x.y)};
    vec2 yi = {float(-d * y.x), float(d * x.x)};
    vec2 oi = {float(-(double(o.x) * xi.x + double(o.y) * yi.x)),
               float(-(double(o.x) * xi.y + double(o.y) * yi.y))};
    return {xi, yi, oi};
}

std::array<vec2, 3> xForm::inverseAffine() const { return inverseOf(affinePart()); }

static std::array<vec2, 3> postPart(const xForm& m) {
    // For an affine sum the post is already folded into affinePart, so the identity here keeps it
    // from being counted twice.
    if (!m.invertsPost()) return {vec2{1, 0}, vec2{0, 1}, vec2{0, 0}};
    return {vec2{m.post[0], m.post[1]}, vec2{m.post[2], m.post[3]}, vec2{m.post[4], m.post[5]}};
}

std::array<vec2, 3> xForm::inversePost() const { return inverseOf(postPart(*this)); }

// The affine sum is tested before the term count, since several linear terms still have an
// inverse. A single other term must neither draw nor blur, and is matched to variationTable by
// name.
const variation* xForm::invertedVariation() const {
    if (!isFieldMap()) return &selected();
    if (affineSum()) return &linearVariation;
    if (terms.size() != 1) return nullptr;
    const fieldVariation& v = fieldVariations[size_t(terms[0].variation)];
    if (v.draws || v.preBlur) return nullptr;
    for (int i = 0; i < variationCount; i++)
        if (variationTable[i]->getName() == v.name) return variationTable[i];
    return nullptr;
}

float xForm::invertedWeight() const {
    if (!isFieldMap()) return wvar;
    // An affine sum has its weights inside affinePart already. For a sum with no invertible form
    // the first weight is returned all the same, so it means something only when invertedVariation
    // is not null.
    return affineSum() ? 1.0f : float(terms[0].weight);
}

// The weight scales both axes and therefore enters squared: determinant 0.5, weight 2 and post
// determinant 3 give 0.5 * 4 * 3 = 6.
static float affineArea(const xForm& m) {
    double w = m.invertedWeight();
    return float(std::fabs(affineDeterminant(m) * w * w * determinant(postPart(m))));
}

std::array<vec2, 8> xForm::uniformValues() const {
    std::array<vec2, 3> inv = inverseAffine();
    float w = invertedWeight();
    return {X, Y, O, inv[0], inv[1], inv[2], vec2{w, float(1.0 / w)}, vec2{affineArea(*this), 0.0f}};
}

static vec2 applyAffine(const vec2& p, const vec2& x, const vec2& y, const vec2& o) {
    return {float(double(p.x) * x.x + double(p.y) * y.x + o.x),
            float(double(p.x) * x.y + double(p.y) * y.y + o.y)};
}

// The field's map in double, with the draws random gives.
static vec2 applyField(const xForm& m, const vec2& p, fieldRandom& random) {
    const double coefs[6] = {m.X.x, m.X.y, m.Y.x, m.Y.y, m.O.x, m.O.y};
    const double post[6] = {m.post[0], m.post[1], m.post[2], m.post[3], m.post[4], m.post[5]};
    point2 q = applyFieldTerms(m.terms, coefs, m.hasPost ? post : nullptr, {p.x, p.y}, random);
    return {float(q.x), float(q.y)};
}

vec2 xForm::apply(const vec2& p) const {
    if (isFieldMap()) {
        // The draws of a realisation, made once a thread for the last map asked.
        thread_local std::vector<double> draws;
        // Realisations count from 0, so -1 forces the first call to fill the draws. Realisation,
        // total and count together are the key; maps that agree in all three share the cached
        // draws.
        thread_local int drawnFor = -1, drawnOf = 0;
        int count = drawsOf(terms);
        if (drawnFor != realisation || drawnOf != realisations || int(draws.size()) != count) {
            draws = realisationDraws(realisation, count, realisations);
            drawnFor = realisation;
            drawnOf = realisations;
        }
        fieldRandom fixed(draws);
        return applyField(*this, p, fixed);
    }
    vec2 r = selected().apply(applyAffine(p, X, Y, O));
    return {wvar * r.x, wvar * r.y};
}

vec2 xForm::apply(const vec2& p, fieldRandom& random) const {
    return isFieldMap() ? applyField(*this, p, random) : apply(p);
}

std::vector<realisationShare> realisationsOf(const xForm& m, bool plotting) {
    const int count = m.realisationCount(plotting);
    const vec2 probes[] = {{0.31f, 0.72f}, {-1.13f, 0.41f}, {0.07f, -2.29f}, {1.9f, 1.3f}};
    std::vector<realisationShare> shares;
    std::vector<std::array<vec2, 4>> images; // of shares' realisations
    xForm realised = m;
    realised.realisations = count;
    for (int k = 0; k < count; k++) {
        realised.realisation = k;
        std::array<vec2, 4> at;
        for (size_t i = 0; i < at.size(); i++) at[i] = realised.apply(probes[i]);
        // shares and images grow together, so a position in one is valid in the other. Equality is
        // exact: with four realisations whose images go A, B, A, B, the result is realisations 0
        // and 1 with a share of 0.5 each.
        auto same = std::find_if(images.begin(), images.end(), [&](const std::array<vec2, 4>& b) {
            return std::equal(at.begin(), at.end(), b.begin(),
                              [](const vec2& p, const vec2& q) { return p.x == q.x && p.y == q.y; });
        });
        if (same != images.end()) {
            shares[size_t(same - images.begin())].share += 1.0f / count;
        } else {
            shares.push_back({k, 1.0f / count});
            images.push_back(at);
        }
    }
    return shares;
}

// An affine part that collapses the plane onto a line or a point has no inverse to sample through (its
// uniforms would be infinite and turn the whole sum into NaN); such a map is pushed forward instead.
static bool invertible(const std::array<vec2, 3>& a) {
    for (const vec2& v : inverseOf(a))
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return false;
    return determinant(a) != 0;
}

bool xForm::affineInvertible() const { return invertible(affinePart()) && invertible(postPart(*this)); }

bool xForm::hasInverse() const {
    const variation* v = invertedVariation();
    // The weight is tested because sampleInverse and uniformValues divide by it.
    return !perVertex && v && v->hasInverse() && invertedWeight() != 0 && affineInvertible();
}

// The variations take plain sampler functions, so the inverse affine part and the caller's sampler
// reach the wrapper through this state; sampleInverse is therefore not re-entrant.
static std::array<vec2, 3> samplingInverse;
static sampleFunction samplingSampler;

static vec4 sampleThroughInverseAffine(const vec2& t) {
    return samplingSampler(applyAffine(t, samplingInverse[0], samplingInverse[1], samplingInverse[2]));
}

// Undoes the map from its outer end: post transform, weight, variation, and last the affine part,
// inside the callback the variation calls with its preimages. With weight 2 and no post, p = (4,
// 6) enters the variation's inverse as (2, 3). The two statics must be set before that call.
vec4 xForm::sampleInverse(const vec2& p, sampleFunction sampler) const {
    samplingInverse = inverseAffine();
    samplingSampler = sampler;
    std::array<vec2, 3> post = inversePost();
    vec2 q = invertsPost() ? applyAffine(p, post[0], post[1], post[2]) : p;
    double k = 1.0 / invertedWeight();
    return invertedVariation()->sampleInverse(vec2{float(q.x * k), float(q.y * k)},
                                              sampleThroughInverseAffine);
}

float xForm::getArea(const vec2& p) const {
    if (isFieldMap()) { // the Jacobian determinant by central differences, as the GLSL takes it
        // The 1 keeps the step above zero at the origin; at (3, 4) it is 0.001 * 8 = 0.008. The
        // four images share one realisation's draws, so their differences measure the map and not
        // the randomness.
        double h = fieldAreaStep * (1 + std::fabs(p.x) + std::fabs(p.y));
        auto at = [&](double dx, double dy) { return apply(vec2{float(p.x + dx), float(p.y + dy)}); };
        vec2 xp = at(h, 0), xm = at(-h, 0), yp = at(0, h), ym = at(0, -h);
        double a = (double(xp.x) - xm.x), b = (double(xp.y) - xm.y), c = (double(yp.x) - ym.x),
               d = (double(yp.y) - ym.y);
        // Each difference spans 2h, so the determinant of the differences carries a factor 4h².
        return float(std::fabs(a * d - b * c) / (4 * h * h));
    }
    // By the chain rule the variation's own factor is taken at the affine image of p, while the
    // rest is constant over the plane.
    return selected().getArea(applyAffine(p, X, Y, O)) * affineArea(*this);
}
