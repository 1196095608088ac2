#include "measure/ppm.h"
#include "app/console.h"
#include "measure/atomic_file.h"
#include "render/render_target.h"
#include <GL/glew.h>
#include <cstdio>
#include <vector>

bool writePpmRaster(const unsigned char* rgb, int width, int height, const char* filename, std::string& error,
                    bool* taken) {
    return writeAtomically(
        filename,
        [&](std::FILE* file) {
            bool ok = std::fprintf(file, "P6\n%d %d\n255\n", width, height) > 0;
            size_t row = size_t(width) * 3;
            for (int i = height - 1; ok && i >= 0; i--) ok = std::fwrite(rgb + row * i, 1, row, file) == row;
            return ok;
        },
        error, taken);
}

bool writePpm(int x, int y, int width, int height, const char* filename) {
    return savePpm(readRgb(x, y, width, height), width, height, filename);
}

bool savePpm(const std::vector<unsigned char>& rgb, int width, int height, const char* filename) {
    std::string error;
    if (!writePpmRaster(rgb.data(), width, height, filename, error)) {
        errorLine("Could not write PPM image '%s': %s; the image is not saved.\n", filename, error.c_str());
        return false;
    }
    std::printf("Saved PPM image to '%s'...\n", filename);
    return true;
}
