#include "measure/reference.h"
#include "app/console.h"
#include "render/final_output.h"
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

double measureSnr(GLuint texture) {
    if (!referenceAvailable()) {
        reportMissingReference("there is no SNR to measure");
        return NAN;
    }
    std::vector<unsigned char> rgb = drawToOutputTarget(texture, reference.width, reference.height);
    for (size_t i = 0; i < readBack.size(); i++) readBack[i] = rgb[3 * i];
    double snr = snrDb(reference.picture.data(), readBack.data(), readBack.size());
    std::printf("SNR=%.3f dB\n", snr);
    return snr;
}
