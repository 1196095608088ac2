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
#include "measure/reference.h"
#include "measure/reference_file.h"
#include "measure/raw_buckets.h"
#include "measure/bucket_picture.h"
#include "measure/frame_files.h"
#include "ifs/flame_sequence.h"
#include "ifs/flame_file.h"
#include "ifs/ifs_list.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The numbers in this text are typed by hand. Preset 3, gamma 4 and the limit of 16000 samples
// repeat values set in main and in maxChosenSamplesPerPixel, so a change there needs the same
// change here.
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
    "  --seed S[,S...] random seed (default 1); the same seed and threads repeat a run. With a\n"
    "                 list, the run draws --spp samples a pixel for each seed and adds them: one\n"
    "                 run of --seed 1,2 is two runs --seed 1 and --seed 2 merged\n"
    "  --gamma G      tone exponent (default 4)\n"
    "  --estimate R   spread thin counts over a disc of R pixels at one hit per 200 samples per\n"
    "                 pixel, shrinking as the density grows; 0 keeps the counts as they are; auto\n"
    "                 (the default) takes the least spreading that leaves a noise ceiling of 35 dB,\n"
    "                 judged from two half-runs; another program's flame gets the field's spatial\n"
    "                 filter instead\n"
    "  --invert       negative picture; by default it follows the preset (negative when its\n"
    "  --no-invert    exposure is below 0, as quorrin draws it)\n"
    "  -o FILE        output file (default reference.ppm); a name ending in .png gives a PNG that\n"
    "                 carries the design\n"
    "  --raw FILE     the raw buckets instead of a picture, for quorrin-merge to add to others\n"
    "  --frames A..B  with --flame: the file's flames A to B (from 0, in file order) as one picture\n"
    "                 each, numbered as -o with the frame before its extension (out.png ->\n"
    "                 out00012.png); a frame already there and complete is not drawn again\n"
    "  With a list of seeds, --raw or --frames, each seed is drawn once: --estimate is its number\n"
    "  (default 9) and --spp is not raised\n"
    "  --help         this text\n";

// For mistakes on the command line: exit status 2, while main returns 1 when a file or the machine
// fails it. Being noreturn, it lets the parsers below go on as if the value were good.
[[noreturn]] void bad(const std::string& message) {
    std::fprintf(stderr, "quorrin-reference: %s (see --help)\n", message.c_str());
    std::exit(2);
}

// Whole-string numbers only: "12x" or "" are mistakes, not 12 or 0.
long long integer(const char* text, const char* option, long long lo, long long hi) {
    char* end = nullptr;
    // strtoll reports overflow only through errno and does not clear it on success, so a value
    // left by an earlier call would make a good number look bad.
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
    // Written as !(v > 0) and not v <= 0 because strtod accepts "nan", and a comparison with NaN
    // is false: this form refuses it. The upper bound refuses "inf".
    if (end == text || *end || !(v > 0) || v > 1e9)
        bad(std::string(option) + " needs a positive number, not '" + text + "'");
    return v;
}

// A radius in pixels: 0 (off) up to a tenth of a 1000-pixel picture.
double radius(const char* text, const char* option) {
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // The same form as in positive, but 0 passes, since it is how the spreading is turned off.
    if (end == text || *end || !(v >= 0) || v > 100)
        bad(std::string(option) + " needs a number of pixels from 0 to 100, not '" + text + "'");
    return v;
}

// Limit for the doubling in main, which tests the doubled value before it draws. From 2000 the
// steps are 4000, 8000 and 16000, and the next, 32000, is not started.
constexpr double maxChosenSamplesPerPixel = 16000;

// What one picture needs besides the options: the design's text and how its points are drawn.
struct drawing {
    std::string text;        // the design, as its file gave it (or the preset's, written out)
    bool isField = false;    // another program's flame: the field's model, view and tone
    std::vector<xForm> maps; // Quorrin's maps otherwise
    // Filled only when isField is true. maps is filled in both cases, but is drawn only when
    // isField is false.
    fieldFlame field;
    // Whether the picture is toned as a negative, settled by --invert, --no-invert or the sign of
    // the design's exposure.
    bool negative = false;
};

// The design of one flame text: Quorrin's maps when it carries Quorrin's settings, else the field's
// model. False with the reason printed.
bool readDrawing(const std::string& text, const std::string& source, int invert, drawing& d) {
    flameRead design = readFlameText(text, currentDesign());
    if (!design.ok) {
        std::fprintf(stderr, "quorrin-reference: cannot open '%s': %s\n", source.c_str(),
                     design.error.c_str());
        return false;
    }
    d.text = text;
    d.maps = applyDesign(design.d); // its exposure, when it has Quorrin's settings, picks the mode
    // exposure is a global that applyDesign has just set, so this line must stay after it. invert
    // is -1 to follow that sign, 0 for never negative and 1 for negative: with -1, an exposure of
    // -0.5 gives a negative picture.
    d.negative = invert < 0 ? exposure < 0 : invert == 1;
    // The notes of this first reading are printed only for a design with Quorrin's settings.
    // Another program's flame is read again below by the field's reader, whose own notes are
    // printed instead, so the user does not get two sets for one file.
    if (design.d.hasSettings) {
        for (const std::string& note : design.notes)
            std::fprintf(stderr, "quorrin-reference: %s: %s\n", source.c_str(), note.c_str());
        return true;
    }
    fieldRead read = readFieldFlame(text);
    if (!read.ok) {
        std::fprintf(stderr, "quorrin-reference: cannot open '%s': %s\n", source.c_str(), read.error.c_str());
        return false;
    }
    for (const std::string& note : read.notes)
        std::fprintf(stderr, "quorrin-reference: %s: %s\n", source.c_str(), note.c_str());
    d.field = read.flame;
    d.isField = true;
    return true;
}

} // namespace

// Parses the options, settles which designs to draw and where, then handles each as a job: read
// the design, check memory and output, run the chaos game, put the counts in a rawBuckets, and
// write that or its toned picture. Presets and flame files take the same path, because a preset is
// first written out as flame text. The settings are globals that buildPreset and applyDesign
// change, so each job starts by restoring startDesign. Exit status is 2 for bad options and 1 for
// a failed job, which also ends the jobs after it.
int main(int argc, char** argv) {
    chaosOptions options;
    options.threads = allowedCores();
    options.progress = true;
    int preset = 3, invert = -1; // -1: follow the preset
    std::string flame, rawOutput;
    bool sizeGiven = false, framesGiven = false;
    int firstFrame = 0, lastFrame = 0;
    // One seed, the default of chaosOptions, until --seed replaces the list. The code below relies
    // on it not being empty, as it reads seeds[0].
    std::vector<uint64_t> seeds = {options.seed};
    double gamma = 4;
    options.samplesPerPixel = groundTruthSamplesPerPixel;
    bool chooseSamples = true; // no --spp: more samples where the default's ceiling is too low
    densityEstimator estimator;
    bool chooseEstimate = true;
    std::string output = "reference.ppm";

    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read the
        // value as an option of its own. It may be called only once per option.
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
            // For "1000x800" x is 4, so the sides are the text before it, "1000", and from
            // position 5 on, "800". A second x, as in "10x20x30", stays in the height and integer
            // refuses it.
            options.width = int(integer(s.substr(0, x).c_str(), "--size width", 1, maxReferenceSide));
            options.height = int(integer(s.substr(x + 1).c_str(), "--size height", 1, maxReferenceSide));
        } else if (arg == "--spp") {
            options.samplesPerPixel = positive(value(), "--spp");
            chooseSamples = false;
        } else if (arg == "--threads") {
            options.threads = int(integer(value(), "--threads", 1, 1024));
        } else if (arg == "--seed") {
            std::string list = value();
            seeds.clear();
            size_t start = 0;
            // For "1,2" the first pass takes positions 0 to 1 and the second starts at 2; with no
            // comma left, comma becomes the size, 3, and start moves to 4, which ends the loop.
            // The test is <= and not <, so that a trailing comma gives an empty last piece, which
            // integer refuses, and is not passed over.
            for (size_t comma; start <= list.size(); start = comma + 1) {
                comma = list.find(',', start);
                if (comma == std::string::npos) comma = list.size();
                uint64_t s =
                    uint64_t(integer(list.substr(start, comma - start).c_str(), "--seed", 0, INT64_MAX));
                for (uint64_t t : seeds)
                    if (t == s)
                        bad("--seed " + std::to_string(s) +
                            " is listed twice: its samples would count twice");
                seeds.push_back(s);
            }
        } else if (arg == "--estimate") {
            const char* text = value();
            // The last --estimate wins: "auto" after a number turns the choice on again, and main
            // then replaces the whole estimator with the chosen one.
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
            if (output.empty()) bad("-o needs a file name");
        } else if (arg == "--raw") {
            rawOutput = value();
            if (rawOutput.empty()) bad("--raw needs a file name");
        } else if (arg == "--frames") {
            std::string s = value();
            // For "0..23" at is 1, and the second number starts two characters on, after both
            // dots.
            size_t at = s.find("..");
            if (at == std::string::npos) bad("--frames needs A..B, such as 0..23, not '" + s + "'");
            firstFrame = int(integer(s.substr(0, at).c_str(), "--frames", 0, 1000000));
            lastFrame = int(integer(s.substr(at + 2).c_str(), "--frames", 0, 1000000));
            if (firstFrame > lastFrame) bad("--frames needs A no larger than B");
            framesGiven = true;
        } else {
            bad("unknown option '" + arg + "'");
        }
    }
    if (framesGiven && flame.empty()) bad("--frames needs --flame FILE, a file with a flame per frame");
    if (framesGiven && !rawOutput.empty())
        bad("--frames and --raw go separately: raw buckets are for a still");
    // Each seed drawn once: what a merge of separate runs adds up to.
    bool fixedRun = seeds.size() > 1 || !rawOutput.empty() || framesGiven;
    // Decided after the whole command line is read, so the order of the options does not matter.
    // It overrules --estimate auto as well, but a radius given by number is already in estimator
    // and stays; without one the estimator keeps its own default.
    if (fixedRun) {
        chooseSamples = false;
        chooseEstimate = false;
    }

    // buildPreset has no argument: it reads the global presetIndex, which must be set first.
    presetIndex = preset;
    xFormList = buildPreset(); // also sets the preset's exposure, whose sign picks the mode
    // Taken after buildPreset, so that it holds the preset's settings. It is both the design drawn
    // when no file is given and the state that each job returns to.
    design startDesign = currentDesign();
    startDesign.name = "preset " + std::to_string(preset);
    std::string text = flameXml(startDesign);
    std::string source = "preset " + std::to_string(preset);
    if (!flame.empty()) {
        std::string error;
        if (!readDesignText(flame, text, error)) {
            std::fprintf(stderr, "quorrin-reference: cannot open '%s': %s\n", flame.c_str(), error.c_str());
            return 1;
        }
        source = flame;
    }
    std::vector<std::string> texts = {text};
    std::vector<std::string> outputs = {rawOutput.empty() ? output : rawOutput};
    if (framesGiven) {
        std::vector<std::string> flames = splitFlames(text);
        // Only the upper end needs a test, as parsing has already made sure that 0 <= firstFrame
        // <= lastFrame. Frames count from 0, so a file of 24 flames ends at frame 23.
        if (lastFrame >= int(flames.size())) {
            std::fprintf(stderr, "quorrin-reference: '%s' has %zu flames (frames 0..%zu), not frame %d\n",
                         flame.c_str(), flames.size(), flames.size() ? flames.size() - 1 : 0, lastFrame);
            return 1;
        }
        // The end of the range is exclusive, hence the + 1: frames 3..5 copy three flames. texts
        // and outputs must stay the same length, as the loop below uses one index for both.
        texts.assign(flames.begin() + firstFrame, flames.begin() + lastFrame + 1);
        outputs.clear();
        for (int n = firstFrame; n <= lastFrame; n++) outputs.push_back(frameName(output, n));
    }

    for (size_t job = 0; job < texts.size(); job++) {
        const std::string& out = outputs[job];
        std::string frameSource =
            framesGiven ? source + " frame " + std::to_string(firstFrame + int(job)) : source;
        // Lets a sequence that was stopped be started again with the same command. The test comes
        // before the design is read, so a finished frame costs no parsing and no run.
        if (framesGiven && frameIsComplete(out)) {
            std::printf("%s: done already (%s)\n", frameSource.c_str(), out.c_str());
            continue;
        }
        xFormList = applyDesign(startDesign); // each frame from the same defaults, not the frame before
        drawing d;
        if (!readDrawing(texts[job], frameSource, invert, d)) return 1;
        if (d.isField) chooseEstimate = false; // the field's own spatial filter instead
        // options outlives the job, so a flame with its own size must set both sides again each
        // time. It has to happen before the memory check, which depends on them.
        if (d.isField && !sizeGiven) {
            options.width = d.field.view.width;
            options.height = d.field.view.height;
        }
        // Gives both games one call, so that the half-runs and the runs per seed below need not
        // know which model is drawn. It takes the options as an argument because callers pass
        // copies with another seed or sample count.
        auto run = [&](const chaosOptions& o) {
            return d.isField ? runFieldChaosGame(d.field, o) : runChaosGame(d.maps, o);
        };

        // Refused before the run, not after it: what the machine cannot hold, and an output that cannot
        // be written. The run's own, and two half-runs' counts with the densities made from them.
        double need = (d.isField ? fieldChaosMemoryBytes(options) : chaosMemoryBytes(options)) +
                      7.0 * 8 * options.width * options.height;
        if (d.isField) need += 24.0 * options.width * options.height; // the colour summed over the seeds
        double have = availableMemoryBytes();
        if (need > have) {
            std::fprintf(
                stderr,
                "quorrin-reference: %dx%d on %d threads needs %.0f MB, but only %.0f MB are free; use "
                "fewer --threads or a smaller --size\n",
                options.width, options.height, options.threads, need / 1e6, have / 1e6);
            return 1;
        }
        std::string error;
        atomicFile probe;
        if (!atomicOpen(probe, out, error)) {
            std::fprintf(stderr, "quorrin-reference: cannot write '%s': %s\n", out.c_str(), error.c_str());
            return 1;
        }
        // The probe only shows that the file can be made. It is dropped here, and the finished
        // picture is written by a separate call at the end of the job.
        atomicDiscard(probe);

        chaosResult result;
        rawBuckets raw;
        // The seeds travel with the counts, which is what lets quorrin-merge refuse a seed that
        // appears in two files.
        raw.seeds = seeds;
        options.seed = seeds[0];
        if (chooseEstimate) {
            // Two independent halves, so that their agreement shows how noisy the whole is. Without
            // --spp the halves grow, each by as many samples again, until the ceiling is reached or the
            // limit: the faint presets need more than the default.
            chaosOptions half = options;
            half.samplesPerPixel = options.samplesPerPixel / 2;
            // XOR with this nonzero number gives the second half a seed that differs from the
            // first, whatever the user chose. Its multiples seed the later rounds. It is odd, so
            // different multiples stay different even after wrapping at 64 bits, and no two runs
            // here share a seed.
            const uint64_t otherHalf = 0x9e3779b97f4a7c15ull;
            chaosResult a = run(half);
            half.seed = options.seed ^ otherHalf;
            chaosResult b = run(half);
            estimatorChoice choice = chooseEstimator(a.counts, b.counts, options.width, options.height,
                                                     half.samplesPerPixel, gamma, d.negative);
            // One round doubles the total. At 2000 samples a pixel each half has 1000; each draws
            // 1000 more, which makes 2000 a half and 4000 in all. Then the estimator is chosen
            // again from the larger halves, and the loop stops once the ceiling is high enough or
            // another doubling would pass the limit.
            for (int round = 1; chooseSamples && choice.ceilingDb < wantedNoiseCeilingDb &&
                                options.samplesPerPixel * 2 <= maxChosenSamplesPerPixel;
                 round++) {
                for (chaosResult* r : {&a, &b}) {
                    // The first pair used multiples 0 and 1. Round 1 uses 2 for a and 3 for b,
                    // round 2 uses 4 and 5, and so on. A repeated seed would draw the same points
                    // again and add no new information, yet count as more samples.
                    half.seed = options.seed ^ (otherHalf * uint64_t(2 * round + (r == &b)));
                    chaosResult more = run(half);
                    for (size_t i = 0; i < r->counts.size(); i++) r->counts[i] += more.counts[i];
                    r->samples += more.samples;
                    r->seconds += more.seconds;
                }
                // Both numbers must follow the counts: the choice just below is given the samples
                // per half, and the raw buckets are given the total. The next round also draws
                // half.samplesPerPixel, so it adds as much as each half holds by then.
                options.samplesPerPixel *= 2;
                half.samplesPerPixel = options.samplesPerPixel / 2;
                choice = chooseEstimator(a.counts, b.counts, options.width, options.height,
                                         half.samplesPerPixel, gamma, d.negative);
                std::printf("More samples: %.0f per pixel (the noise ceiling was under %.0f dB)\n",
                            options.samplesPerPixel, wantedNoiseCeilingDb);
            }
            estimator = choice.estimator;
            // The halves were kept apart only for comparing them. The picture uses both, so no
            // sample is wasted. Only counts are added, not colour, because a field flame has
            // turned chooseEstimate off and does not come here.
            result = std::move(a);
            for (size_t i = 0; i < result.counts.size(); i++) result.counts[i] += b.counts[i];
            result.samples += b.samples;
            result.seconds += b.seconds;
            raw.samplesPerPixel = options.samplesPerPixel;
            std::printf("Density estimate: %s (noise ceiling about %.1f dB)\n",
                        estimator.radius > 0
                            ? ("radius " + std::to_string(int(estimator.radius)) + " pixels").c_str()
                            : "none, the counts are clean enough",
                        choice.ceilingDb);
        } else {
            // One run per seed, added in the order given, as quorrin-merge adds their raw files.
            for (uint64_t seed : seeds) {
                chaosOptions one = options;
                one.seed = seed;
                chaosResult r = run(one);
                // The first run sets the size of the sum. When a run brings no colour, the colour
                // sum stays empty too, and the loop over it does nothing.
                if (result.counts.empty()) result.counts.assign(r.counts.size(), 0);
                for (size_t i = 0; i < r.counts.size(); i++) result.counts[i] += r.counts[i];
                if (result.colour.empty()) result.colour.assign(r.colour.size(), 0);
                for (size_t i = 0; i < r.colour.size(); i++) result.colour[i] += r.colour[i];
                result.samples += r.samples;
                result.seconds += r.seconds;
                // Adds up to the total over the seeds: --seed 1,2 at 2000 samples a pixel records
                // 4000, matching the summed counts.
                raw.samplesPerPixel += options.samplesPerPixel;
            }
        }
        // These fields describe the counts well enough to tone them without the options. A change
        // to how the view or tone line is written also changes which raw files can be merged, as
        // files of another view or tone are refused.
        raw.design = d.text;
        raw.view = d.isField ? fieldViewLine(d.field.view.centreX, d.field.view.centreY, d.field.view.scale,
                                             d.field.view.zoom, d.field.view.rotate)
                             : startupViewLine;
        raw.tone = d.isField ? fieldToneLine : quorrinToneLine(gamma, d.negative, estimator);
        raw.width = options.width;
        raw.height = options.height;
        raw.threads = options.threads;
        raw.samples = result.samples;
        // Moved, not copied, as the counts can be large. After this result is good only for its
        // samples and seconds, which the closing message uses.
        raw.counts = std::move(result.counts);
        raw.colour = std::move(result.colour);
        bool written;
        if (!rawOutput.empty()) {
            written = writeRawBuckets(out, raw, error);
        } else {
            std::vector<uint8_t> rgb;
            // A picture is written only if toning succeeded. Either step leaves its reason in
            // error, so one message below serves for both.
            written = toneBuckets(raw, rgb, error) &&
                      writePicture(out, rgb, raw.width, raw.height, raw.design, error);
        }
        if (!written) {
            std::fprintf(stderr, "quorrin-reference: cannot write '%s': %s\n", out.c_str(), error.c_str());
            return 1;
        }
        // Beside a reference PPM, the design it shows, so that the window can tell a reference drawn for
        // another design; one that cannot be written is removed rather than left describing an older one.
        bool png = out.size() >= 4 && strcasecmp(out.c_str() + out.size() - 4, ".png") == 0;
        if (rawOutput.empty() && !framesGiven && !png) {
            std::string sidecar = referenceDesignPath(out);
            // A failure here is printed but does not change the exit status, because the picture
            // itself has already been written.
            if (!writeAtomically(
                    sidecar,
                    [&](std::FILE* f) {
                        return std::fwrite(d.text.data(), 1, d.text.size(), f) == d.text.size();
                    },
                    error)) {
                std::remove(sidecar.c_str());
                std::fprintf(stderr, "quorrin-reference: cannot write '%s': %s\n", sidecar.c_str(),
                             error.c_str());
            }
        }
        // A run too short for the clock would otherwise divide by zero; it reports a rate of 0.
        double rate = result.seconds > 0 ? result.samples / result.seconds : 0;
        rusage usage;
        getrusage(RUSAGE_SELF, &usage);
        // User and system time of the whole process, summed over its threads. It counts from the
        // start of the program, so in a sequence it grows from frame to frame and is not the cost
        // of one picture.
        double cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
                     (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        std::printf("Wrote %s: %s, %dx%d%s; %llu samples in %.2f s, %.1f M samples/s, %.1f M samples/s per "
                    "thread on %d threads; %.2f s CPU in all\n",
                    out.c_str(), frameSource.c_str(), options.width, options.height,
                    d.negative ? ", negative" : "", (unsigned long long)result.samples, result.seconds,
                    rate / 1e6, rate / 1e6 / options.threads, options.threads, cpu);
    }
    return 0;
}
