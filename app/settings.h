// The process-wide settings. The control panel is bound to their storage and writes them in place;
// the frame loop, the renderer, the benchmark and the autotuner read them directly.
#pragma once
#include "ifs/vectors.h"
#include <string>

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
// The panel's limits for iterPerLevel: at most the benchmark's longest series, and at most what keeps a
// frame within the texel work of that many iterations at the start-up levels 5 to 11 (about 4 s on 15
// cores). Higher last levels therefore allow fewer: 9 at level 12, 2 or 3 at level 13. Beyond these one
// frame froze the window for minutes.
constexpr int maxIterPerLevel = 40;
int iterPerLevelLimit(int first, int last);
extern int perVertex;
extern int vertexCount;
// The iteration that conserves mass (render/conserving_iteration.h) instead of the classic one.
extern int conserveMass;
extern int imageCounter;

// What the command line asks for; see parseCommandLine.
struct commandLine {
    bool vertex = false;
    bool bench = false;
    std::string design; // a flame file or a PNG with a design, the argument after those two rules
};

// "--quiet" / "-q": the generated shaders are printed only when a build fails.
extern bool quietConsole;
// Takes "--quiet" and "-q" out of the arguments (they may stand anywhere) and sets quietConsole.
void takeQuietOption(int& argc, char** argv);

// What "quorrin --help" prints.
extern const char* const usageText;
// Whether any argument is "--help" or "-h"; looked at before GLUT or a display are touched.
bool asksForHelp(int argc, const char* const* argv);

// "-vertex" counts only as the first argument, "-bench" only right after that test, and a design file
// only after both. argv[0] is the program; GLUT's own options must already be taken out.
commandLine parseCommandLine(int argc, const char* const* argv);
