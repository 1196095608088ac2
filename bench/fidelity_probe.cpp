// One row of the fidelity table, for the preset given ("-vertex" for forward meshes only, "-conserve"
// for the iteration that conserves mass, "-fit" to press "Fit texture to attractor" once the preset is
// entered): run in a folder whose reference.ppm is that preset's
// chaos-game picture. Starts as the program does (preset 3, then the preset as a user steps there),
// measures the SNR, writes the start-up picture as start.ppm, times frames at the window's size, tunes,
// and prints "SNR at start <TAB> SNR after tuning <TAB> ms per frame".
#include "measure/autotune.h"
#include "measure/reference.h"
#include "render/final_output.h"
#include "render/render_ifs.h"
#include "render/render_target.h"
#include "app/window.h"
#include "bench/fidelity_setup.h"
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const int width = 1000, height = 800;
    openMainWindow(&argc, argv, width, height);
    if (argc < 2) {
        std::fprintf(stderr, "usage: fidelity_probe PRESET [-vertex] [-conserve] [-fit] (in a folder with "
                             "reference.ppm)\n");
        return 2;
    }
    int preset = std::atoi(argv[1]);
    bool fit = false;
    for (int i = 2; i < argc; i++) {
        if (std::string(argv[i]) == "-vertex") perVertex = 1;
        if (std::string(argv[i]) == "-conserve") conserveMass = 1;
        if (std::string(argv[i]) == "-fit") fit = true;
    }

    int row = rowOutputBesides("fidelity.log");
    if (row < 0) return 1;
    enterPreset(preset, fit);
    if (!referenceAvailable()) return 1;

    double start = measureSnr(renderIfs());
    drawFinalOutput(renderIfs(), width, height);
    std::string error;
    if (!writeReference("start.ppm", width, height, readRgb(0, 0, width, height, true).data(), error))
        return 1;
    std::vector<double> ms;
    for (int i = 0; i < 11; i++) {
        glFinish();
        auto t0 = std::chrono::steady_clock::now();
        drawFinalOutput(renderIfs(), width, height);
        glutSwapBuffers();
        glFinish();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    double tuned = autotune();

    std::fflush(stdout);
    dprintf(row, "%.2f\t%.2f\t%.0f\n", start, tuned, ms[ms.size() / 2]);
    return 0;
}
