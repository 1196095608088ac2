// Where a map shrinks a source texel to less than a target texel, the inverse pass reads the source
// over the texel's preimage through an isotropic mipmap, and a forward mesh's fragment reads it the same
// way: a map that contracts one way far more than the other (the field's random flames have them, with
// area factors of 1/700) then blurs its images along their length by the ratio's root, pass after pass
// (corpus seed 22's dashed curves came out as even glowing lines). So with splatContractions the
// conserving iteration moves that part of each map's mass as points instead: every lit source texel
// sends splatPoints x splatPoints points (plottedSplatPoints in the plotting pass) through the exact map into
// the target texel its image lies in, each with its share of the texel's mass, as Ulam's method does. A
// random variation takes fresh draws for every point and pass, as the chaos game does, instead of the fixed
// realisations. The rest of the map, where a source texel's image is a target texel or more, stays with the
// inverse pass or the forward mesh, which drop what the points carry (forDensityStorage, the field's forward
// programs).
#pragma once
#include "ifs/vectors.h"
#include <string>

class xForm;

// Points a source texel's side is split into: one in the iteration's passes, 2 x 2 in the pass that
// plots the picture. On six corpus flames of bench/field_flames.sh, 2 x 2 in every pass ranked up to
// 0.06 nearer flam3-render's pictures than one (open seed 8), for 1.5 to 2.3 times the frame's time;
// in the plotting pass alone, about half that gain for 1.05 to 1.4 times.
constexpr int splatPoints = 1;
constexpr int plottedSplatPoints = 2;

// Whether the pass being drawn moves contractions as points: splatContractions in the conserving
// iteration.
bool splattingContractions();

// The fragment shader that finds map m's points' images, texel by texel of the source (destcoords, offset
// by the point's place in the texel): in texture coordinates with w = 1, or -1 where the source is
// empty, the image falls off the texture, or the map does not shrink the texel below a target texel.
std::string splatImagesText(const xForm& m);

// GLSL after map m's code: vec2 imageOf(vec2 s), m's image of texture point s, and float
// squareImage(vec2 s, float side), the area in target texels (the caller's "uniform float
// targetTexels") of the image of the square of that side at s. The points and the forward meshes judge
// by it which of them moves a part of the source, so that every part goes to one of them.
std::string squareImageText(const xForm& m);

// Called once before each pass's points, with the pass's source bound: a new pass takes new draws and
// finds the source's lit texels.
void beginSplatPass();

// Adds the points of map m, in colour, from the bound source texture into the bound target (the
// iteration's state: the unit square fills the viewport, additive blending), pointsPerSide x
// pointsPerSide a source texel. slot keys the program cache: the list position, or the list's size for
// the final transform.
void splatMap(const xForm& m, vec4 colour, int slot, int pointsPerSide);
