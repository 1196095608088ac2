// The process-wide settings. The control panel is bound to their storage and writes them in place;
// the frame loop, the renderer, the benchmark and the autotuner read them directly.
#pragma once
#include "ifs/design.h"
#include <string>

extern int presetIndex;
extern int animate;
extern int tuneRequested;
extern int saveImage;
extern int saveSnr;
extern int imageCounter;

// The rendering settings on screen, kept as one record so that a design takes and gives them whole;
// the code reads each by its own name.
extern renderSettings rendering;
inline vec4& tune = rendering.tune;
inline float& bias = rendering.bias;
inline float& exposure = rendering.exposure;
inline float& colorAmount = rendering.colorAmount;
inline vec4& texparams = rendering.texparams;
inline float& initGrey = rendering.initGrey;
inline float& initSize = rendering.initSize;
inline int& firstLevel = rendering.firstLevel;
inline int& lastLevel = rendering.lastLevel;
inline int& iterPerLevel = rendering.iterPerLevel;
inline int& perVertex = rendering.perVertex;
inline int& vertexCount = rendering.vertexCount;
inline int& conserveMass = rendering.conserveMass;
inline int& fieldTone = rendering.fieldTone;
inline int& colourBins = rendering.colourBins;
inline float& colourBlur = rendering.colourBlur;
inline int& splatContractions = rendering.splatContractions;

// The camera (moved by app/camera.cpp): the eye, the target orientation turned by drags, and the one
// shown, which follows the target with exponential smoothing.
extern vec3 cameraPos;
extern orientation cameraOrient;
extern orientation viewOrient;

// Set by code below the panel that wrote bound settings itself; the panel shows them again and clears it.
extern bool panelNeedsRefresh;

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
