#include "measure/ppm.h"
#include <GL/glew.h>
#include <cstdio>
#include <vector>

bool writePpmRaster(const unsigned char* rgb, int width, int height, const char* filename) {
    std::FILE* file = std::fopen(filename, "wb");
    if (!file) return false;
    bool ok = std::fprintf(file, "P6\n%d %d\n255\n", width, height) > 0;
    size_t row = size_t(width) * 3;
    for (int i = height - 1; ok && i >= 0; i--) ok = std::fwrite(rgb + row * i, 1, row, file) == row;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

void writePpm(int x, int y, int width, int height, const char* filename) {
    std::vector<unsigned char> rgb(size_t(width) * height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    if (writePpmRaster(rgb.data(), width, height, filename))
        std::printf("Saved PPM image to '%s'...\n", filename);
    else
        std::printf("Could not write PPM image '%s'; the image is not saved.\n", filename);
}
