/*
 * Writes RGB rasters as binary PPM files and reads such files back. A framebuffer rectangle passes
 * from writePpm to savePpm, which reports the outcome on the console, and on to writePpmRaster,
 * which does the file work. The writers take the bottom row first, while readAnyPpm returns the
 * top row first, so its result has to be flipped before it is written again.
 */
#include "measure/ppm.h"
#include "app/console.h"
#include "measure/atomic_file.h"
#include "render/render_target.h"
#include <GL/glew.h>
#include <cctype>
#include <cstdio>
#include <vector>

bool writePpmRaster(const unsigned char* rgb, int width, int height, const char* filename, std::string& error,
                    bool* taken) {
    return writeAtomically(
        filename,
        [&](std::FILE* file) {
            bool ok = std::fprintf(file, "P6\n%d %d\n255\n", width, height) > 0;
            size_t row = size_t(width) * 3;
            // PPM starts at the top, so with height 3 the rows leave from offsets 2 * row, row and
            // 0. The first short write ends the loop through ok.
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

bool readAnyPpm(const char* path, int& width, int& height, std::vector<unsigned char>& rgb) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    auto field = [&](long& v) {
        int c;
        while ((c = std::fgetc(f)) != EOF && (std::isspace(c) || c == '#'))
            if (c == '#')
                while ((c = std::fgetc(f)) != EOF && c != '\n') {
                }
        if (c == EOF || !std::isdigit(c)) return false;
        for (v = 0; c != EOF && std::isdigit(c) && v < 1000000; c = std::fgetc(f)) v = 10 * v + (c - '0');
        // Exactly one separator byte is consumed after the digits, so after the third field the
        // file stands at the first raster byte, even if that byte looks like a blank.
        return c != EOF && std::isspace(c);
    };
    long w = 0, h = 0, most = 0;
    bool ok = std::fgetc(f) == 'P' && std::fgetc(f) == '6' && field(w) && field(h) && field(most) &&
              most == 255 && w > 0 && h > 0 && w <= 65536 && h <= 65536;
    if (ok) {
        rgb.resize(size_t(w) * h * 3);
        ok = std::fread(rgb.data(), 1, rgb.size(), f) == rgb.size();
        width = int(w);
        height = int(h);
    }
    std::fclose(f);
    return ok;
}
