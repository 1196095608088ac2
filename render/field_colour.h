// The field's colour through the texture iteration (see fieldColourInTexture). Red holds the density D
// of the orbits; green, blue and alpha describe how their colour coordinate c is spread, in one of two
// ways (the design's "Colour bins"):
// - moments: D c, D c^2 and D c^3. The picture is D's grey one tinted at each pixel by the palette at
//   the two coordinates, with the two weights, whose first four moments are the pixel's: exact for any
//   mix of two coordinates and for a palette cubic in c. With a "Colour blur" b each coordinate stands
//   for the palette's mean over a window of b times the pixel's spread about it: a palette that changes
//   much within the spread is drawn as its mean there, not as two of its entries;
// - bins: the density of the orbits with c in [1/4, 1/2), [1/2, 3/4) and [3/4, 1], the rest, D less
//   those, in [0, 1/4). The picture is tinted by each bin's share of the palette's mean over the bin.
//   A map's colour update moves a bin onto an interval of the same width or less, shared among the bins
//   it overlaps; with colours 0, 1/2 or 1 and speeds 0, 1/2 or 1 (the field's generator writes no
//   others) that interval lies in one bin, and the bins are exact.
// Moments follow a pixel whose coordinates lie close together, bins a pixel where orbits of far apart
// coordinates meet, which the two-point rule draws in a colour between theirs (the corpus flames of
// bench/field_flames.sh: the chaos game's own pixels tinted by 4 moments differ from their exact colours
// by a median dE of 7.9, tinted by 4 bins by 4.3, by moments blurred by 1.5 by 3.9).
// The pass that plots the picture (and, with a final map, the final map's pass) writes the palette's
// colour instead: D and D r, D g, D b. In the bins form each bin's share is tinted by the palette's mean
// over the bin's image under the map's colour update, a window (1 - s) as wide as the bin: for the
// field's speed of 1/2, the picture of eight bins for the cost of four. In the moments form each source
// sample's two nodes go through each map's update and are tinted there, so that where maps of far apart
// colours meet in a pixel each brings its own two nodes, which the pixel's four moments could not tell
// apart (a step that is not linear: the texts take it from colourMixText in that pass).
// A map's colour update c' = s c_m + (1 - s) c is affine in c, so in either form each channel of the
// image is a linear mix of the source's channels, and sums, mipmaps and bilinear lookups keep them
// consistent.
#pragma once
#include "ifs/field_palette.h"
#include "ifs/vectors.h"
#include "ifs/xform.h"
#include "render/render_target.h"
#include <GL/glew.h>
#include <string>
#include <vector>

// The pass in progress plots the picture's colour, and the texture the final output shows holds that
// colour: both set by the iteration.
extern bool plottingColour;
extern bool shownColourPlotted;

// The pass in progress plots the moments: its mix is the two-point tint, not a matrix.
bool plottingMoments();

// Map m's colour update c' = a + b c, as (a, b).
vec2 colourUpdateOf(const xForm& m);

// The 4 x 4 matrix a pass mixes the source's channels by for map m: the identity without colour. When
// plotting the moments, row 1 holds the update (a, b) that the plotting text reads.
mat4 colourMixOf(const xForm& m);

// Where the bins form's plotted picture tints coordinate c after the colour update c' = a + b c: the
// palette's mean over this window, the image of c's bin.
vec2 binImage(float a, float b, float c);

// GLSL: vec4 mixColour(vec4 m[3], vec4 s), the channels of source s after the colour update whose
// matrix's rows 1 to 3 are m (declared "uniform vec4 NAME[3]", set by uploadColourMix, which also
// binds the palette for the plotted moments), for the pass in progress.
std::string colourMixText();
void uploadColourMix(GLint location, const mat4& mix);

// The seed square's colour: orbits start with c uniform in [0, 1).
vec4 seedColour(float grey);

// A mass scale of the density's own for every channel: the colour channels are not masses.
vec4 densityMassScale(vec4 scale);

// A form of the colour channels and the tint: bins, or moments with the nodes' palette windows.
struct colourForm {
    bool bins = false;
    float blur = 0;
};

// A plotted point's last step: where it came from, its colour coordinate there, and the colour update
// (a, b) of the map between.
struct plottedStep {
    vec2 from;
    float fromColour = 0;
    vec2 update;
};

// How far each form's tint is from the exact palette mix of plotted points with their colour
// coordinates: the mean CIE76 difference over the cells of a 128 x 128 grid across the square of half
// side `reach` about `centre` that hold at least 16 points (cellsJudged of them; none, no judgement).
// The tints are the final output's, on the CPU; the fitted settings draw with the nearest. With steps,
// one a point, the tints are the plotting pass's: the bins' images, and the two nodes of the moments of
// the cell each point came from, through its update; empty, the tints of each point's own cell.
std::vector<double> colourFormErrors(const std::vector<vec2>& points, const std::vector<float>& colours,
                                     const std::vector<plottedStep>& steps, const fieldPalette& palette,
                                     vec2 centre, float reach, const std::vector<colourForm>& forms,
                                     int& cellsJudged);

// The final output's text made to tint and tone the picture in the same pass, in one of three forms
// (tintForm: the moments', the bins', the plotted colours'): the pixel's palette colour toned by the
// field's curve with the design's brightness, gamma, threshold, vibrancy, highlight power and
// background, as the chaos game's picture is (the fitted curve stays the grey picture's). Tinting the
// finished grey picture lost whatever of it was brighter than white: the brightest curves came out as
// dark as their palette colour. bindTint gives the program in use its palette and tone.
int tintForm();
std::string tintedOutputText(const std::string& greyText, int form);
void bindTint(GLhandleARB program);
