// A design: everything that makes a picture, as one plain record (the maps, the rendering settings and
// the camera pose), and the one table of the scalar rendering settings that the panel, the flame file,
// undo and the iteration cache all go through. A new setting is a field here and a row in the table.
#pragma once
#include "ifs/field_flame.h"
#include "ifs/orientation.h"
#include "ifs/xform.h"
#include <string>
#include <vector>

constexpr int topLevel = 13; // texture levels run from 2^0 to 2^13 texels square

// The rendering settings with the values a process starts from.
struct renderSettings {
    vec4 tune = {0.05f, 0.05f, 3.0f, 0.0f}; // tone curve: factor, offset, exponent, "initoff"
    float bias = 0.0f;
    float exposure = 1.8f; // its sign also chooses the direct or the negative picture
    float colorAmount = 0.5f;
    vec4 texparams = {0.0f, 0.0f, 0.25f, 4.0f}; // plane centre x, y, scale z, and w = 1/z whenever used
    float initGrey = 1.0f;
    float initSize = 2.0f;
    int firstLevel = 5;
    int lastLevel = 11;
    int iterPerLevel = 3;
    int perVertex = 0;
    int vertexCount = 50;
    int conserveMass = 0; // the iteration that conserves mass (render/conserving_iteration.h)
    // With conserveMass: the tone reads the density of a unit mass per plane unit squared, as the field's
    // renderers do, instead of the reference's scaled counts (render/final_output.h).
    int fieldTone = 0;
    // With the field's colour in the texture: its channels hold bins of the colour coordinate, not its
    // moments (render/field_colour.h).
    int colourBins = 0;
    // With moments: each of the tint's two coordinates stands for the palette's mean over a window of
    // this many times the pixel's spread of c (0: the palette at the coordinates).
    float colourBlur = 0;
    // With conserveMass: where a map shrinks a source texel to less than a target texel, its mass moves
    // as points, texel by texel through the exact map (render/splat_pass.h).
    int splatContractions = 0;
};

struct design {
    std::string name;
    std::vector<xForm> maps;
    bool hasFinal = false; // the field's final transform: it moves the plotted point, not the orbit
    xForm finalMap;
    bool hasSettings = true; // false for a file without Quorrin's settings: the current ones stay
    renderSettings settings;
    // A design from the field keeps its palette and tone: Save writes them back, the final render draws
    // with them. Quorrin's own designs have none (other renderers get a white palette).
    bool hasLook = false;
    fieldLook look;
    bool hasCamera = true; // false when the file gave no view at all
    cameraPose camera = {{0, 0, 2.5f}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
};

// One scalar setting: its control in the panel, its place in the flame file, its limits.
struct settingRow {
    const char* label;     // the panel's, in the panel's order
    const char* attribute; // the attribute of <quorrin>; rows that share one are its numbers in order
    int component;         // this row's place among them
    float* (*real)(renderSettings&); // a float (a spinner) ...
    int* (*whole)(renderSettings&);  // ... or a whole number: a spinner, or a checkbox when 0..1
    int lo, hi;
    bool iterates; // whether the iterated texture depends on it (the tone curve does not)
    bool optional; // older files lack it: a missing value keeps the one given, without a note
};

extern const std::vector<settingRow> settingRows;

// The panel's limits for iterPerLevel: at most the benchmark's longest series, and at most what keeps a
// frame within the texel work of that many iterations at the start-up levels 5 to 11 (about 4 s on 15
// cores). Higher last levels therefore allow fewer: 9 at level 12, 2 or 3 at level 13. Beyond these one
// frame froze the window for minutes.
constexpr int maxIterPerLevel = 40;
// "Conserve mass" runs at least this many iterations at the first level, so that the mass settles; the
// limits count them.
constexpr int conservingSettlingPasses = 24;
int iterPerLevelLimit(int first, int last, bool conserving = false);
// The highest first level whose settling passes fit that budget (11).
int conservingFirstLevelLimit();
// The upper limit of a whole-number row in s (iterPerLevel's depends on the levels).
int upperLimit(const settingRow& row, const renderSettings& s);

// Lowers or raises every whole number into its limits, the iterations last; one note for each change.
std::vector<std::string> limitSettings(renderSettings& s);

// Whether a and b agree in every row (iterationOnly: in the rows the iterated texture depends on).
bool sameSettings(const renderSettings& a, const renderSettings& b, bool iterationOnly);

// The look of the design on screen (the panel edits it).
extern bool hasDesignLook;
extern fieldLook designLook;

// Whether the texture iteration carries the field's colour: the design has the field's look with a
// palette of more than one colour, and the iteration conserves mass in the field's tone. The texture
// then holds the density D and D c and D c^2 of the orbits' colour coordinate c in red, green and blue
// (render/field_colour.h), every map goes through the forward meshes (their fragments mix the
// channels), and the picture is the grey one of D tinted by the palette.
bool fieldColourInTexture();
bool carriesFieldColour(const renderSettings& s, bool hasLook, const fieldLook& look); // of any design

// The design on screen now: xFormList, the final map, the settings and the camera.
design currentDesign();
// Makes it the one on screen: the final map, the settings (within their limits, a note for each one
// changed) and the camera when the design has them, and returns the maps for the caller to put into the
// panel.
std::vector<xForm> applyDesign(const design& d, std::vector<std::string>* notes = nullptr);
