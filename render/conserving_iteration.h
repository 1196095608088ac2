// The iteration that converges to the attractor's density. The classic iteration stores
// log2(1 + d) / 20 in 8 bits a channel: bilinear sampling then averages logarithms, which loses most of
// the mass of any feature finer than a texel (halfway between d = 1000 and an empty texel it reads 31,
// not 500), the forward meshes' additive blending adds logarithms (multiplies densities), and
// densities under about 0.03 round to nothing. Its maps' colours make every iteration multiply the mass
// by exposure times the weights' sum, which that loss was tuned to balance, so the picture brightens
// or fades with the number of iterations.
//
// With conserveMass on:
// - the level textures hold density per texture area in 32-bit floats: sampling interpolates mass and
//   blending adds it. Per texture area, not per plane area: towards the texture's rim one texel
//   stands for an ever larger piece of the plane, and interpolating the plane density between such
//   texels makes mass (where a map expands, the far plane's density then grew without end);
// - the maps' colours are divided by their sum per channel, so weights act as probabilities, as in the
//   chaos game, and one iteration keeps the mass: the picture converges;
// - the seed holds a fixed mass, seedMass, whatever its size (a seed over the whole plane included),
//   and it is kept there level by level (massCorrection, shownMassScale);
// - the first level iterates until the seed's shape has gone (the low levels are cheap).
// The shader texts are written for the classic iteration; forDensityStorage is the one place that
// rewrites them for the conserving one.
#pragma once
#include "ifs/vectors.h"
#include <GL/glew.h>
#include <string>
#include <vector>

// The setting that chooses it, conserveMass, is one of the process-wide settings (app/settings.h).

// The internal format of the level textures.
GLenum levelTextureFormat();

// The shader texts the conserving iteration rewrites.
enum class densityText { inversePass, finalOutput, forwardMesh };

// A shader text as the current iteration needs it: unchanged for the classic one; for the conserving
// one the inverse pass's read and write, the final output's read and the forward meshes' density
// factor work on density per texture area (and the function that converts is added after the prelude).
std::string forDensityStorage(const std::string& text, densityText kind);

// The final output's read of the pixel with plane point p (a function the spatial filter calls for it
// and its neighbours): the texture's four channels over the pixel's footprint, each as
// logEncoded(pixel, p) gives it, the shown density log2(1 + rho) / 20.
extern const char* const pixelLogDensityText;

// The classic patterns of kind's rewrites that text lacks: none for a text as the renderer writes it.
// A pattern lost by an edit of a pass's GLSL would otherwise drop its rewrite without a word.
std::vector<std::string> missingPatterns(const std::string& text, densityText kind);

// The conserving iteration's mass: 200 samples a pixel over the start-up view (5 x 4 plane units), as
// the reference maker scales its counts, so that the density the renderer shows is the reference's
// scaled count per pixel and the tone curve has its knee where the reference's has it.
constexpr double seedMass = 200.0 * 5 * 4;

// The colour each of the seed cube's two covering faces adds. Classic: the grey (the square holds
// 2 grey, encoded). Conserving: what gives the seed square, edge texture units wide, the mass seedMass;
// the grey does not enter (the mass fixes the brightness).
float seedFaceColor(float grey, float edge);

// The gather is a quadrature: where a map folds or nearly so, or at the low levels' coarse texels, a
// pass makes or loses mass (measured: preset 3's first pass at 16 x 16 texels gained 47 %, preset 5's
// passes at level 9 gained 14 to 30 %, a linear map halving lengths loses the 4 % of its area guard).
// So the mass is measured after each level, off the texture's 1 x 1 mipmap (one
// mipmap generation and a one-texel read-back a level), and put right: massCorrection scales the maps'
// colours in the next level's first pass, and shownMassScale the density the final output shows.
// massScaleOf gives seedMass over the texture's mass per channel (level: its top mipmap level, generated).
vec4 massScaleOf(GLuint texture, int level);
// For the inverse pass's choice of mipmap: the source's texels per target texel, by area, from the
// bound texture and the viewport.
void uploadSourceTexels(GLhandleARB program);
extern vec4 massCorrection;
extern vec4 shownMassScale;

// Texture area per plane area at plane point p: the product of the two axes' ds/dp, s being the
// prelude's plane-to-texture map (the CPU twin of the GLSL the conserving texts add).
double textureDensityScale(vec2 p);

// The stored density of a size x size level texture as the classic textures hold it, log2(1 + d) / 20
// in bytes (d per plane area), RGB, bottom row first: what "Save Image" writes as texNNN.ppm.
std::vector<unsigned char> classicEncoding(GLuint texture, int size);

// The iterations of the first level: the seed's square must contract to the attractor before the
// next levels magnify it.
int firstLevelIterations(int iterations);
extern int settlingIterations; // the least number of them

// A map's colour with the maps' colours summing to one per channel (red, green, blue), so that an
// iteration keeps the mass, times massCorrection; the alpha keeps its 1 (times the correction). sum is
// the component-wise sum of all maps' colours.
vec4 conservingColor(vec4 color, vec4 sum);
