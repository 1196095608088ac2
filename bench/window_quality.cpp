// The still window's picture against the ground truth over time: what the window shows (the texture
// iteration's picture, then the refinement's once it takes over) after 0.1, 0.3, 1 and 3 s of a still
// view of the preset, and the first times it reaches 20 and 25 dB (within 20 s). Run in a folder with
// the preset's reference.ppm at the window's size. Prints one tab-separated line:
// preset, texture dB, dB at 0.1 0.3 1 3 s, seconds to 20 dB, seconds to 25 dB (- when not reached).
// Usage: window_quality PRESET
#include "app/frame_loop.h"
#include "app/refinement.h"
#include "app/settings.h"
#include "app/window.h"
#include "ifs/presets.h"
#include "measure/reference.h"
#include "measure/reference_file.h"
#include "render/render_ifs.h"
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    const int width = 1000, height = 800;
    openMainWindow(&argc, argv, width, height);
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_quality PRESET (in a folder with its reference.ppm)\n");
        return 2;
    }
    referenceImage truth;
    int numbers = 0;
    if (readReference("reference.ppm", truth, numbers) != referenceStatus::ok || truth.width != width ||
        truth.height != height) {
        std::fprintf(stderr, "window_quality: no 1000x800 reference.ppm here\n");
        return 1;
    }
    viewOrient = cameraOrient; // the view as the window settles it
    saveSnr = 0;
    refineWhenStill = 1;
    presetIndex = std::atoi(argv[1]);
    std::fflush(stdout);
    int saved = dup(1); // the frames' lines and shader dumps are not the figures
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    displayFrame();
    const double texture = measureSnr(renderIfs());
    displayFrame(); // the iteration again (the measure drew), then still from here

    std::vector<uint8_t> red(size_t(width) * height), rgb(red.size() * 3);
    auto shownSnr = [&]() {
        GLuint refined = refinedPicture(true, width, height);
        if (!refined) return texture;
        glBindTexture(GL_TEXTURE_2D, refined);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        for (int y = 0; y < height; y++) // its rows top first; the reference's bottom first
            for (int x = 0; x < width; x++)
                red[size_t(height - 1 - y) * width + x] = rgb[3 * (size_t(y) * width + x)];
        return snrDb(truth.picture.data(), red.data(), red.size());
    };
    const double marks[4] = {0.1, 0.3, 1, 3};
    double at[4] = {0, 0, 0, 0}, to20 = -1, to25 = -1;
    int next = 0;
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        displayFrame();
        double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        double snr = shownSnr();
        while (next < 4 && t >= marks[next]) at[next++] = snr;
        if (to20 < 0 && snr >= 20) to20 = t;
        if (to25 < 0 && snr >= 25) to25 = t;
        if ((next == 4 && to25 >= 0) || t > 20) break;
        usleep(20000);
    }
    refineWhenStill = 0;
    displayFrame(); // the refinement's thread ends before the program
    std::fflush(stdout);
    dup2(saved, 1);
    auto seconds = [](double s) { return s < 0 ? std::string("-") : std::to_string(s).substr(0, 5); };
    std::printf("%d\t%.2f\t%.2f\t%.2f\t%.2f\t%.2f\t%s\t%s\n", presetIndex, texture, at[0], at[1], at[2],
                at[3], seconds(to20).c_str(), seconds(to25).c_str());
    return 0;
}
