// The view level against the plain texture picture, for the preset given: run in a folder whose
// reference.ppm is that preset's ground truth. Enters the preset as a user steps there, and prints one
// tab-separated line: preset, the texture picture's SNR at the start-up tone and at the best tone,
// its frame ms, then for 1 x and 2 x texels a pixel and 2, 4 and 6 passes the same two SNRs ("guard"
// where the guard showed the resampled plane instead) and the frame's ms (pyramid and view passes)
// over the texture's. Medians of 5 frames,
// each timed with glFinish.
// Usage: view_level_probe [-vertex] PRESET (-vertex: every map by its forward mesh)
#include "app/window.h"
#include "bench/fidelity_setup.h"
#include "measure/reference_file.h"
#include "render/final_output.h"
#include "render/render_ifs.h"
#include "render/render_target.h"
#include "render/view_level.h"
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

const int width = 1000, height = 800;

double medianMs(const std::function<void()>& frame) {
    std::vector<double> ms;
    for (int i = 0; i < 5; i++) {
        glFinish();
        auto t0 = std::chrono::steady_clock::now();
        frame();
        glFinish();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[2];
}

referenceImage truth;

// The picture in the output target against the truth (both bottom row first).
double pictureSnr() {
    std::vector<unsigned char> rgb = readRgb(0, 0, width, height);
    std::vector<unsigned char> red(rgb.size() / 3);
    for (size_t i = 0; i < red.size(); i++) red[i] = rgb[3 * i];
    return snrDb(truth.picture.data(), red.data(), red.size());
}

// The best SNR any tone of the final output's curve gives the picture draw() makes, by a coordinate
// search from the tone as it is: the shape's quality apart from the start-up tone. The tone is put back.
double tunedSnr(const std::function<void()>& draw) {
    const vec4 start = tune;
    auto at = [&] {
        bindOutputTarget(width, height);
        draw();
        return pictureSnr();
    };
    double best = at();
    for (double step : {0.5, 0.25, 0.1, 0.05})
        for (int round = 0; round < 3; round++)
            for (float* v : {&tune.x, &tune.y, &tune.z})
                for (double sign : {1.0, -1.0}) {
                    const float was = *v;
                    *v = v == &tune.y ? float(was + sign * step * 0.2) : float(was * (1 + sign * step));
                    double snr = at();
                    if (snr > best)
                        best = snr;
                    else
                        *v = was;
                }
    tune = start;
    return best;
}

} // namespace

int main(int argc, char** argv) {
    openMainWindow(&argc, argv, width, height);
    const bool vertex = argc > 1 && std::string(argv[1]) == "-vertex";
    if (argc < 2 + vertex) {
        std::fprintf(stderr, "usage: view_level_probe [-vertex] PRESET (in a folder with reference.ppm)\n");
        return 2;
    }
    int row = rowOutputBesides("view_level.log");
    if (row < 0) return 1;
    int numbers = 0;
    if (readReference("reference.ppm", truth, numbers) != referenceStatus::ok || truth.width != width ||
        truth.height != height) {
        std::fprintf(stderr, "view_level_probe: no 1000x800 reference.ppm here\n");
        return 1;
    }
    enterPreset(std::atoi(argv[1 + vertex]), false);
    perVertex = vertex;
    std::string line = std::to_string(presetIndex) + (vertex ? " -vertex" : "");
    char cell[64];

    GLuint whole = renderIfs();
    bindOutputTarget(width, height);
    drawFinalOutput(whole, width, height);
    const double plainSnr = pictureSnr();
    const double plainMs = medianMs([] { drawFinalOutput(renderIfs(), width, height); });
    const double plainTuned = tunedSnr([whole] { drawFinalOutput(whole, width, height); });
    std::snprintf(cell, sizeof cell, "\t%.2f\t%.2f\t%.0f", plainSnr, plainTuned, plainMs);
    line += cell;
    for (int f : {1, 2})
        for (int k : {2, 4, 6}) {
            viewLevel = f;
            viewLevelPasses = k;
            viewLevelResult v;
            const double ms = medianMs([&] {
                GLuint t = renderIfs();
                v = renderViewLevel(t, width, height);
                bindOutputTarget(width, height);
                drawViewLevel(t, v.texture, width, height);
            });
            bindOutputTarget(width, height);
            drawViewLevel(renderIfs(), v.texture, width, height);
            if (getenv("VLDUMP")) {
                std::string e;
                writeReference(("view" + std::to_string(f) + std::to_string(k) + ".ppm").c_str(), width,
                               height, readRgb(0, 0, width, height, true).data(), e);
            }
            const double snr = pictureSnr();
            GLuint shownWhole = renderIfs();
            v = renderViewLevel(shownWhole, width, height);
            const double tuned = tunedSnr([&] { drawViewLevel(shownWhole, v.texture, width, height); });
            std::snprintf(cell, sizeof cell, "\t%.2f%s\t%.2f\t%.2f", snr, v.guarded ? " guard" : "", tuned,
                          ms / plainMs);
            line += cell;
        }
    std::fflush(stdout);
    dup2(row, 1);
    std::printf("%s\n", line.c_str());
    return 0;
}
