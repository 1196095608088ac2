#include "measure/reference.h"
#include "app/console.h"
#include "render/final_output.h"
#include "render/render_target.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

static referenceImage reference;
static bool referenceLoaded = false;
static std::vector<uint8_t> readBack;

bool referenceAvailable() {
    if (referenceLoaded) return true;
    int n = 0;
    referenceStatus status = readReference("reference.ppm", reference, n);
    switch (status) {
    case referenceStatus::missing:
        return false;
    case referenceStatus::badHeader:
        errorLine("Error reading reference image PPM header! (n=%d)\n", n);
        std::exit(1);
    case referenceStatus::ok:
        break;
    default:
        errorLine("The reference image 'reference.ppm' %s.\n", referenceProblem(status));
        std::exit(1);
    }
    std::printf("Read reference image at %d x %d pixels\n", reference.width, reference.height);
    if (reference.shortRaster)
        std::printf("Warning: reference.ppm ends before its last pixel; the missing bytes count as 255\n");
    readBack.resize(reference.picture.size());
    referenceLoaded = true;
    return true;
}

int referenceWidth() { return referenceLoaded ? reference.width : 0; }
int referenceHeight() { return referenceLoaded ? reference.height : 0; }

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
