// The multilevel iteration: a seed square at the first level, then iterations of the IFS operator on
// 2^k x 2^k textures, each level starting from the finished texture of the level below.
#pragma once
#include "ifs/design.h"
#include <GL/glew.h>
#include <vector>

constexpr int levelCount = topLevel + 1;

extern GLuint levelTextures[levelCount][2];

// The texture the last iteration wrote (2^lastLevel square); 0 when firstLevel > lastLevel, and the
// never-drawn levelTextures[firstLevel][1] when iterPerLevel <= 0. Framebuffer 0 is bound on return.
GLuint renderIfs();

// The number of renderIfs calls so far: a texture it returned still holds that result only while this
// has not changed.
extern unsigned renderCount;

// The seed square's edge in texture units: initSize in the plane, through the plane-to-texture squeeze.
float seedEdge(float size, float scale);

// Destination texels the inverse passes left out so far (outside the box the maps can light).
extern unsigned long long inverseTexelsSkipped;

// A finished level texture as the classic encoding's RGB bytes, bottom row first: what "Save Image"
// writes as texNNN.ppm.
std::vector<unsigned char> levelTextureRgb(GLuint texture, int level);
