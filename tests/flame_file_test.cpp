#include "app/settings.h"
#include "ifs/field_flame.h"
#include "ifs/field_variations.h"
#include "ifs/flame_file.h"
#include "ifs/presets.h"
#include <gtest/gtest.h>
#include <cfloat>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <string>

namespace {

std::string flame(const std::string& body,
                  const std::string& attributes = "size=\"1000 800\" scale=\"200\"") {
    return "<flames><flame name=\"f\" " + attributes + ">" + body + "</flame></flames>";
}
const std::string swirl = "<xform weight=\"0.5\" coefs=\"0 0.5 0.5 0 0 0\" swirl=\"1\"/>";

bool anyNoteHas(const flameRead& r, const std::string& text) {
    for (const std::string& n : r.notes)
        if (n.find(text) != std::string::npos) return true;
    return false;
}

} // namespace

// Files the way other flame programs write them: what opens, what each drops, and what is refused.
TEST(FlameFile, FilesFromOtherPrograms) {
    std::string twelve;
    for (int i = 0; i < 12; i++) twelve += swirl;
    std::string palette = "<palette count=\"2\" format=\"RGB\">FF0000 00FF00</palette>";
    struct {
        const char* name;
        std::string xml;
        bool opens;
        size_t maps;
        std::string message; // in a note, or in the error when it does not open
    } cases[] = {
        {"plain", flame(swirl), true, 1, ""},
        {"bare flame root", "<flame size=\"10 10\" scale=\"5\">" + swirl + "</flame>", true, 1, ""},
        {"two variations",
         flame(
             "<xform weight=\"1\" coefs=\"1 0 0 1 0 0\" linear=\"0.25\" spherical=\"0.75\" color=\"0.5\"/>"),
         true, 1, ""},
        {"unknown variation", flame(swirl + "<xform weight=\"1\" coefs=\"1 0 0 1 0 0\" hemisphere=\"1\"/>"),
         true, 1, "variation 'hemisphere' is not one Quorrin has"},
        {"unknown beside known",
         flame("<xform weight=\"1\" coefs=\"1 0 0 1 0 0\" hemisphere=\"0.5\" julia=\"0.3\"/>"), true, 1,
         "variation 'hemisphere' is not one Quorrin has"},
        {"only unknown ones", flame(swirl + "<xform weight=\"1\" coefs=\"1 0 0 1 0 0\" hemisphere=\"0.5\"/>"),
         true, 1, "map 1: no variation Quorrin has; the map is dropped"},
        {"xaos", flame(swirl + "<xform weight=\"1\" coefs=\"1 0 0 1 0 0\" linear=\"1\" chaos=\"0 1\"/>"),
         true, 2, "map 1: its xaos row is kept for the file"},
        {"twelve maps", flame(twelve), true, 10, "map 10: beyond the 10 maps"},
        {"final transform", flame(swirl + "<finalxform coefs=\"1 0 0 1 0 0\" linear=\"1\"/>"), true, 1, ""},
        {"broken final transform", flame(swirl + "<finalxform coefs=\"1 0 0\" linear=\"1\"/>"), true, 1,
         "final transform: its coefs '1 0 0' are not six finite numbers; it is dropped"},
        {"post transform",
         flame("<xform weight=\"1\" coefs=\"1 0 0 1 0 0\" post=\"0 1 1 0 0 0\" linear=\"1\"/>"), true, 1, ""},
        {"identity post",
         flame("<xform weight=\"1\" coefs=\"1 0 0 1 0 0\" post=\"1 0 0 1 0 0\" linear=\"1\"/>"), true, 1, ""},
        // Colours are read, not dropped: only the palette block's fault is a note.
        {"palette", flame(swirl + palette), true, 1, "a line of its hex is not whole entries"},
        {"colours", flame(swirl + "<color index=\"0\" rgb=\"255 0 0\"/>"), true, 1, ""},
        {"several flames",
         "<flames><flame name=\"a\" size=\"10 10\" scale=\"5\">" + swirl + "</flame><flame name=\"b\">" +
             swirl + "</flame></flames>",
         true, 1, "2 flames in the file; opened the first, 'a'"},
        {"huge numbers", flame("<xform weight=\"1\" coefs=\"1e300 0 0 1 0 0\" linear=\"1\"/>" + swirl), true,
         1, "map 0: its coefs '1e300 0 0 1 0 0' are not six finite numbers; the map is dropped"},
        {"NaN", flame("<xform weight=\"nan\" coefs=\"1 0 0 1 0 0\" linear=\"1\"/>" + swirl), true, 1,
         "map 0: its weight 'nan' is not a positive number"},
        {"NaN variation weight", flame("<xform weight=\"1\" coefs=\"1 0 0 1 0 0\" linear=\"NaN\"/>"), false,
         0, "no map Quorrin can draw"},
        {"five coefs", flame("<xform weight=\"1\" coefs=\"1 0 0 1 0\" linear=\"1\"/>"), false, 0,
         "no map Quorrin can draw"},
        {"rotated view", flame(swirl, "size=\"100 80\" scale=\"20\" rotate=\"30\""), true, 1, ""},
        {"no view", flame(swirl, ""), true, 1, "the view (size, scale) is missing"},
        {"broken XML", "<flames><flame><xform weight=\"1\"", false, 0, "not an XML file"},
        {"not a flame", "<html><body>hello</body></html>", false, 0, "no <flame> element"},
        {"empty", "", false, 0, "not an XML file"},
        {"no maps", flame(""), false, 0, "no map Quorrin can draw"},
        {"zero weight only", flame("<xform weight=\"0\" coefs=\"1 0 0 1 0 0\" linear=\"1\"/>"), false, 0,
         "no map Quorrin can draw"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        flameRead r = readFlameText(c.xml, design());
        EXPECT_EQ(r.ok, c.opens) << r.error;
        if (c.opens) {
            EXPECT_EQ(r.d.maps.size(), c.maps);
            EXPECT_FALSE(r.d.hasSettings); // other programs' files keep the current settings
            if (!c.message.empty()) {
                EXPECT_TRUE(anyNoteHas(r, c.message)) << (r.notes.empty() ? "no notes" : r.notes[0]);
            } else {
                EXPECT_TRUE(r.notes.empty()) << r.notes[0];
            }
        } else {
            EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
        }
    }
}

TEST(FlameFile, AnotherProgramsViewBecomesTheCamera) {
    flameRead r = readFlameText(flame(swirl, "size=\"500 400\" center=\"1 -0.5\" scale=\"50\""), design());
    ASSERT_TRUE(r.ok);
    // 400 rows at 50 per unit show 8 units: the eye 4 above the plane, over (1, -0.5), y mirrored.
    EXPECT_FLOAT_EQ(r.d.camera.position.x, 1);
    EXPECT_FLOAT_EQ(r.d.camera.position.y, 0.5f);
    EXPECT_FLOAT_EQ(r.d.camera.position.z, 4.5f);
    EXPECT_EQ(r.d.maps[0].variationIndex, 3); // swirl, by name
    EXPECT_FLOAT_EQ(r.d.maps[0].X.y, 0.5f);
    // A view that puts the eye at infinity is no view: the camera stays, with a note.
    flameRead far = readFlameText(flame(swirl, "size=\"00 101\" scale=\"1e-38\""), design());
    ASSERT_TRUE(far.ok);
    EXPECT_FALSE(far.d.hasCamera);
    EXPECT_TRUE(anyNoteHas(far, "beyond any distance; the camera stays"));
}

// The field's maps: a sum of variations with their parameters, a post transform, colour, opacity and
// xaos, a final transform; a map of one of Quorrin's own variations alone stays Quorrin's map (julia
// does not: the field's draws one of its two roots at random). All of it is written and read back.
TEST(FlameFile, TheFieldsMapsAreReadAndWrittenBack) {
    std::string maps =
        "<xform weight=\"0.5\" coefs=\"0.5 0.1 -0.1 0.5 0.2 0\" linear=\"0.4\" julian=\"0.6\" "
        "julian_power=\"3\" post=\"0.9 0.1 -0.1 0.9 0 0.3\" color=\"0.25\" color_speed=\"0.75\" "
        "opacity=\"0.5\" chaos=\"1 0.5 2\"/>"
        "<xform weight=\"0.25\" coefs=\"0 0.5 0.5 0 0 0\" swirl=\"0.8\" color=\"0.6\"/>"
        "<xform weight=\"0.25\" coefs=\"0.5 0 0 0.5 0 0\" julia=\"1\"/>"
        "<finalxform coefs=\"1 0 0 1 0.3 0\" spherical=\"1\"/>";
    // A palette of distinct entries and a tone unlike the defaults: what Save must not lose.
    std::string palette = "<palette count=\"256\" format=\"RGB\">";
    for (int i = 0; i < 256; i++) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X", i, 255 - i, i * 7 % 256);
        palette += hex;
    }
    palette += "</palette>";
    const std::string look = " brightness=\"7.5\" gamma=\"2.5\" gamma_threshold=\"0.04\" vibrancy=\"0.6\" "
                             "highlight_power=\"1\" background=\"0.1 0.2 0.3\" filter=\"0.8\" "
                             "estimator_radius=\"5\" estimator_minimum=\"1\" estimator_curve=\"0.6\" "
                             "quality=\"700\"";
    flameRead r =
        readFlameText(flame(maps + palette, "size=\"100 80\" scale=\"20\" rotate=\"90\" supersample=\"2\" "
                                            "temporal_samples=\"100\" nick=\"someone\"" +
                                                look),
                      design());
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.d.maps.size(), 3u);
    const xForm& sum = r.d.maps[0];
    ASSERT_EQ(sum.terms.size(), 2u);
    EXPECT_EQ(sum.terms[1].variation, findFieldVariation("julian"));
    EXPECT_EQ(sum.terms[1].params, (std::vector<double>{3, 1})); // the dist it lacks: its default
    EXPECT_TRUE(sum.hasPost);
    EXPECT_FLOAT_EQ(sum.post[5], 0.3f);
    EXPECT_FLOAT_EQ(sum.colorSpeed, 0.75f);
    EXPECT_EQ(sum.xaos, (std::vector<float>{1, 0.5f, 2}));
    EXPECT_FALSE(sum.hasInverse());
    EXPECT_EQ(sum.realisationCount(), fieldRealisations);
    EXPECT_FALSE(r.d.maps[1].isFieldMap());
    EXPECT_FLOAT_EQ(r.d.maps[1].wvar, 0.8f);
    EXPECT_TRUE(r.d.maps[2].isFieldMap());
    ASSERT_TRUE(r.d.hasFinal);
    EXPECT_EQ(r.d.finalMap.terms[0].variation, findFieldVariation("spherical"));
    // Rotated a quarter turn: the camera's x axis is the plane's y.
    EXPECT_NEAR(r.d.camera.view.X.y, 1, 1e-6);

    // Saved with Quorrin's settings and opened again: the same maps, the same final map, the same turn.
    r.d.hasSettings = true;
    flameRead back = readFlameText(flameXml(r.d), design());
    ASSERT_TRUE(back.ok) << back.error;
    ASSERT_EQ(back.d.maps.size(), 3u);
    for (size_t i = 0; i < 3; i++) EXPECT_TRUE(identicalMaps(back.d.maps[i], r.d.maps[i])) << i;
    ASSERT_TRUE(back.d.hasFinal);
    EXPECT_TRUE(identicalMaps(back.d.finalMap, r.d.finalMap));
    EXPECT_NEAR(back.d.camera.view.X.y, 1, 1e-6);
    EXPECT_TRUE(back.notes.size() == 1 && anyNoteHas(back, "xaos"));

    // The palette and the tone come back, for Quorrin and for the field's readers.
    ASSERT_TRUE(r.d.hasLook);
    EXPECT_DOUBLE_EQ(r.d.look.brightness, 7.5);
    EXPECT_DOUBLE_EQ(r.d.look.palette.colours[200][1], 55 / 255.0);
    EXPECT_TRUE(back.d.hasLook);
    EXPECT_TRUE(sameLook(back.d.look, r.d.look));
    EXPECT_FLOAT_EQ(back.d.maps[1].color, 0.6f) << "Quorrin's map lost its colour";
    fieldRead field = readFieldFlame(flameXml(r.d));
    ASSERT_TRUE(field.ok) << field.error;
    EXPECT_TRUE(sameLook(field.flame, r.d.look)) << "the field's reader sees another palette or tone";
    // The file's size and view, and the attributes Quorrin has no use for, as the file gave them.
    EXPECT_EQ(field.flame.view.width, 100);
    EXPECT_EQ(field.flame.view.height, 80);
    EXPECT_NEAR(field.flame.view.scale, 20, 1e-4);
    const std::vector<std::pair<std::string, std::string>> kept = {
        {"supersample", "2"}, {"temporal_samples", "100"}, {"nick", "someone"}};
    EXPECT_EQ(back.d.look.otherAttributes, kept);
    EXPECT_NE(flameXml(r.d).find("<palette count=\"256\" format=\"RGB\">"), std::string::npos);
}

TEST(FlameFile, ChoosesTheNamedFlame) {
    std::string two = "<flames><flame name=\"a\">" + swirl + "</flame><flame name=\"b\">" +
                      "<xform weight=\"1\" coefs=\"1 0 0 1 0 0\" cosine=\"1\"/></flame></flames>";
    flameRead r = readFlameText(two, design(), "b");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.d.maps[0].variationIndex, 18);
    EXPECT_TRUE(anyNoteHas(r, "opened the one named, 'b'"));
    EXPECT_FALSE(readFlameText(two, design(), "c").ok);
}

// Every preset written and read back is the same design, to the last bit of every float.
TEST(FlameFile, EveryPresetComesBackExactly) {
    for (int p = 0; p < presetCount; p++) {
        SCOPED_TRACE("preset " + std::to_string(p));
        presetIndex = p;
        design d = currentDesign();
        d.maps = buildPreset();
        d = currentDesign(); // buildPreset wrote the settings
        d.maps = buildPreset();
        d.camera.position = {0.25f, -0.125f, 2.0f / 3};
        d.settings.conserveMass = p % 2; // both ways, whatever the defaults say
        flameRead r = readFlameText(flameXml(d), design());
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_TRUE(r.notes.empty()) << r.notes[0];
        ASSERT_EQ(r.d.maps.size(), d.maps.size());
        for (size_t i = 0; i < d.maps.size(); i++) {
            const xForm &a = d.maps[i], &b = r.d.maps[i];
            EXPECT_EQ(a.variationIndex, b.variationIndex);
            for (auto [x, y] : {std::pair{a.weight, b.weight},
                                {a.X.x, b.X.x},
                                {a.X.y, b.X.y},
                                {a.Y.x, b.Y.x},
                                {a.Y.y, b.Y.y},
                                {a.O.x, b.O.x},
                                {a.O.y, b.O.y},
                                {a.wvar, b.wvar}})
                EXPECT_EQ(x, y);
        }
        EXPECT_EQ(flameXml(r.d), flameXml(d)); // every setting and the camera, through the text
    }
}

// Notes quote what a file holds without letting it flood or drive the console.
TEST(FlameFile, NotesAreShortEscapedAndCounted) {
    std::string unknown;
    for (int i = 0; i < 100; i++) unknown += " nosuch" + std::to_string(i) + "=\"1\"";
    std::string xml =
        "<flames><flame name=\"a\"/><flame name=\"\x1b[31mred\" size=\"1000 800\" scale=\"200\">"
        "<xform weight=\"" +
        std::string(10000, '7') + "x\" coefs=\"1 0 0 1 0 0\" linear=\"1\"/>" + swirl +
        "<xform weight=\"1\" coefs=\"1 0 0 1 0 0\" linear=\"1\"" + unknown + "/></flame></flames>";
    flameRead r = readFlameText(xml, design(), "\x1b[31mred");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.notes.size(), 30u);
    EXPECT_EQ(r.notes[0], "2 flames in the file; opened the one named, '\\x1b[31mred'");
    EXPECT_EQ(r.notes[1], "map 0: its weight '" + std::string(40, '7') +
                              "... (10001 characters)' is not a positive number; the map is dropped");
    EXPECT_EQ(r.notes.back(), "and 73 more notes like these");
}

// Every finite float comes back as written: the largest, the smallest subnormal, and on either side.
TEST(FlameFile, ExtremeNumbersComeBackExactly) {
    const float values[] = {3e38f, FLT_MAX, -FLT_MAX, 1e-45f, -1e-40f, FLT_MIN};
    design d;
    for (float v : values) {
        xForm m;
        m.weight = std::fabs(v) > 0 ? std::fabs(v) : 1.0f;
        m.X = {v, -v};
        m.O = {v, 0.5f};
        m.wvar = v;
        d.maps.push_back(m);
    }
    flameRead r = readFlameText(flameXml(d), design());
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.d.maps.size(), d.maps.size()) << testing::PrintToString(r.notes);
    for (size_t i = 0; i < d.maps.size(); i++) {
        EXPECT_EQ(r.d.maps[i].weight, d.maps[i].weight) << values[i];
        EXPECT_EQ(r.d.maps[i].X.x, values[i]);
        EXPECT_EQ(r.d.maps[i].X.y, -values[i]);
        EXPECT_EQ(r.d.maps[i].wvar, values[i]);
    }
    // Numbers beyond a float, and a double's subnormal that a float holds as zero.
    EXPECT_FALSE(
        readFlameText(flame("<xform weight=\"1\" coefs=\"3.5e38 0 0 1 0 0\" linear=\"1\"/>"), design()).ok);
    flameRead tiny =
        readFlameText(flame("<xform weight=\"1\" coefs=\"1e-320 0 0 1 0 0\" linear=\"1\"/>"), design());
    ASSERT_TRUE(tiny.ok) << tiny.error;
    EXPECT_EQ(tiny.d.maps[0].X.x, 0.0f);
}

TEST(FlameFile, FilesThatAreNotFlames) {
    EXPECT_NE(readFlameFile("/nonexistent/x.flame", design()).error.find("No such file"), std::string::npos);
    EXPECT_EQ(readFlameFile("/tmp", design()).error, "not a regular file");
    std::string empty = testing::TempDir() + "quorrin_empty.flame";
    std::ofstream(empty).close();
    EXPECT_EQ(readFlameFile(empty, design()).error, "empty");
}
