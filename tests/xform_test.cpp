#include "app/settings.h"
#include "ifs/xform.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

namespace {
std::vector<vec2> visited;
vec4 record(const vec2& q) {
    visited.push_back(q);
    return {1, 1, 1, 1};
}

xForm map(vec2 x, vec2 y, vec2 o, float wvar, const variation& v) {
    return makeMap("3", 0, x, y, o, wvar, v);
}
} // namespace

TEST(XForm, DefaultIsTheIdentityWithWeightZero) {
    xForm m;
    EXPECT_EQ(m.weight, 0.0f);
    EXPECT_EQ(m.variationIndex, 0);
    EXPECT_EQ(m.wvar, 1.0f);
    vec2 p = m.apply({0.25f, -7.5f});
    EXPECT_EQ(p.x, 0.25f);
    EXPECT_EQ(p.y, -7.5f);
    EXPECT_EQ(m.getName(), "xForm");
    EXPECT_EQ(xForm("7").getName(), "xForm7");
}

TEST(XForm, InverseAffineAndUniformValues) {
    xForm m = map({2, 0}, {0, 4}, {1, 1}, 0.5f, linearVariation);
    std::array<vec2, 8> u = m.uniformValues();
    const float expected[8][2] = {{2, 0},     {0, 4},          {1, 1},    {0.5f, 0},
                                  {0, 0.25f}, {-0.5f, -0.25f}, {0.5f, 2}, {2, 0}};
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(u[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(u[i].y, expected[i][1]);
    }
    // A general affine part: the inverse undoes it.
    xForm g = map({0.8f, 0.4f}, {-0.4f, 0.8f}, {-1, 0.3f}, 1, linearVariation);
    std::array<vec2, 3> inv = g.inverseAffine();
    vec2 t = g.apply({0.7f, -0.2f});
    EXPECT_NEAR(t.x * inv[0].x + t.y * inv[1].x + inv[2].x, 0.7f, 1e-6);
    EXPECT_NEAR(t.x * inv[0].y + t.y * inv[1].y + inv[2].y, -0.2f, 1e-6);
}

TEST(XForm, SingularPartsGiveNonFiniteValuesWithoutError) {
    xForm m = map({1, 1}, {2, 2}, {0, 0}, 0, linearVariation);
    std::array<vec2, 8> u = m.uniformValues();
    EXPECT_FALSE(std::isfinite(u[3].x));
    EXPECT_TRUE(std::isinf(u[6].y));
}

// A map that folds the plane onto a line has no inverse to sample through: it goes to the forward pass,
// where its infinite inverse uniforms cannot turn the whole sum into NaN.
TEST(XForm, AnAffinePartWithoutInverseIsPushedForward) {
    struct {
        vec2 X, Y;
        bool invertible;
    } cases[] = {
        {{1, 0}, {0, 1}, true},
        {{0, 0}, {0, 0}, false},           // both columns zero
        {{1, 2}, {2, 4}, false},           // parallel columns
        {{1e-39f, 0}, {0, 1e-39f}, false}, // the inverse overflows a float
        {{1e-3f, 0}, {0, 1e-3f}, true},
    };
    for (auto& c : cases) {
        xForm m = map(c.X, c.Y, {0, 0}, 1, swirlVariation);
        EXPECT_EQ(m.affineInvertible(), c.invertible) << c.X.x << " " << c.Y.x;
        EXPECT_EQ(m.hasInverse(), c.invertible);
    }
}

// The field's map of these terms and post transform after the pre-affine of map({1.2, 0.3}, ...).
xForm fieldMap(std::vector<std::pair<const char*, double>> terms, bool post) {
    xForm m = map({1.2f, 0.3f}, {-0.1f, 0.9f}, {0.2f, 0.1f}, 1, linearVariation);
    for (auto& [name, weight] : terms) m.terms.push_back({findFieldVariation(name), weight, {}});
    m.hasPost = post;
    m.post = {0.4f, -0.7f, 0.6f, 0.5f, -0.3f, 0.8f};
    return m;
}

// A map's inverse sampling visits the affine preimage of each variation preimage of p / wvar; the
// field's map of one such variation, or of linear terms only, undoes its post transform first.
TEST(XForm, SampleInverseVisitsThePointWhoseImageItIs) {
    const xForm maps[] = {map({0, 0.5f}, {0.5f, 0}, {0, 0}, 1, swirlVariation),
                          map({-0.2f, 0.4f}, {-0.4f, -0.3f}, {-1, -1.3f}, 1.8f, sphericalVariation),
                          map({1, 1}, {-1, 1}, {0, 0}, 3.2f, hyperbolicVariation),
                          map({1.2f, 0.3f}, {-0.1f, 0.9f}, {0.2f, 0.1f}, 0.7f, heartVariation),
                          fieldMap({{"heart", 0.7}}, true),
                          fieldMap({{"spherical", 1.3}}, false),
                          fieldMap({{"linear", 0.5}, {"linear", 0.75}}, true),
                          fieldMap({{"linear", -0.4}}, false)};
    const vec2 points[] = {{0.3f, 0.2f}, {-0.4f, 0.6f}, {0.9f, -0.45f}};
    for (const xForm& m : maps) {
        SCOPED_TRACE(m.getName() + " " + m.invertedVariation()->getName() + (m.hasPost ? " post" : ""));
        ASSERT_TRUE(m.hasInverse());
        for (vec2 t : points) {
            visited.clear();
            m.sampleInverse(m.apply(t), record);
            double best = 1e30;
            for (vec2 q : visited) best = std::min(best, std::hypot(double(q.x) - t.x, double(q.y) - t.y));
            EXPECT_LT(best, 1e-4);
        }
    }
}

// The field's maps the per-pixel pass cannot draw: sums of other variations, random ones, pre_blur.
TEST(XForm, FieldMapsWithoutOneInvertibleFormGoForward) {
    const xForm maps[] = {fieldMap({{"heart", 0.5}, {"linear", 0.5}}, false), fieldMap({{"julia", 1}}, false),
                          fieldMap({{"pre_blur", 0.2}, {"linear", 1}}, false),
                          fieldMap({{"handkerchief", 1}}, true), fieldMap({{"heart", 0}}, true)};
    for (const xForm& m : maps) EXPECT_FALSE(m.hasInverse()) << m.terms[0].variation;
    xForm flat = fieldMap({{"heart", 1}}, true);
    flat.post = {1, 2, 2, 4, 0, 0}; // folds the plane onto a line
    EXPECT_FALSE(flat.hasInverse());
}

TEST(XForm, AreaIsTheJacobianOfTheWholeMap) {
    xForm m = map({0.8f, 0.4f}, {-0.4f, 0.9f}, {0.1f, -0.3f}, 1.7f, fisheyeVariation);
    vec2 t = {0.35f, -0.6f};
    const double h = 1e-3;
    vec2 a = m.apply({float(t.x + h), t.y}), b = m.apply({float(t.x - h), t.y});
    vec2 c = m.apply({t.x, float(t.y + h)}), d = m.apply({t.x, float(t.y - h)});
    double det = ((a.x - b.x) * (c.y - d.y) - (c.x - d.x) * (a.y - b.y)) / (4 * h * h);
    EXPECT_NEAR(m.getArea(t), std::fabs(det), 1e-3 * std::fabs(det));
}

TEST(XForm, PerVertexTakesAwayEveryInverse) {
    xForm m = map({1, 0}, {0, 1}, {0, 0}, 1, swirlVariation);
    EXPECT_TRUE(m.hasInverse());
    perVertex = 1;
    EXPECT_FALSE(m.hasInverse());
    perVertex = 0;
    m.variationIndex = findVariation(&cosineVariation);
    EXPECT_FALSE(m.hasInverse());
}

// An index outside the table behaves as linear instead of reading past the table.
TEST(XForm, IndexOutsideTheTableActsAsLinear) {
    for (int index : {-1, 19, 1000}) {
        xForm m = map({2, 0}, {0, 2}, {1, 0}, 1, linearVariation);
        m.variationIndex = index;
        EXPECT_EQ(&m.selected(), &linearVariation);
        vec2 p = m.apply({1, 1});
        EXPECT_FLOAT_EQ(p.x, 3);
        EXPECT_FLOAT_EQ(p.y, 2);
        EXPECT_TRUE(m.hasInverse());
        EXPECT_NE(m.getInverseCode().find("return f3(p);"), std::string::npos);
    }
}

TEST(XForm, SetFromTextNamesFromTheCounterAndReadsSixNumbers) {
    int first = nextMapId;
    xForm a, b;
    a.setFromText(0.3333f, sphericalVariation, "0.5 0 0 0.5 -0.566 0.400");
    b.setFromText(0.5f, polarVariation, "1 2 3");
    EXPECT_EQ(a.name, std::to_string(first));
    EXPECT_EQ(b.name, std::to_string(first + 1));
    EXPECT_EQ(nextMapId, first + 2);
    EXPECT_FLOAT_EQ(a.weight, 0.3333f);
    EXPECT_EQ(a.variationIndex, 2);
    EXPECT_FLOAT_EQ(a.X.x, 0.5f);
    EXPECT_FLOAT_EQ(a.Y.y, 0.5f);
    EXPECT_FLOAT_EQ(a.O.x, -0.566f);
    EXPECT_FLOAT_EQ(a.O.y, 0.4f);
    // Fewer numbers leave the rest as they were.
    EXPECT_FLOAT_EQ(b.X.x, 1);
    EXPECT_FLOAT_EQ(b.X.y, 2);
    EXPECT_FLOAT_EQ(b.Y.x, 3);
    EXPECT_FLOAT_EQ(b.Y.y, 1);
    EXPECT_FLOAT_EQ(b.O.x, 0);
    EXPECT_EQ(b.variationIndex, 5);
}

// A random map's realisations in the texture iteration: julia's draw only picks one of its two roots,
// so its realisations merge into the two roots' images at half the map each, in the plotting pass too;
// square's draws move every image, so each realisation stays with its own share; a map that draws
// nothing is itself.
TEST(XForm, RealisationsMergeWhereTheyGiveOneImage) {
    struct row {
        std::vector<std::pair<const char*, double>> terms;
        bool plotting;
        size_t distinct;
    } rows[] = {{{{"julia", 1}}, false, 2},
                {{{"julia", 1}}, true, 2},
                {{{"julia", 0.5}, {"linear", 0.5}}, true, 2},
                {{{"square", 1}}, false, size_t(fieldRealisations)},
                {{{"square", 0.3}, {"julia", 0.7}}, true, size_t(plottedRealisations)},
                {{{"linear", 1}, {"spherical", 1}}, true, 1}};
    for (const row& r : rows) {
        std::vector<realisationShare> shares = realisationsOf(fieldMap(r.terms, true), r.plotting);
        EXPECT_EQ(shares.size(), r.distinct) << r.terms[0].first << " " << r.plotting;
        float total = 0;
        for (const realisationShare& s : shares) total += s.share;
        EXPECT_NEAR(total, 1, 1e-5);
        if (r.distinct == 2) {
            EXPECT_NEAR(shares[0].share, 0.5f, 1e-6);
        }
    }
}
