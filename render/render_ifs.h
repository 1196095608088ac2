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

// One run of the iteration taken a pass at a time, so that a window can draw and take input between
// passes of a long one. Only one run goes on at a time: any renderIfs or beginIteration call makes an
// unfinished run stale (renderNumber is then no longer renderCount), and it must begin again.
struct iterationRun {
    int level = 0, pass = 0, band = 0; // the next step: band `band` of pass `pass` of level `level`
    int passesDone = 0, passesTotal = 0;
    GLuint source = 0, target = 0;
    GLuint result = 0; // what renderIfs returns, once done
    bool done = true;
    unsigned renderNumber = 0;
};

void beginIteration(iterationRun& run);
// Draws the next pass, or the next band of rows of a pass over a large target (the last step finishes
// the run as renderIfs does); true once the run is done.
// Framebuffer 0 is bound on return.
bool stepIteration(iterationRun& run);
// The texture of the run's last pass, ready to be shown (mipmaps and mass scale); the result once done,
// 0 before the first pass.
GLuint iterationPreview(const iterationRun& run);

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
