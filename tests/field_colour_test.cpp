// The field's colour: palettes in every form files give them, and the tone of a uniform density
// against the field's own formula.
#include "ifs/field_flame.h"
#include "measure/chaos_game.h"
#include "measure/field_tone.h"
#include "app/settings.h"
#include "render/field_colour.h"
#include "render/iteration_inputs.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <pugixml.hpp>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace {

const std::string map = "<xform weight=\"1\" coefs=\"0.5 0 0 0.5 0 0\" linear=\"1\"/>";

fieldRead read(const std::string& palette, const std::string& attributes = "") {
    return readFieldFlame("<flames><flame " + attributes + ">" + map + palette + "</flame></flames>");
}

bool anyNoteHas(const fieldRead& r, const std::string& text) {
    for (const std::string& n : r.notes)
        if (n.find(text) != std::string::npos) return true;
    return false;
}

std::string hexLines(const std::string& entry, int count, int perLine, const std::string& indent) {
    std::string s;
    for (int i = 0; i < count; i++) s += (i % perLine ? "" : "\n" + indent) + entry;
    return s + "\n";
}

// The hex of 256 entries 0A10FF with a line break every n digits, not where the entries end.
std::string brokenEvery(size_t n) {
    std::string run = hexLines("0A10FF", 256, 256, ""), s;
    run.erase(std::remove(run.begin(), run.end(), '\n'), run.end());
    for (size_t i = 0; i < run.size(); i += n) s += run.substr(i, n) + "\n";
    return s;
}

} // namespace

TEST(FieldPalette, EveryFormFilesWrite) {
    struct form {
        const char* what;
        std::string palette, attributes;
        std::array<double, 3> entry7; // the colour of entry 7, 0..255
        const char* note;             // "" when none is wanted
    };
    const std::vector<form> forms = {
        {"colour entries, the gaps between them interpolated",
         "<color index=\"0\" rgb=\"0 0 0\"/><color index=\"10\" rgb=\"100 200 250\"/>",
         "",
         {70, 140, 175},
         ""},
        {"rgba premultiplied", "<color index=\"7\" rgba=\"200 100 50 127.5\"/>", "", {100, 50, 25}, ""},
        {"zero-padded hex, eight a line",
         "<palette count=\"256\" format=\"RGB\">" + hexLines("0A10FF", 256, 8, "      ") + "</palette>",
         "",
         {10, 16, 255},
         ""},
        {"hex in one long line",
         "<palette count=\"256\" format=\"rgb\">" + hexLines("0A10FF", 256, 256, "") + "</palette>",
         "",
         {10, 16, 255},
         ""},
        {"hex broken anywhere",
         "<palette count=\"256\" format=\"RGB\">" + brokenEvery(50) + "</palette>",
         "",
         {10, 16, 255},
         ""},
        {"the field's own space-padded hex",
         "<palette count=\"256\" format=\"RGB\">" + hexLines(" a10ff", 256, 8, "      ") + "</palette>",
         "",
         {10, 16, 255},
         ""},
        {"RGBA hex",
         "<palette count=\"256\" format=\"RGBA\">" + hexLines("C8643280", 256, 8, "") + "</palette>",
         "",
         {200 * 128 / 255.0, 100 * 128 / 255.0, 50 * 128 / 255.0},
         ""},
        {"the older colors block",
         "<colors count=\"256\" data=\"" + hexLines("000A10FF", 256, 256, "") + "\"/>",
         "",
         {10, 16, 255},
         ""},
        {"too few hex entries",
         "<palette count=\"256\" format=\"RGB\">" + hexLines("0A10FF", 200, 8, "") + "</palette>",
         "",
         {10, 16, 255},
         "has 200 colours, not 256"},
        {"hex of the wrong length",
         "<palette count=\"256\" format=\"RGB\">0A10FF0A10</palette>",
         "",
         {10, 16, 255},
         "not whole entries"},
        {"colours beyond 255", "<color index=\"7\" rgb=\"300 -5 255\"/>", "", {255, 0, 255}, "clamped"},
    };
    for (const form& f : forms) {
        fieldRead r = read(f.palette, f.attributes);
        ASSERT_TRUE(r.ok) << f.what << ": " << r.error;
        const fieldPalette& p = r.flame.palette;
        EXPECT_TRUE(p.given) << f.what;
        for (size_t k = 0; k < 3; k++)
            EXPECT_NEAR(p.colours[7][k] * 255, f.entry7[k], 0.01) << f.what << " channel " << k;
        if (*f.note) {
            EXPECT_TRUE(anyNoteHas(r, f.note)) << f.what;
        } else {
            EXPECT_TRUE(r.notes.empty()) << f.what << ": " << r.notes[0];
        }
    }
}

// palette="N" comes from the field's library with its hue turned; without the library, a note and white.
TEST(FieldPalette, FromTheLibrary) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<flame palette=\"0\"/><flame palette=\"0\" hue=\"0.5\"/>"));
    pugi::xml_node plain = doc.first_child(), turned = plain.next_sibling();
    std::vector<std::string> notes;
    fieldPalette p = readFieldPalette(plain, notes);
    ASSERT_TRUE(notes.empty()) << notes[0] << " (Debian's flam3-palette package puts it in "
                               << paletteLibraryPath << ")";
    EXPECT_NEAR(p.colours[0][0] * 255, 0xb9, 1e-9); // the library's first entry, 00b9eaeb
    EXPECT_NEAR(p.colours[0][2] * 255, 0xeb, 1e-9);
    fieldPalette q = readFieldPalette(turned, notes);
    // Half a turn of hue: the largest channel stays, the smallest goes to where the largest was.
    EXPECT_NEAR(q.colours[0][2] * 255, 0xb9, 1e-6);
    EXPECT_NEAR(q.colours[0][0] * 255, 0xeb, 1e-6);

    fieldPalette missing = readFieldPalette(plain, notes, "/nonexistent/flam3-palettes.xml");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("is not there"), std::string::npos) << notes[0];
    EXPECT_EQ(missing.colours[7][1], 1.0);
}

// Written back as hex with zero padding, which reads back as it was.
TEST(FieldPalette, HexBlockRoundTrips) {
    fieldRead r = read("<color index=\"0\" rgb=\"1 2 3\"/><color index=\"255\" rgb=\"250 16 0\"/>");
    ASSERT_TRUE(r.ok);
    std::string block = paletteHexBlock(r.flame.palette);
    EXPECT_NE(block.find("010203"), std::string::npos) << block.substr(0, 80);
    fieldRead back = read(block);
    ASSERT_TRUE(back.ok);
    EXPECT_TRUE(back.notes.empty());
    for (size_t i = 0; i < 256; i++)
        for (size_t k = 0; k < 3; k++)
            EXPECT_NEAR(back.flame.palette.colours[i][k], r.flame.palette.colours[i][k], 0.5 / 255) << i;
}

// A uniform density of rho = 2 hits per world unit squared, toned as the field tones it: 222.9 at
// brightness 0.5 and gamma 4 (flam3-render gives 222 to 223), 60.3 at brightness 0.005, under the
// gamma threshold (flam3-render: 59.95 on average).
TEST(FieldTone, AUniformRectangleGivesTheFieldsBytes) {
    const int side = 40;
    fieldFlame flame;
    flame.view = {side, side, 0, 0, 10, 0, 0}; // 10 pixels a unit: a pixel is 0.01 units squared
    flame.filter = 0;
    flame.estimatorRadius = 0;
    flame.gamma = 4;
    const double samplesPerPixel = 50;
    // rho = hits * scale^2 / (samples per pixel * pixels): 2 needs 2 * 50 * 1600 / 100 = 1600 hits a pixel.
    std::vector<uint64_t> counts(size_t(side) * side, 1600),
        colour(counts.size() * 3, uint64_t(1600 * colourUnit));
    for (auto [brightness, low, high] : {std::tuple{0.5, 222, 223}, std::tuple{0.005, 59, 61}}) {
        flame.brightness = brightness;
        std::vector<uint8_t> rgb = toneFieldBuckets(counts, colour, side, side, samplesPerPixel, flame);
        for (size_t i = 0; i < rgb.size(); i++) {
            ASSERT_GE(rgb[i], low) << "brightness " << brightness << " byte " << i;
            ASSERT_LE(rgb[i], high) << "brightness " << brightness << " byte " << i;
        }
    }
    // A red palette keeps the same brightness in red alone; a background shows where alpha is short of 1.
    std::vector<uint64_t> red(colour.size(), 0);
    for (size_t i = 0; i < red.size(); i += 3) red[i] = colour[i];
    flame.brightness = 0.5;
    flame.background[2] = 1;
    std::vector<uint8_t> rgb = toneFieldBuckets(counts, red, side, side, samplesPerPixel, flame);
    EXPECT_GE(rgb[0], 222);
    EXPECT_EQ(rgb[1], 0);
    double alpha = fieldAlpha(268.0 / 256 * 0.5 * std::log1p(2), 0.25, 0.01);
    EXPECT_NEAR(rgb[2], (1 - alpha) * 256, 1);
}

namespace {

// The texture's channels of orbits with colour coordinates cs: moments, or the density and bins 1 to 3.
vec4 channelsOf(const std::vector<double>& cs, bool bins) {
    vec4 v{0, 0, 0, 0};
    for (double c : cs) {
        if (bins) {
            int bin = std::min(int(c * 4), 3);
            v.x += 1;
            if (bin > 0) (&v.x)[bin] += 1;
        } else {
            v = v + vec4{1, float(c), float(c * c), float(c * c * c)};
        }
    }
    return v;
}

// Turns the field's colour in the texture on (a palette of two colours) or off.
void carryFieldColour(bool on, bool bins) {
    rendering = renderSettings();
    conserveMass = fieldTone = on;
    colourBins = bins;
    hasDesignLook = on;
    designLook = fieldLook();
    designLook.palette.given = true;
    designLook.palette.colours[255] = {1, 1, 1};
}

} // namespace

// A map's image of the channels is the channels of its image: exactly for the moments, and for the bins
// where the update keeps each bin within one (the colours and speeds the field's generator writes);
// elsewhere the bins keep the density and share it without loss.
TEST(FieldColour, EachPassMixesTheChannelsOfTheImage) {
    const std::vector<double> cs = {0.02, 0.2, 0.26, 0.4, 0.55, 0.6, 0.8, 0.99};
    struct update {
        float colour, speed;
        bool binsExact;
    } updates[] = {{1, 0.5f, true}, {0, 0.5f, true},     {0.5f, 0.5f, true},  {0.3f, 0, true},
                   {1, 1, true},    {0.2f, 0.3f, false}, {0.9f, 0.75f, false}};
    for (bool bins : {false, true})
        for (const update& u : updates) {
            carryFieldColour(true, bins);
            xForm m;
            m.color = u.colour;
            m.colorSpeed = u.speed;
            std::vector<double> image;
            for (double c : cs) image.push_back(u.speed * u.colour + (1 - u.speed) * c);
            vec4 want = channelsOf(image, bins), got = transform(colourMixOf(m), channelsOf(cs, bins));
            const char* form = bins ? "bins" : "moments";
            EXPECT_NEAR(got.x, want.x, 1e-5) << form << " colour " << u.colour << " speed " << u.speed;
            for (int k = 1; k < 4; k++) {
                float g = (&got.x)[k], w = (&want.x)[k];
                if (!bins || u.binsExact) {
                    EXPECT_NEAR(g, w, 1e-5) << form << " channel " << k << " colour " << u.colour;
                } else {
                    EXPECT_GE(g, -1e-6) << form << " channel " << k << " colour " << u.colour;
                }
            }
            if (bins) {
                EXPECT_LE(got.y + got.z + got.w, got.x + 1e-5);
            }
        }
    // Without the field's colour every channel passes unchanged.
    carryFieldColour(false, false);
    xForm m;
    m.color = 1;
    m.colorSpeed = 0.5f;
    vec4 v{1, 2, 3, 4}, same = transform(colourMixOf(m), v);
    EXPECT_TRUE(same.x == 1 && same.y == 2 && same.z == 3 && same.w == 4);
}

// The pass that plots the picture tints it by the palette and, in the moments form, by the blur: an edit
// of either iterates again (else the window kept the old colours), while in grey the palette changes
// nothing.
TEST(FieldColour, APaletteOrBlurEditIteratesAgain) {
    carryFieldColour(true, false);
    const design before = currentDesign();
    design palette = before, blur = before;
    palette.look.palette.colours[3] = {0.1, 0.9, 0.2};
    blur.settings.colourBlur = before.settings.colourBlur + 0.5f;
    EXPECT_TRUE(sameIteration(before, before));
    EXPECT_FALSE(sameIteration(before, palette));
    EXPECT_FALSE(sameIteration(before, blur));
    carryFieldColour(false, false);
    const design grey = currentDesign();
    design greyPalette = grey;
    greyPalette.look.palette.colours[3] = {0.1, 0.9, 0.2};
    EXPECT_TRUE(sameIteration(grey, greyPalette));
}

// The form the fitted settings draw with: bins where orbits of many far apart colours meet in a cell,
// plain moments where two do (the two-point rule is exact), blurred moments where they spread over many
// of the palette's changes.
TEST(FieldColour, TheNearestFormIsJudgedOnTheOrbit) {
    fieldPalette stripes, quarters; // a new colour every 16 entries, and bluer along; one colour a bin
    stripes.given = quarters.given = true;
    for (size_t i = 0; i < 256; i++) {
        stripes.colours[i] = {double(i / 16 % 2), double(i / 32 % 2), i / 255.0};
        quarters.colours[i] = {double(i / 64 % 2), double(i / 128), 0.2};
    }
    std::vector<double> spread;
    for (int i = 0; i < 20; i++) spread.push_back(0.27 + 0.1 * i / 19);
    const std::vector<colourForm> forms = {{false, 0}, {false, 1.5f}, {true, 0}};
    struct orbit {
        const char* what;
        const fieldPalette& palette;
        std::vector<double> cs;
        size_t nearest; // of forms
    } orbits[] = {
        {"far apart coordinates, one in each bin", quarters, {0.1, 0.35, 0.6, 0.85}, 2},
        {"two far apart coordinates", stripes, {0.03, 0.6}, 0},
        {"coordinates spread over many stripes", stripes, spread, 1},
    };
    for (const orbit& o : orbits) {
        std::vector<vec2> points;
        std::vector<float> colours;
        for (int i = 0; i < 128 * 128 * 20; i++) {
            points.push_back({(i % 128 + 0.5f) / 64 - 1, (i / 128 % 128 + 0.5f) / 64 - 1});
            colours.push_back(float(o.cs[size_t(i / (128 * 128)) % o.cs.size()]));
        }
        int cells = 0;
        std::vector<double> e = colourFormErrors(points, colours, {}, o.palette, {0, 0}, 1, forms, cells);
        EXPECT_EQ(cells, 128 * 128) << o.what;
        EXPECT_EQ(size_t(std::min_element(e.begin(), e.end()) - e.begin()), o.nearest)
            << o.what << ": dE " << e[0] << " by moments, " << e[1] << " blurred, " << e[2] << " by bins";
    }
}
