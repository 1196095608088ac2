// Flames as the field writes them: what the reader takes from each feature, and the field's map.
#include "ifs/field_flame.h"
#include <gtest/gtest.h>
#include <cmath>

namespace {

const std::string twoMaps =
    "<xform weight=\"1\" coefs=\"0.5 0 0 0.5 0 0\" linear=\"1\"/>"
    "<xform weight=\"1\" coefs=\"0.5 0 0 0.5 0.5 0\" linear=\"0.5\" spherical=\"0.5\"/>";

fieldRead read(const std::string& body, const std::string& root = "flames",
               const std::string& flameAttributes = "") {
    return readFieldFlame("<" + root + "><flame name=\"f\" " + flameAttributes + ">" + body + "</flame></" +
                          root + ">");
}

bool anyNoteHas(const fieldRead& r, const std::string& text) {
    for (const std::string& n : r.notes)
        if (n.find(text) != std::string::npos) return true;
    return false;
}

} // namespace

TEST(FieldFlame, EveryRootAndABareFlame) {
    for (const char* root : {"flames", "Flames", "pick", "sequence", "test", "animate"}) {
        fieldRead r = read(twoMaps, root);
        ASSERT_TRUE(r.ok) << root << ": " << r.error;
        EXPECT_EQ(r.flame.maps.size(), 2u) << root;
    }
    fieldRead bare = readFieldFlame("<flame>" + twoMaps + "</flame>");
    ASSERT_TRUE(bare.ok) << bare.error;
    EXPECT_EQ(bare.flame.maps.size(), 2u);
    // Nested deeper, and chosen by name.
    fieldRead named = readFieldFlame("<a><b><flame name=\"x\">" + twoMaps + "</flame><flame name=\"y\">" +
                                         twoMaps + "<xform weight=\"1\" linear=\"1\"/></flame></b></a>",
                                     "y");
    ASSERT_TRUE(named.ok) << named.error;
    EXPECT_EQ(named.flame.maps.size(), 3u);
}

TEST(FieldFlame, WhatEachFeatureGives) {
    fieldRead r = read(
        "<xform weight=\"2\" symmetry=\"0.6\" coefs=\"1 2 3 4 5 6\" post=\"0 1 -1 0 0 0\" chaos=\"0 2\" "
        "julian=\"0.7\" julian_power=\"3\" waves=\"0.3\" nosuch=\"1\" nosuch_param=\"2\" opacity=\"0.5\"/>"
        "<xform weight=\"1\" plotmode=\"off\" linear=\"1\" post=\"1 0 0 1 0 0\"/>"
        "<finalxform color_speed=\"0\" spherical=\"1\"/>",
        "flames", "size=\"640 480\" center=\"1 -2\" scale=\"120\" zoom=\"1\" rotate=\"30\" filter=\"2\"");
    ASSERT_TRUE(r.ok) << r.error;
    const fieldFlame& f = r.flame;
    ASSERT_EQ(f.maps.size(), 2u);
    const fieldMap& m = f.maps[0];
    EXPECT_EQ(m.weight, 2);
    EXPECT_DOUBLE_EQ(m.colorSpeed, 0.2); // (1 - symmetry) / 2
    EXPECT_EQ(m.coefs[5], 6);
    EXPECT_TRUE(m.hasPost);
    EXPECT_FALSE(f.maps[1].hasPost); // the identity is no post transform
    EXPECT_EQ(m.xaos, (std::vector<double>{0, 2}));
    EXPECT_EQ(m.opacity, 0.5);
    EXPECT_EQ(f.maps[1].opacity, 0);
    ASSERT_EQ(m.terms.size(), 2u);
    EXPECT_STREQ(fieldVariations[size_t(m.terms[0].variation)].name, "julian");
    EXPECT_EQ(m.terms[0].params, (std::vector<double>{3, 1})); // dist keeps its default
    EXPECT_TRUE(anyNoteHas(r, "map 0: variation 'nosuch' is not one Quorrin has"));
    EXPECT_FALSE(anyNoteHas(r, "nosuch_param"));
    EXPECT_TRUE(f.hasFinal);
    EXPECT_EQ(f.final.colorSpeed, 0);
    EXPECT_EQ(f.view.width, 640);
    EXPECT_EQ(f.view.centreY, -2);
    EXPECT_EQ(f.view.zoom, 1);
    EXPECT_EQ(f.view.rotate, 30);
    EXPECT_EQ(f.filter, 2);
}

TEST(FieldFlame, OddFilesGiveNotesOrAClearRefusal) {
    struct {
        const char* name;
        std::string xml;
        bool ok;
        const char* says;
    } cases[] = {
        {"not XML", "<flames><flame>", false, "not an XML file"},
        {"no flame", "<flames/>", false, "no <flame> element"},
        {"only a final transform", "<flame><finalxform linear=\"1\"/></flame>", false,
         "no map with a weight"},
        {"a weight that is not a number",
         "<flame><xform weight=\"nan\" linear=\"1\"/>" + twoMaps + "</flame>", true, ""},
        {"a variation weight of 1e308 and NaN",
         "<flame><xform weight=\"1\" linear=\"1e308\" spherical=\"nan\"/></flame>", true,
         "variation 'spherical' has a weight that is not a finite number"},
        {"coefs that are not numbers",
         "<flame><xform weight=\"1\" coefs=\"1 2\" linear=\"1\"/>" + twoMaps + "</flame>", true,
         "its coefs are not six finite numbers"},
        {"a map of no variation", "<flame><xform weight=\"1\"/></flame>", true, ""},
    };
    for (auto& c : cases) {
        fieldRead r = readFieldFlame(c.xml);
        EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.error;
        std::string all = r.error;
        for (const std::string& n : r.notes) all += "|" + n;
        EXPECT_NE(all.find(c.says), std::string::npos) << c.name << ": " << all;
    }
}

// The field's map: pre-affine, the weighted sum, post-affine; waves and popcorn read their own coefs.
TEST(FieldFlame, TheMapIsPreAffineSumPostAffine) {
    fieldRead r = read("<xform weight=\"1\" coefs=\"2 0 0 1 0.5 0\" linear=\"0.5\" spherical=\"0.25\" "
                       "post=\"0 1 1 0 0 3\"/>"
                       "<xform weight=\"1\" coefs=\"1 0.1 0.2 1 0.3 0.4\" waves=\"1\" popcorn=\"2\"/>");
    ASSERT_TRUE(r.ok) << r.error;
    fieldRandom random(1);
    point2 p = applyFieldMap(r.flame.maps[0], {1, 2}, random);
    double tx = 2 * 1 + 0.5, ty = 2, r2 = tx * tx + ty * ty + 1e-10;
    double sx = 0.5 * tx + 0.25 * tx / r2, sy = 0.5 * ty + 0.25 * ty / r2;
    EXPECT_DOUBLE_EQ(p.x, sy); // post: x' = b x + d y + e with b = 1
    EXPECT_DOUBLE_EQ(p.y, sx + 3);
    point2 q = applyFieldMap(r.flame.maps[1], {1, 2}, random);
    double ux = 1 + 0.2 * 2 + 0.3, uy = 0.1 + 2 + 0.4;
    double wx = ux + 0.2 * std::sin(uy / (0.3 * 0.3 + 1e-10)),
           wy = uy + 1 * std::sin(ux / (0.4 * 0.4 + 1e-10));
    double px = ux + 0.3 * std::sin(std::tan(3 * uy)), py = uy + 0.4 * std::sin(std::tan(3 * ux));
    EXPECT_NEAR(q.x, wx + 2 * px, 1e-12);
    EXPECT_NEAR(q.y, wy + 2 * py, 1e-12);
}

// <symmetry kind> adds its maps as the field's renderer does: turns (and for a negative kind a mirror
// first), linear, weight 1, colour speed 0.
TEST(FieldFlame, SymmetryAddsItsMaps) {
    fieldRead turns = read(twoMaps + "<symmetry kind=\"3\"/>");
    ASSERT_TRUE(turns.ok) << turns.error;
    ASSERT_EQ(turns.flame.maps.size(), 4u);
    const fieldMap& third = turns.flame.maps[3]; // the turn by 240 degrees
    EXPECT_NEAR(third.coefs[0], -0.5, 1e-12);
    EXPECT_NEAR(third.coefs[1], -std::sqrt(0.75), 1e-12);
    EXPECT_EQ(third.colorSpeed, 0);
    EXPECT_EQ(third.color, 1);
    fieldRead mirror = read(twoMaps + "<symmetry kind=\"-2\"/>");
    ASSERT_EQ(mirror.flame.maps.size(), 4u);
    EXPECT_EQ(mirror.flame.maps[2].coefs[0], -1);
    EXPECT_EQ(mirror.flame.maps[2].coefs[3], 1);
    EXPECT_TRUE(anyNoteHas(read(twoMaps + "<symmetry kind=\"100000\"/>"), "beyond 64"));
}

// The texture iteration's realisations of a random map: each draw takes every stratum once, so a branch
// chosen by one draw gets its exact share, and any two draws together fill the unit square evenly (the
// old draws put square's two sides on one line across it).
TEST(FieldFlame, RealisationsSpreadEachDrawAndEachPairOfDraws) {
    for (int count : {1, 2, 3, 5}) {
        std::vector<std::vector<double>> draws;
        for (int k = 0; k < fieldRealisations; k++) draws.push_back(realisationDraws(k, count));
        for (int n = 0; n < count; n++) {
            std::vector<int> strata(fieldRealisations, 0);
            for (const auto& d : draws) strata[size_t(std::floor(d[size_t(n)] * fieldRealisations))]++;
            EXPECT_EQ(strata, std::vector<int>(fieldRealisations, 1)) << count << " draws, draw " << n;
        }
        for (int a = 0; a < count; a++)
            for (int b = a + 1; b < count; b++) {
                int quadrants[4] = {};
                for (const auto& d : draws) quadrants[(d[size_t(a)] > 0.5) * 2 + (d[size_t(b)] > 0.5)]++;
                // 12 realisations: 3 a quadrant, give or take one where a map takes many draws.
                for (int q : quadrants) EXPECT_NEAR(q, fieldRealisations / 4, count <= 3 ? 0 : 1) << count;
            }
    }
}
