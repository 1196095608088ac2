/*
 * Keeps one reference picture and the maps of its design in file-level state and measures
 * renderings against them. measureSnr and referenceIsFor go through referenceAvailable, so either
 * can trigger the loading, whereas the size functions only report what is already loaded. The
 * design is optional: without it the SNR still works and only the comparison of maps is unknown.
 */
#include "measure/reference.h"
#include "app/console.h"
#include "ifs/flame_file.h"
#include "render/final_output.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

static referenceImage reference;
static void loadReferenceDesign();
static bool referenceLoaded = false;
// Holds the rendering's red bytes. It gets the picture's length once at loading, and measureSnr
// relies on the two being equally long.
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
    loadReferenceDesign();
    return true;
}

int referenceWidth() { return referenceLoaded ? reference.width : 0; }
int referenceHeight() { return referenceLoaded ? reference.height : 0; }

std::string reportMissingReference(const char* whatStops) {
    char folder[4096];
    if (!getcwd(folder, sizeof folder)) std::snprintf(folder, sizeof folder, "this folder");
    std::string line = std::string("No reference image 'reference.ppm' in ") + folder + ", so " + whatStops +
                       "; make one with quorrin-reference.";
    std::printf("%s\n", line.c_str());
    return line;
}

std::string referenceDesignPath(const std::string& picture) { return picture + ".design"; }

// The maps of the design a reference was drawn for: quorrin-reference writes its text beside the picture.
static bool referenceMapsKnown = false;
static std::vector<xForm> referenceMaps;
static std::string referenceName;

static void loadReferenceDesign() {
    std::string text, error;
    referenceMapsKnown = false;
    if (!loadFlameXml(referenceDesignPath("reference.ppm"), text, error)) return;
    design none;
    // Clears any maps that a default design brings, so that none of them can pass for maps from
    // the file.
    none.maps.clear();
    flameRead read = readFlameText(text, none);
    if (!read.ok) return;
    referenceMaps = read.d.maps;
    referenceName = read.d.name;
    referenceMapsKnown = true;
}

// The comparison is exact and follows the order of the maps, so the same maps in another order
// count as other maps. name is set for both 0 and 1 and stays untouched for -1.
int referenceIsFor(const std::vector<xForm>& maps, std::string& name) {
    if (!referenceAvailable() || !referenceMapsKnown) return -1;
    name = referenceName;
    if (maps.size() != referenceMaps.size()) return 0;
    for (size_t i = 0; i < maps.size(); i++) {
        const xForm &a = maps[i], &b = referenceMaps[i];
        if (a.weight != b.weight || a.X.x != b.X.x || a.X.y != b.X.y || a.Y.x != b.Y.x || a.Y.y != b.Y.y ||
            a.O.x != b.O.x || a.O.y != b.O.y || a.wvar != b.wvar || a.variationIndex != b.variationIndex)
            return 0;
    }
    return 1;
}

double measureSnr(GLuint texture) {
    if (!referenceAvailable()) {
        reportMissingReference("there is no SNR to measure");
        return NAN;
    }
    std::vector<unsigned char> rgb = drawToOutputTarget(texture, reference.width, reference.height);
    // The reference keeps one byte per pixel, taken from red, so every third byte is used here:
    // pixel 2 comes from rgb[6].
    for (size_t i = 0; i < readBack.size(); i++) readBack[i] = rgb[3 * i];
    // A reference byte of 100 rendered as 90 gives signal 10000 against noise 100, which is 20 dB.
    // A rendering equal to a reference that is not all black has no noise and gives infinity.
    double snr = snrDb(reference.picture.data(), readBack.data(), readBack.size());
    std::printf("SNR=%.3f dB\n", snr);
    return snr;
}
