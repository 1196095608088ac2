/*
 * Holds the start values of the shared settings and reads the command line. The argument functions
 * depend on their order: the quiet options have to be out of argv before the positional parsing,
 * since one standing first would hide a -vertex or -bench behind it.
 */
#include "app/settings.h"
#include <cstring>

int presetIndex = 3;
int animate = 0;
int tuneRequested = 0;
int saveImage = 0;
int saveSnr = 1;
int imageCounter = 1;
renderSettings rendering;
bool panelNeedsRefresh = false;

const char* const usageText =
    "Usage: quorrin [-q] [--no-refine] [-vertex] [-bench] [FILE.flame | FILE.png] [GLUT options such as\n"
    "       -geometry WxH]\n"
    "Draws the attractor of an iterated function system on the GPU in a 1000 x 800 window.\n"
    "\n"
    "  -vertex   draw every map with the forward (per-vertex) method; only as the first argument\n"
    "  -bench    render a fixed series of configurations and write their times and SNR to 'bench'\n"
    "            in this folder, then exit; after -vertex or first\n"
    "  FILE      open a design: a flame file, or a PNG picture that Quorrin saved with its design\n"
    "  -q, --quiet  print the generated shaders only when one fails to build\n"
    "  --no-refine  start with \"Refine when still\" off: the window shows the texture iteration only\n"
    "  --help    this text\n"
    "\n"
    "The SNR is measured against 'reference.ppm' in this folder (make one with quorrin-reference).\n"
    "Over the picture: w s a d q z fly, drag to turn, the wheel moves the eye along the view,\n"
    "r resets the view, h hides the panel, Ctrl+Z undoes, Ctrl+Y or Ctrl+Shift+Z redoes, ESC stops a\n"
    "tuning run or else quits.\n"
    "When the view holds still for a fifth of a second, a chaos game of the design sharpens the picture\n"
    "(\"Refine when still\" in the panel's View group); any edit or move shows the texture again.\n";

bool quietConsole = false;

// Closes the gaps in place: kept never runs ahead of i, so no argument is overwritten before it is
// read. With quorrin -q -bench a.flame, argc goes from 4 to 3. argv needs room for the null at
// argc, as main's has.
void takeQuietOption(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--quiet") == 0 || std::strcmp(argv[i], "-q") == 0)
            quietConsole = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}

bool asksForHelp(int argc, const char* const* argv) {
    for (int i = 1; i < argc; i++)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) return true;
    return false;
}

// Each option found moves the next place along by one: -vertex -bench a.flame puts the bench test
// at 2 and the design at 3. With -bench -vertex, the second argument neither sets vertex nor
// counts as a design, as it starts with a dash.
commandLine parseCommandLine(int argc, const char* const* argv) {
    commandLine c;
    int benchPosition = 1;
    if (argc > 1 && std::strcmp(argv[1], "-vertex") == 0) {
        c.vertex = true;
        benchPosition = 2;
    }
    c.bench = argc > benchPosition && std::strcmp(argv[benchPosition], "-bench") == 0;
    int designPosition = benchPosition + (c.bench ? 1 : 0);
    if (argc > designPosition && argv[designPosition][0] != '-') c.design = argv[designPosition];
    return c;
}
