// Prints render timings of the start-up preset: the median frame at the window's size, and the median
// cost of one 2048 x 2048 iteration. Figures, not pass/fail: the machines are shared.
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "render/final_output.h"
#include "render/render_ifs.h"
#include "app/window.h"
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F> double timedMs(F work) {
    glFinish();
    auto t0 = std::chrono::steady_clock::now();
    work();
    glFinish();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The shader dumps would bury the figures; they go to /dev/null while programs are built.
template <class F> void quietly(F work) {
    std::fflush(stdout);
    int saved = dup(1);
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    work();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
}

} // namespace

int main(int argc, char** argv) {
    const int width = 1000, height = 800, frames = 25, runs = 9;
    openMainWindow(&argc, argv, width, height);

    presetIndex = 3;
    xFormList = buildPreset();
    auto frame = [&] {
        GLuint t = renderIfs();
        drawFinalOutput(t, width, height);
        glutSwapBuffers();
    };
    quietly(frame);

    std::vector<double> frameMs;
    for (int i = 0; i < frames; i++) frameMs.push_back(timedMs(frame));

    // One iteration at level 11: (seed and five iterations) minus (seed alone), over five.
    firstLevel = lastLevel = 11;
    auto levelRun = [&](int iterations) {
        iterPerLevel = iterations;
        std::vector<double> ms;
        for (int i = 0; i < runs; i++) ms.push_back(timedMs([] { renderIfs(); }));
        return median(ms);
    };
    quietly([&] { levelRun(2); });
    double iterationMs = (levelRun(6) - levelRun(1)) / 5;

    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("renderer   %s\n", (const char*)glGetString(GL_RENDERER));
    std::printf("threads    %s\n", threads ? threads
                                           : (std::to_string(std::thread::hardware_concurrency()) +
                                              " (llvmpipe default: one per core)")
                                                 .c_str());
    std::printf("frame      preset 3, levels 4-11 x3, %dx%d: median %.1f ms over %d frames\n", width, height,
                median(frameMs), frames);
    std::printf("iteration  2048x2048, preset 3: median %.1f ms, %.0f Mfragments/s\n", iterationMs,
                2048.0 * 2048.0 / (iterationMs * 1e3));
    return 0;
}
