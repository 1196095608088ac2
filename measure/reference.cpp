#include "measure/reference.h"
#include "render/final_output.h"
#include "render/render_target.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

static referenceImage reference;
static bool referenceLoaded = false;
static std::vector<uint8_t> readBack;

referenceStatus readReference(const char* path, referenceImage& image, int& headerCount) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return referenceStatus::missing;
    int width = 0, height = 0;
    headerCount = std::fscanf(file, "P6 # CREATOR: GIMP PNM Filter Version 1.1 %d %d 255", &width, &height);
    // The size comes from outside: check it before it sizes an allocation.
    if (headerCount != 2 || width <= 0 || height <= 0 || width > maxReferenceSide ||
        height > maxReferenceSide) {
        std::fclose(file);
        return referenceStatus::badHeader;
    }
    std::fgetc(file); // the single whitespace byte after 255; raster bytes may look like whitespace too
    image.width = width;
    image.height = height;
    image.picture.assign(size_t(width) * height, 0);
    image.shortRaster = false;
    for (int i = 0; i < height; i++)
        for (int j = 0; j < width; j++) {
            int rgb[3];
            for (int& c : rgb) {
                c = std::fgetc(file);
                if (c == EOF) {
                    c = 255;
                    image.shortRaster = true;
                }
            }
            image.picture[size_t(height - 1 - i) * width + j] = uint8_t(rgb[0]);
        }
    std::fclose(file);
    return referenceStatus::ok;
}

bool writeReference(const char* path, int width, int height, const uint8_t* rgb) {
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    size_t bytes = size_t(width) * height * 3;
    bool ok =
        std::fprintf(file, "P6\n# CREATOR: GIMP PNM Filter Version 1.1\n%d %d\n255\n", width, height) > 0 &&
        std::fwrite(rgb, 1, bytes, file) == bytes;
    return std::fclose(file) == 0 && ok;
}

bool referenceAvailable() {
    if (referenceLoaded) return true;
    int n = 0;
    switch (readReference("reference.ppm", reference, n)) {
    case referenceStatus::missing:
        return false;
    case referenceStatus::badHeader:
        std::printf("Error reading reference image PPM header! (n=%d)\n", n);
        std::exit(1);
    case referenceStatus::ok:
        break;
    }
    std::printf("Read reference image at %d x %d pixels\n", reference.width, reference.height);
    if (reference.shortRaster)
        std::printf("Warning: reference.ppm ends before its last pixel; the missing bytes count as 255\n");
    readBack.resize(reference.picture.size());
    referenceLoaded = true;
    return true;
}

void reportMissingReference(const char* whatStops) {
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) std::snprintf(folder, sizeof folder, "this folder");
    std::printf("No reference image 'reference.ppm' in %s, so %s; make one with quorrin-reference.\n", folder,
                whatStops);
}

double snrDb(const uint8_t* ref, const uint8_t* output, size_t count) {
    long double signal = 0, noise = 0;
    for (size_t i = 0; i < count; i++) {
        long double s = ref[i], d = double(output[i]) - ref[i];
        signal += s * s;
        noise += d * d;
    }
    return double(10 * std::log10(signal / noise));
}

double measureSnr(GLuint texture) {
    if (!referenceAvailable()) {
        reportMissingReference("there is no SNR to measure");
        return NAN;
    }
    bindOutputTarget(reference.width, reference.height);
    drawFinalOutput(texture, reference.width, reference.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, reference.width, reference.height, GL_RED, GL_UNSIGNED_BYTE, readBack.data());
    double snr = snrDb(reference.picture.data(), readBack.data(), readBack.size());
    std::printf("SNR=%.3f dB\n", snr);
    return snr;
}
