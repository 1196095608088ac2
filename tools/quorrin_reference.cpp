// quorrin-reference: draws a preset's attractor by the chaos game on the CPU and writes it as the
// reference picture that quorrin measures its SNR against.
#include "app/settings.h"
#include "ifs/presets.h"
#include "measure/chaos_game.h"
#include "measure/field_chaos_game.h"
#include "measure/png_file.h"
#include "measure/density_estimate.h"
#include "app/design_files.h"
#include "measure/atomic_file.h"
#include "measure/reference_file.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const usage =
    "Usage: quorrin-reference [options]\n"
    "Draws a preset's attractor by the chaos game and writes it as a reference picture for quorrin.\n"
    "\n"
    "  --preset N     preset 0 to 6 (default 3, the one quorrin starts with)\n"
    "  --flame FILE   the maps of a design instead: a flame file, or a PNG that quorrin saved; a\n"
    "                 flame from another program is drawn as the field's renderers draw it (sums\n"
    "                 of variations, post and final transforms, xaos, opacity) in its own view\n"
    "  --size WxH     picture size (default 1000x800, quorrin's window; for another program's\n"
    "                 flame, its own size)\n"
    "  --spp N        samples per pixel (default 2000, doubled up to 16000 while the noise\n"
    "                 ceiling, judged as --estimate auto judges it, stays under 35 dB)\n"
    "  --threads N    threads (default: all cores)\n"
    "  --seed S       random seed (default 1); the same seed and threads repeat a run\n"
    "  --gamma G      tone exponent (default 4)\n"
    "  --estimate R   spread thin counts over a disc of R pixels at one hit per 200 samples per\n"
    "                 pixel, shrinking as the density grows; 0 keeps the counts as they are; auto\n"
    "                 (the default) takes the least spreading that leaves a noise ceiling of 35 dB,\n"
    "                 judged from two half-runs; another program's flame gets the field's spatial\n"
    "                 filter instead\n"
    "  --invert       negative picture; by default it follows the preset (negative when its\n"
    "  --no-invert    exposure is below 0, as quorrin draws it)\n"
    "  -o FILE        output file (default reference.ppm)\n"
    "  --help         this text\n";

// What the machine can still give: MemAvailable, or the free pages where the kernel does not say.
double availableMemoryBytes() {
    if (std::FILE* f = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            unsigned long long kb;
            if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
                std::fclose(f);
                return double(kb) * 1024;
            }
        }
        std::fclose(f);
    }
    return double(sysconf(_SC_AVPHYS_PAGES)) * double(sysconf(_SC_PAGESIZE));
}

[[noreturn]] void bad(const std::string& message) {
    std::fprintf(stderr, "quorrin-reference: %s (see --help)\n", message.c_str());
    std::exit(2);
}

// Whole-string numbers only: "12x" or "" are mistakes, not 12 or 0.
long long integer(const char* text, const char* option, long long lo, long long hi) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 10);
    if (errno || end == text || *end || v < lo || v > hi)
        bad(std::string(option) + " needs a whole number from " + std::to_string(lo) + " to " +
            std::to_string(hi) + ", not '" + text + "'");
    return v;
}

double positive(const char* text, const char* option) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end || !(v > 0) || v > 1e9)
        bad(std::string(option) + " needs a positive number, not '" + text + "'");
    return v;
}

// A radius in pixels: 0 (off) up to a tenth of a 1000-pixel picture.
double radius(const char* text, const char* option) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    if (end == text || *end || !(v >= 0) || v > 100)
        bad(std::string(option) + " needs a number of pixels from 0 to 100, not '" + text + "'");
    return v;
}

constexpr double maxChosenSamplesPerPixel = 16000;

} // namespace

int main(int argc, char** argv) {
    chaosOptions options;
    // The cores this process may run on (a taskset or a cgroup's cpuset), not the machine's.
    cpu_set_t allowed;
    options.threads = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                          ? std::max(1, CPU_COUNT(&allowed))
                          : int(std::max(1u, std::thread::hardware_concurrency()));
    options.progress = true;
    int preset = 3, invert = -1; // -1: follow the preset
    std::string flame;
    bool sizeGiven = false;
    double gamma = 4;
    options.samplesPerPixel = 2000;
    bool chooseSamples = true; // no --spp: more samples where the default's ceiling is too low
    densityEstimator estimator;
    bool chooseEstimate = true;
    const char* output = "reference.ppm";

    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) bad(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "--flame") {
            flame = value();
        } else if (arg == "--preset") {
            preset = int(integer(value(), "--preset", 0, presetCount - 1));
        } else if (arg == "--size") {
            sizeGiven = true;
            const char* text = value();
            std::string s = text;
            size_t x = s.find('x');
            if (x == std::string::npos) bad("--size needs WxH, such as 1000x800, not '" + s + "'");
            options.width = int(integer(s.substr(0, x).c_str(), "--size width", 1, maxReferenceSide));
            options.height = int(integer(s.substr(x + 1).c_str(), "--size height", 1, maxReferenceSide));
        } else if (arg == "--spp") {
            options.samplesPerPixel = positive(value(), "--spp");
            chooseSamples = false;
        } else if (arg == "--threads") {
            options.threads = int(integer(value(), "--threads", 1, 1024));
        } else if (arg == "--seed") {
            options.seed = uint64_t(integer(value(), "--seed", 0, INT64_MAX));
        } else if (arg == "--estimate") {
            const char* text = value();
            chooseEstimate = std::string(text) == "auto";
            if (!chooseEstimate) estimator.radius = radius(text, "--estimate");
        } else if (arg == "--gamma") {
            gamma = positive(value(), "--gamma");
        } else if (arg == "--invert") {
            invert = 1;
        } else if (arg == "--no-invert") {
            invert = 0;
        } else if (arg == "-o") {
            output = value();
            if (!*output) bad("-o needs a file name");
        } else {
            bad("unknown option '" + arg + "'");
        }
    }

    presetIndex = preset;
    std::vector<xForm> maps = buildPreset(); // also sets the preset's exposure, whose sign picks the mode
    fieldFlame field;
    bool isField = false;
    if (!flame.empty()) {
        flameRead design = readDesign(flame, currentDesign());
        if (!design.ok) {
            std::fprintf(stderr, "quorrin-reference: cannot open '%s': %s\n", flame.c_str(),
                         design.error.c_str());
            return 1;
        }
        maps = applyDesign(design.d); // its exposure, when it has Quorrin's settings, picks the mode
        if (design.d.hasSettings)
            for (const std::string& note : design.notes)
                std::fprintf(stderr, "quorrin-reference: %s: %s\n", flame.c_str(), note.c_str());
        if (!design.d.hasSettings) { // another program's: the field's model, not the maps Quorrin keeps
            std::string text, error;
            if (!(hasPngSignature(flame) ? readPngDesign(flame, text, error)
                                         : loadFlameXml(flame, text, error))) {
                std::fprintf(stderr, "quorrin-reference: cannot open '%s': %s\n", flame.c_str(),
                             error.c_str());
                return 1;
            }
            fieldRead read = readFieldFlame(text);
            if (!read.ok) {
                std::fprintf(stderr, "quorrin-reference: cannot open '%s': %s\n", flame.c_str(),
                             read.error.c_str());
                return 1;
            }
            for (const std::string& note : read.notes)
                std::fprintf(stderr, "quorrin-reference: %s: %s\n", flame.c_str(), note.c_str());
            field = read.flame;
            isField = true;
            chooseEstimate = false; // the field's own spatial filter instead
            if (!sizeGiven) {
                options.width = field.view.width;
                options.height = field.view.height;
            }
        }
    }
    auto run = [&](const chaosOptions& o) {
        return isField ? runFieldChaosGame(field, o) : runChaosGame(maps, o);
    };
    bool negative = invert < 0 ? exposure < 0 : invert == 1;

    // Refused before the run, not after it: what the machine cannot hold, and an output that cannot be
    // written.
    // The run's own, and two half-runs' counts with the densities made from them.
    double need = chaosMemoryBytes(options) + 7.0 * 8 * options.width * options.height;
    double have = availableMemoryBytes();
    if (need > have) {
        std::fprintf(stderr,
                     "quorrin-reference: %dx%d on %d threads needs %.0f MB, but only %.0f MB are free; use "
                     "fewer --threads or a smaller --size\n",
                     options.width, options.height, options.threads, need / 1e6, have / 1e6);
        return 1;
    }
    atomicFile file;
    std::string error;
    if (!atomicOpen(file, output, error)) {
        std::fprintf(stderr, "quorrin-reference: cannot write '%s': %s\n", output, error.c_str());
        return 1;
    }
    chaosResult result;
    if (chooseEstimate) {
        // Two independent halves, so that their agreement shows how noisy the whole is. Without --spp
        // the halves grow, each by as many samples again, until the ceiling is reached or the limit:
        // the faint presets need more than the default.
        chaosOptions half = options;
        half.samplesPerPixel = options.samplesPerPixel / 2;
        const uint64_t otherHalf = 0x9e3779b97f4a7c15ull;
        chaosResult a = run(half);
        half.seed = options.seed ^ otherHalf;
        chaosResult b = run(half);
        estimatorChoice choice = chooseEstimator(a.counts, b.counts, options.width, options.height,
                                                 half.samplesPerPixel, gamma, negative);
        for (int round = 1; chooseSamples && choice.ceilingDb < wantedNoiseCeilingDb &&
                            options.samplesPerPixel * 2 <= maxChosenSamplesPerPixel;
             round++) {
            for (chaosResult* r : {&a, &b}) {
                half.seed = options.seed ^ (otherHalf * uint64_t(2 * round + (r == &b)));
                chaosResult more = run(half);
                for (size_t i = 0; i < r->counts.size(); i++) r->counts[i] += more.counts[i];
                r->samples += more.samples;
                r->seconds += more.seconds;
            }
            options.samplesPerPixel *= 2;
            half.samplesPerPixel = options.samplesPerPixel / 2;
            choice = chooseEstimator(a.counts, b.counts, options.width, options.height, half.samplesPerPixel,
                                     gamma, negative);
            std::printf("More samples: %.0f per pixel (the noise ceiling was under %.0f dB)\n",
                        options.samplesPerPixel, wantedNoiseCeilingDb);
        }
        estimator = choice.estimator;
        result = std::move(a);
        for (size_t i = 0; i < result.counts.size(); i++) result.counts[i] += b.counts[i];
        result.samples += b.samples;
        result.seconds += b.seconds;
        std::printf("Density estimate: %s (noise ceiling about %.1f dB)\n",
                    estimator.radius > 0
                        ? ("radius " + std::to_string(int(estimator.radius)) + " pixels").c_str()
                        : "none, the counts are clean enough",
                    choice.ceilingDb);
    } else {
        result = run(options);
    }
    std::vector<uint8_t> rgb =
        isField
            ? toneFieldCounts(result.counts, options.width, options.height, options.samplesPerPixel, field)
            : toneDensity(estimateDensity(result.counts, options.width, options.height,
                                          options.samplesPerPixel, estimator),
                          gamma, negative, 200 / options.samplesPerPixel);
    errno = 0;
    bool written = writeReferenceTo(file.file, options.width, options.height, rgb.data());
    if (!written) {
        error = std::strerror(errno ? errno : EIO);
        atomicDiscard(file);
    }
    if (!written || !atomicCommit(file, error)) {
        std::fprintf(stderr, "quorrin-reference: cannot write '%s': %s\n", output, error.c_str());
        return 1;
    }
    double rate = result.seconds > 0 ? result.samples / result.seconds : 0;
    std::printf("Wrote %s: %s, %dx%d%s; %llu samples in %.2f s, %.1f M samples/s, %.1f M samples/s per "
                "thread on %d threads\n",
                output, flame.empty() ? ("preset " + std::to_string(preset)).c_str() : flame.c_str(),
                options.width, options.height, negative ? ", negative" : "",
                (unsigned long long)result.samples, result.seconds, rate / 1e6, rate / 1e6 / options.threads,
                options.threads);
    return 0;
}
