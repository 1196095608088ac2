// quorrin-merge: adds the raw buckets of runs made apart (other seeds, other machines) and tones them as
// one run: the counts are sums over independent orbits, so the sum is the run that drew all their seeds.
#include "measure/bucket_picture.h"
#include "measure/raw_buckets.h"
#include <cstdio>
#include <string>
#include <vector>

namespace {

const char* const usage =
    "Usage: quorrin-merge OUT.png|OUT.ppm IN.raw...\n"
    "Adds raw bucket files that quorrin-reference --raw wrote for one design, view and\n"
    "size, and writes their picture as one run of all their seeds would draw it: a\n"
    "PNG that carries the design when OUT ends in .png, else a reference PPM.\n"
    "Files of another design, view, size or tone, a seed in two files, and truncated\n"
    "or corrupt files are refused, with the reason, and nothing is written.\n";

} // namespace

// Inputs are read one at a time and folded into sum, so memory holds the running sum and the file
// being added, not the whole list. Exit status 2 means a wrong command line, 1 a file refused or a
// picture not made, 0 success or help.
int main(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc < 3) {
        std::fprintf(stderr, "quorrin-merge: needs the output and at least one raw file (see --help)\n");
        return 2;
    }
    std::string output = argv[1];
    rawBuckets sum;
    std::string error;
    for (int i = 2; i < argc; i++) {
        rawBuckets raw;
        if (!readRawBuckets(argv[i], raw, error)) {
            std::fprintf(stderr, "quorrin-merge: '%s' is refused: %s\n", argv[i], error.c_str());
            return 1;
        }
        // The first file becomes the sum by move and sets what later files are checked against.
        // With one input the loop ends here and that file is toned alone.
        if (i == 2) {
            sum = std::move(raw);
            continue;
        }
        // Checked before adding, so a file that does not match leaves the counts untouched.
        std::string refusal = addRefusal(sum, raw);
        if (!refusal.empty()) {
            std::fprintf(stderr, "quorrin-merge: '%s' does not add to '%s': %s\n", argv[i], argv[2],
                         refusal.c_str());
            return 1;
        }
        addBuckets(sum, raw);
    }
    std::vector<uint8_t> rgb;
    // Toned once, after the last file is in. OUT has not been opened up to here, so a refusal
    // above leaves an existing picture as it was.
    if (!toneBuckets(sum, rgb, error)) {
        std::fprintf(stderr, "quorrin-merge: '%s' cannot be toned: %s\n", argv[2], error.c_str());
        return 1;
    }
    if (!writePicture(output, rgb, sum.width, sum.height, sum.design, error)) {
        std::fprintf(stderr, "quorrin-merge: cannot write '%s': %s\n", output.c_str(), error.c_str());
        return 1;
    }
    // argv holds the program and OUT before the inputs: argc 5 means 3 raw files.
    std::printf("Wrote %s: %d raw files, %zu seeds, %llu samples, %.6g samples a pixel, %dx%d\n",
                output.c_str(), argc - 2, sum.seeds.size(), (unsigned long long)sum.samples,
                sum.samplesPerPixel, sum.width, sum.height);
    return 0;
}
