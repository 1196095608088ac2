// Compares two colour pictures of the same size (binary PPMs): the mean CIE76 colour difference over the
// lit pixels (those that differ from the background, the commonest colour of the reference's border, in
// either picture) and its two parts over the same pixels, the lightness |dL*| and the chroma (the
// difference in a* and b*: a picture whose densities are right but whose colours are not has little of
// the first), the RGB SNR over every pixel, and the mean saturation of the lit pixels of each.
#include "measure/cie_lab.h"
#include "measure/ppm.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

std::array<double, 3> lab(const unsigned char* c) { return cieLab(c[0] / 255.0, c[1] / 255.0, c[2] / 255.0); }

double saturation(const unsigned char* c) {
    int mx = std::max({c[0], c[1], c[2]}), mn = std::min({c[0], c[1], c[2]});
    return mx ? double(mx - mn) / mx : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: colour_compare REFERENCE.ppm PICTURE.ppm\n");
        return 2;
    }
    int w[2], h[2];
    std::vector<unsigned char> rgb[2];
    for (int i = 0; i < 2; i++)
        if (!readAnyPpm(argv[i + 1], w[i], h[i], rgb[i])) {
            std::fprintf(stderr, "colour_compare: '%s' is not a binary PPM of 8-bit samples\n", argv[i + 1]);
            return 1;
        }
    if (w[0] != w[1] || h[0] != h[1]) {
        std::fprintf(stderr, "colour_compare: %dx%d against %dx%d\n", w[0], h[0], w[1], h[1]);
        return 1;
    }
    const size_t n = size_t(w[0]) * h[0];
    std::map<std::array<unsigned char, 3>, int> border;
    for (int y = 0; y < h[0]; y++)
        for (int x = 0; x < w[0]; x++)
            if (x == 0 || y == 0 || x == w[0] - 1 || y == h[0] - 1) {
                const unsigned char* c = &rgb[0][3 * (size_t(y) * w[0] + x)];
                border[{c[0], c[1], c[2]}]++;
            }
    std::array<unsigned char, 3> background =
        std::max_element(border.begin(), border.end(), [](auto& a, auto& b) {
            return a.second < b.second;
        })->first;
    auto lit = [&](const unsigned char* c) {
        for (int k = 0; k < 3; k++)
            if (std::abs(int(c[k]) - int(background[size_t(k)])) > 8) return true;
        return false;
    };
    double difference = 0, lightness = 0, chroma = 0, signal = 0, noise = 0, saturations[2] = {0, 0};
    size_t litPixels = 0;
    for (size_t i = 0; i < n; i++) {
        const unsigned char *a = &rgb[0][3 * i], *b = &rgb[1][3 * i];
        for (int k = 0; k < 3; k++) {
            signal += double(a[k]) * a[k];
            noise += double(a[k] - b[k]) * (a[k] - b[k]);
        }
        if (!lit(a) && !lit(b)) continue;
        std::array<double, 3> la = lab(a), lb = lab(b);
        const double dl = la[0] - lb[0], da = la[1] - lb[1], db = la[2] - lb[2];
        difference += std::sqrt(dl * dl + da * da + db * db);
        lightness += std::fabs(dl);
        chroma += std::sqrt(da * da + db * db);
        saturations[0] += saturation(a);
        saturations[1] += saturation(b);
        litPixels++;
    }
    double m = std::max<size_t>(litPixels, 1);
    std::printf("mean dE %.2f over %zu lit pixels (lightness %.2f, chroma %.2f); RGB SNR %.2f dB; mean "
                "saturation %.3f (reference) %.3f\n",
                difference / m, litPixels, lightness / m, chroma / m,
                noise > 0 ? 10 * std::log10(signal / noise) : 99.0, saturations[0] / m, saturations[1] / m);
    return 0;
}
