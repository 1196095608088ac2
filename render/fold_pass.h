// The symmetry fold of the conserving iteration (ifs/symmetry_fold.h): in each pass the other maps
// draw into a scratch texture of the level, then the fold's mix of the group's isometries draws it into
// the pass's target.
#pragma once
#include "ifs/symmetry_fold.h"
#include <GL/glew.h>

// The fold of the iteration in progress, set when it begins: inactive outside the conserving storage.
extern symmetryFold iterationFold;
// Whether list position i is left to the fold (its map is not drawn by the passes).
bool foldedMap(size_t i);

// The scratch texture of level k (size 2^k), in the level's format.
GLuint foldScratch(int k, GLenum format);
// Draws the fold of source into the bound target, its viewport set.
void drawFold(GLuint source);
