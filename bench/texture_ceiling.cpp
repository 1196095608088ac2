// The best the final output can show of a preset's attractor from its texture frame and last level,
// whatever the iteration: the chaos game's counts per texel of that level (the exact density, but for
// sampling noise) in a float texture as the mass-conserving iteration stores density, drawn by the
// final output, at the preset's tone and after the tuner's search over the four tone settings. Run in a
// folder whose reference.ppm is that preset's chaos-game picture; the preset is entered from the
// start-up preset as a user steps there. Prints "SNR at the preset's tone <TAB> after tuning the tone"
// and writes the picture at the preset's tone as exact.ppm. "-fit": the frame "Fit texture to attractor"
// gives.
#include "app/window.h"
#include "bench/fidelity_setup.h"
#include "measure/autotune.h"
#include "measure/chaos_game.h"
#include "measure/reference.h"
#include "render/conserving_iteration.h"
#include "render/final_output.h"
#include "render/render_target.h"
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    const int width = 1000, height = 800;
    openMainWindow(&argc, argv, width, height);
    if (argc < 2) {
        std::fprintf(stderr, "usage: texture_ceiling PRESET [-fit] [samples per texel, default 1024] (in a "
                             "folder with reference.ppm)\n");
        return 2;
    }
    const int preset = std::atoi(argv[1]);
    const bool fit = argc > 2 && std::string(argv[2]) == "-fit";
    const double perTexel = argc > 2 + fit ? std::atof(argv[2 + fit]) : 1024;

    int row = rowOutputBesides("texture_ceiling.log");
    if (row < 0) return 1;
    enterPreset(preset, fit);
    if (!referenceAvailable()) return 1;

    const int side = 1 << lastLevel;
    chaosOptions options;
    options.inTexture = true;
    options.width = side;
    options.samplesPerPixel = perTexel;
    options.threads = int(std::max(1u, std::thread::hardware_concurrency()));
    chaosResult chaos = runChaosGame(xFormList, options);
    if (chaos.samples == 0) return 1;

    // Density per texture area with the conserving iteration's total mass.
    std::vector<float> rgba(chaos.counts.size() * 4);
    const double perCount = seedMass * double(side) * side / double(chaos.samples);
    for (size_t i = 0; i < chaos.counts.size(); i++)
        for (int c = 0; c < 4; c++) rgba[4 * i + c] = float(chaos.counts[i] * perCount);
    conserveMass = 1;
    shownMassScale = {1, 1, 1, 1};
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F_ARB, side, side, 0, GL_RGBA, GL_FLOAT, rgba.data());
    glGenerateMipmapEXT(GL_TEXTURE_2D);

    double start = measureSnr(texture);
    drawFinalOutput(texture, width, height);
    std::string error;
    if (!writeReference("exact.ppm", width, height, readRgb(0, 0, width, height, true).data(), error))
        return 1;
    double tuned = tuneThrough([&](const double* x) {
        tune = {float(x[0]), float(x[1]), float(x[2]), float(x[3])}; // the other settings stay put
        return measureSnr(texture);
    });

    std::fflush(stdout);
    dprintf(row, "%.2f\t%.2f\n", start, tuned);
    return 0;
}
