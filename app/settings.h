// The process-wide settings. The control panel is bound to their storage and writes them in place;
// the frame loop, the renderer, the benchmark and the autotuner read them directly.
#pragma once
#include "ifs/vectors.h"

extern int presetIndex;
extern int animate;
extern int tuneRequested;
extern int saveImage;
extern int saveSnr;
extern vec4 tune; // tone curve: factor, offset, exponent, "initoff"
extern float bias;
extern float exposure; // its sign also chooses the direct or the negative picture
extern float colorAmount;
extern vec4 texparams; // plane centre x, y, scale z, and w = 1/z whenever it is used
extern float initGrey;
extern float initSize;
extern int firstLevel;
extern int lastLevel;
extern int iterPerLevel;
// The panel's limit for iterPerLevel: the benchmark's longest series, and about 8 s a frame at the
// start-up levels on a 2-core machine; beyond it one frame would freeze the window for minutes.
constexpr int maxIterPerLevel = 40;
extern int perVertex;
extern int vertexCount;
extern int imageCounter;

// What the command line asks for; see parseCommandLine.
struct commandLine {
    bool vertex = false;
    bool bench = false;
};

// What "quorrin --help" prints.
extern const char* const usageText;
// Whether any argument is "--help" or "-h"; looked at before GLUT or a display are touched.
bool asksForHelp(int argc, const char* const* argv);

// "-vertex" counts only as the first argument, "-bench" only right after that test. argv[0] is the
// program; GLUT's own options must already be taken out.
commandLine parseCommandLine(int argc, const char* const* argv);
