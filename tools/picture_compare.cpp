// Compares a picture with a reference picture (binary PPMs of the same size, the reference format or any):
// prints the SNR in dB (the program's own measure, red bytes) and the rank correlation of the pixel
// values over the pixels lit in either, a shape figure that no monotone tone curve changes. A picture
// whose reference is mostly light is a negative: its values are turned over before ranking, so that
// "lit" means darker than the background.
#include "measure/ppm.h"
#include "measure/reference.h"
#include "measure/reference_file.h"
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

// Any binary PPM of 8-bit samples: its red bytes, bottom row first.
static bool loadAnyPpm(const char* path, referenceImage& image) {
    std::vector<uint8_t> rgb;
    if (!readAnyPpm(path, image.width, image.height, rgb)) return false;
    size_t w = size_t(image.width), h = size_t(image.height);
    image.picture.assign(w * h, 0);
    for (size_t i = 0; i < h; i++)
        for (size_t j = 0; j < w; j++) image.picture[(h - 1 - i) * w + j] = rgb[3 * (i * w + j)];
    return true;
}

static bool load(const char* path, referenceImage& image) {
    int headerCount = 0;
    referenceStatus status = readReference(path, image, headerCount);
    if (status == referenceStatus::ok) return true;
    if (status == referenceStatus::badHeader && loadAnyPpm(path, image)) return true;
    std::fprintf(stderr, "picture_compare: '%s': %s\n", path,
                 status == referenceStatus::missing ? "no such file" : referenceProblem(status));
    return false;
}

// Ranks from 1, ties sharing their mean rank.
static std::vector<double> ranks(const std::vector<int>& v) {
    std::vector<size_t> order(v.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return v[a] < v[b]; });
    std::vector<double> r(v.size());
    for (size_t i = 0; i < order.size();) {
        size_t j = i;
        while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]]) j++;
        for (size_t k = i; k <= j; k++) r[order[k]] = (i + j) / 2.0 + 1;
        i = j + 1;
    }
    return r;
}

double rankCorrelation(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool negative) {
    std::vector<int> x, y;
    for (size_t i = 0; i < a.size(); i++) {
        int p = negative ? 255 - a[i] : a[i], q = negative ? 255 - b[i] : b[i];
        if (p || q) {
            x.push_back(p);
            y.push_back(q);
        }
    }
    if (x.size() < 2) return NAN;
    std::vector<double> rx = ranks(x), ry = ranks(y);
    double mx = std::accumulate(rx.begin(), rx.end(), 0.0) / rx.size();
    double my = std::accumulate(ry.begin(), ry.end(), 0.0) / ry.size();
    double sxy = 0, sxx = 0, syy = 0;
    for (size_t i = 0; i < rx.size(); i++) {
        sxy += (rx[i] - mx) * (ry[i] - my);
        sxx += (rx[i] - mx) * (rx[i] - mx);
        syy += (ry[i] - my) * (ry[i] - my);
    }
    return sxy / std::sqrt(sxx * syy);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: picture_compare REFERENCE.ppm PICTURE.ppm\n");
        return 2;
    }
    referenceImage a, b;
    if (!load(argv[1], a) || !load(argv[2], b)) return 1;
    if (a.width != b.width || a.height != b.height) {
        std::fprintf(stderr, "picture_compare: the pictures differ in size (%dx%d and %dx%d)\n", a.width,
                     a.height, b.width, b.height);
        return 1;
    }
    double mean = std::accumulate(a.picture.begin(), a.picture.end(), 0.0) / a.picture.size();
    std::printf("%.2f\t%.3f\n", snrDb(a.picture.data(), b.picture.data(), a.picture.size()),
                rankCorrelation(a.picture, b.picture, mean > 127.5));
    return 0;
}
