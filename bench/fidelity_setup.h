// What the fidelity benchmark's programs share: where their output goes and how a preset is entered.
#pragma once
#include "app/camera.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "measure/attractor_centre.h"
#include <cstdio>
#include <unistd.h>

// Shader dumps and the tuner's lines go to the log; the returned descriptor is the real standard
// output, for the row. -1 when the log cannot be opened.
inline int rowOutputBesides(const char* log) {
    std::fflush(stdout);
    int row = dup(1);
    return std::freopen(log, "w", stdout) ? row : -1;
}

// The program starts with preset 3; the preset is then entered as a user steps there (the tone is
// not every preset's own), and with fit "Fit texture to attractor" is pressed.
inline void enterPreset(int preset, bool fit) {
    presetIndex = 3;
    buildPreset();
    presetIndex = preset;
    xFormList = buildPreset();
    viewOrient = cameraOrient;
    vec2 centre;
    if (fit && attractorCentre(xFormList, centre)) texparams.x = centre.x, texparams.y = centre.y;
}
