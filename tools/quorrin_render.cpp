// quorrin-render: renders a design with the program's own GPU renderer, without a window or an X display
// (an EGL context on Mesa's surfaceless platform), and writes a PNG that carries the design.
#include "app/design_files.h"
#include "app/fitted_settings.h"
#include "app/headless_context.h"
#include "app/settings.h"
#include "ifs/flame_file.h"
#include "ifs/field_flame.h"
#include "ifs/flame_sequence.h"
#include "measure/bucket_picture.h"
#include "measure/chaos_game.h"
#include "measure/field_chaos_game.h"
#include "measure/field_tone.h"
#include "measure/foreseeing_run.h"
#include "measure/raw_buckets.h"
#include "measure/frame_files.h"
#include "ifs/ifs_list.h"
#include "measure/atomic_file.h"
#include "measure/png_file.h"
#include "render/final_output.h"
#include "render/forward_pass.h"
#include "render/render_ifs.h"
#include "render/render_target.h"
#include <GL/glew.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

// The defaults here are typed by hand and repeat values in main and finalRender, such as the size
// of 1000x800, supersample 1 and seed 1. Change them together.
const char* const usage =
    "Usage: quorrin-render FILE.flame|FILE.png -o OUT.png [options]\n"
    "Renders a design as the quorrin window shows it, with the same GPU renderer, without a window or a\n"
    "display, and writes a PNG picture that carries the design. A flame from another program, which\n"
    "brings no settings, is drawn with the window's fitted settings one level finer at the top and\n"
    "with twice its triangles (the levels and triangles a render draws, not the window's frames).\n"
    "\n"
    "  -o OUT.png            the picture to write (required)\n"
    "  --size WxH            picture size (default 1000x800, the window's)\n"
    "  --levels FIRST..LAST  texture levels, 0 to 13 (default: the design's; another program's flame:\n"
    "                        the fitted levels, 5..12)\n"
    "  --iter N              iterations per level, 1 to 40 (default: the design's), at most what the\n"
    "                        window allows for the levels (a note says when it is lowered)\n"
    "  --vertex              draw every map with the forward (per-vertex) method\n"
    "  --triangles M         the forward meshes of a frame draw at most M million triangles (default 2,\n"
    "                        the window's, and 4 for another program's flame; up to 100): finer\n"
    "                        meshes for the field's maps\n"
    "  --name NAME           the flame of that name, in a file with several\n"
    "  --frames A..B         the file's flames A to B (from 0, in file order) as one picture each,\n"
    "                        numbered as -o with the frame before .png (out.png -> out00012.png); a\n"
    "                        frame already there and complete is not drawn again\n"
    "  --quality SPP         the final render: the chaos game at SPP samples a pixel instead of the\n"
    "                        texture iteration, toned as quorrin-reference tones it (a flame from\n"
    "                        another program in its own palette, view and tone, at its own size\n"
    "                        unless --size is given); progress and time left on standard error\n"
    "  --supersample N       with --quality: N x N samples' pixels make one (1 to 4, default 1)\n"
    "  --threads N           with --quality: threads (default: the cores this process may use)\n"
    "  --seed S              with --quality: the random seed (default 1)\n"
    "  --estimate R          with --quality, for Quorrin's grey tone: spread thin counts over R pixels,\n"
    "                        as quorrin-reference --estimate R (default: the estimate the ground\n"
    "                        truth would choose, foreseen from the render's own quarters)\n"
    "  --16bit               with --quality, for a flame from another program: 16 bits a channel\n"
    "  --help                this text\n"
    "The picture's text chunk \"Renderer\" says which renderer drew it.\n";

// Exit status 2: the command line is wrong and nothing has been drawn.
[[noreturn]] void bad(const std::string& message) {
    std::fprintf(stderr, "quorrin-render: %s (see --help)\n", message.c_str());
    std::exit(2);
}

// Exit status 1: the command was understood but could not be carried out. It ends the whole
// program, also in the middle of a sequence; frames already written stay, and the same command
// later passes over them.
[[noreturn]] void failed(const std::string& message) {
    std::fprintf(stderr, "quorrin-render: %s\n", message.c_str());
    std::exit(1);
}

int integer(const std::string& text, const char* what, int lo, int hi) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // errno catches overflow and is cleared above because strtol leaves it alone on success. Text
    // with no digits, such as "abc", leaves end at its first character, so *end refuses it; an
    // empty text has nothing there and needs its own test.
    if (text.empty() || errno || *end || v < lo || v > hi)
        bad(std::string(what) + " needs a whole number from " + std::to_string(lo) + " to " +
            std::to_string(hi) + ", not '" + text + "'");
    return int(v);
}

// Splits "AxB" or "A..B" at sep into two numbers.
void pair(const std::string& text, const std::string& sep, const char* what, int lo, int hi, int& a, int& b) {
    // For "5..12" and ".." at is 1, which gives "5" and, two characters on, "12". Both numbers get
    // the same bounds. Their order is not checked here, since a width may be larger than a height;
    // callers with a range check it themselves.
    size_t at = text.find(sep);
    if (at == std::string::npos)
        bad(std::string(what) + " is two numbers joined by '" + sep + "', not '" + text + "'");
    a = integer(text.substr(0, at), what, lo, hi);
    b = integer(text.substr(at + sep.size()), what, lo, hi);
}

// A steady clock, so a change of the system time during a long render does not distort the result.
double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The final render of one design by the chaos game: Quorrin's maps through the design's camera (the
// reference's own binning at the start-up view), or a flame from another program in its own view and
// tone; at supersample N the buckets are N x N finer and their toned pixels are averaged.
void finalRender(const flameRead& read, const std::string& text, const std::string& name,
                 const std::string& source, const std::string& output, const design& defaults, double quality,
                 int supersample, int threads, int seed, int width, int height, bool sixteen,
                 double estimate) {
    // Printed only for a design with Quorrin's settings. Another program's flame is read again by
    // readFieldFlame below, and the notes of that reading are printed instead.
    for (const std::string& note : read.notes)
        if (read.d.hasSettings)
            std::fprintf(stderr, "quorrin-render: %s: %s\n", source.c_str(), note.c_str());
    // Called for its effect on the global settings; the maps it returns are dropped. Without it a
    // setting that this design does not give could remain from the frame drawn before. The second
    // call then sets the camera and exposure used further down.
    applyDesign(defaults);
    std::vector<xForm> maps = applyDesign(read.d);
    fieldRead field;
    bool isField = !read.d.hasSettings;
    if (sixteen && !isField)
        failed("--16bit is for the field's colour and tone; '" + source +
               "' is toned in Quorrin's 8-bit grey");
    if (isField) {
        field = readFieldFlame(text, name);
        if (!field.ok) failed("cannot open '" + source + "': " + field.error);
        for (const std::string& note : field.notes)
            std::fprintf(stderr, "quorrin-render: %s: %s\n", source.c_str(), note.c_str());
        // A width of 0 is how main says that no --size was given. The flame's own size then
        // applies here, or 1000x800 for Quorrin's designs below.
        if (!width) {
            width = field.flame.view.width;
            height = field.flame.view.height;
        }
    } else if (!width) {
        width = 1000;
        height = 800;
    }
    chaosOptions options;
    options.threads = threads ? threads : allowedCores();
    // From here options holds the finer grid, while width and height stay the output's. The
    // samples are shared out so that an output pixel still gets quality in all: at --quality 100
    // and supersample 2 each bucket gets 25, and four buckets make a pixel. 1000x800 becomes a
    // grid of 2000x1600.
    options.width = width * supersample;
    options.height = height * supersample;
    options.samplesPerPixel = quality / (supersample * supersample);
    options.seed = uint64_t(seed);
    options.progress = true;
    viewThrough(options, cameraPos, viewOrient); // the design's camera, as applied

    // Counted in buckets, not output pixels, so supersample 4 makes it 16 times as large. It is a
    // double so that neither this product nor the sums of bytes below can overflow.
    double pixels = double(options.width) * options.height;
    double need = (isField ? fieldChaosMemoryBytes(options) + 24.0 * pixels : chaosMemoryBytes(options)) +
                  8.0 * pixels * 2;
    // Foreseeing the estimate holds the second half's counts too, and at the output's pixels both halves
    // and four candidates' two pictures (a density, a tone and a grey byte each).
    if (!isField && estimate < 0)
        need += 8.0 * pixels + (2 * 8 + 8 * (8 + 3 + 1)) * pixels / (supersample * supersample);
    if (need > availableMemoryBytes())
        failed("the final render at " + std::to_string(options.width) + "x" + std::to_string(options.height) +
               " on " + std::to_string(options.threads) + " threads needs " +
               std::to_string(int(need / 1e6)) + " MB, but only " +
               std::to_string(int(availableMemoryBytes() / 1e6)) +
               " MB are free; use fewer --threads, a smaller --size or less --supersample");

    auto start = std::chrono::steady_clock::now();
    densityEstimator estimator; // Quorrin's grey tone's, in output pixels
    // A negative estimate means that the user gave none. The radius is then left for
    // foreseeingChaosGame to fill in, which is why estimator is passed to it together with result.
    if (estimate >= 0) estimator.radius = estimate;
    chaosResult result;
    if (isField)
        result = runFieldChaosGame(field.flame, options);
    else if (estimate >= 0)
        result = runChaosGame(maps, options);
    else // four rounds: the halves measured at a quarter and at half of the quality each
        foreseeingChaosGame(
            maps, options, supersample, exposure < 0, options.samplesPerPixel / 4,
            [](double) { return true; }, result, estimator);
    rawBuckets raw;
    // A field flame keeps the text it was read from, as Quorrin's settings do not describe it.
    // Quorrin's own design is written out from the settings applied above.
    raw.design = isField ? text : flameXml(currentDesign());
    raw.width = options.width;
    raw.height = options.height;
    raw.samplesPerPixel = options.samplesPerPixel;
    raw.counts = std::move(result.counts);
    raw.colour = std::move(result.colour);
    // The toned pixels in 0..255 (bytes for Quorrin's tone), averaged N x N.
    std::vector<double> fine;
    std::string error;
    if (isField) {
        // The filters' radii are in output pixels: N of the finer buckets.
        fieldFlame f = field.flame;
        f.filter *= supersample;
        f.estimatorRadius *= supersample;
        f.estimatorMinimum *= supersample;
        fine = toneFieldValues(raw.counts, raw.colour, raw.width, raw.height, raw.samplesPerPixel, f);
        // A byte is a value's whole part, as the field takes it, so averages of bytes stay as before.
        if (!sixteen)
            for (double& v : fine) v = std::floor(v);
    } else {
        // Scaled in a copy because estimator is printed later in output pixels: a radius of 10 at
        // supersample 2 spreads over 20 buckets but is still reported as 10.
        densityEstimator spread = estimator; // over the finer buckets
        spread.radius *= supersample;
        // The exponent is fixed at 4, the default of quorrin-reference's --gamma. The sign of
        // exposure picks the negative, so the design must still be the one applied at this point.
        raw.tone = quorrinToneLine(4, exposure < 0, spread);
        std::vector<uint8_t> bytes;
        if (!toneBuckets(raw, bytes, error)) failed(error);
        // Widened to double so that the averaging below serves both tones.
        fine.assign(bytes.begin(), bytes.end());
    }
    const int bytesPerSample = sixteen ? 2 : 1;
    // Bottom row first, as writePng takes it.
    std::vector<unsigned char> rgb(size_t(width) * height * 3 * size_t(bytesPerSample));
    const int n = supersample;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            for (int c = 0; c < 3; c++) {
                // Sums one channel over the block of N x N finer pixels behind one output pixel.
                // At N = 2 the pixel x = 3, y = 0 takes columns 6 and 7 of rows 0 and 1. The row
                // step is options.width, the finer width; using width here would mix up the rows.
                double sum = 0;
                for (int dy = 0; dy < n; dy++)
                    for (int dx = 0; dx < n; dx++)
                        sum +=
                            fine[3 * (size_t(y * n + dy) * options.width + size_t(x * n + dx)) + size_t(c)];
                // Turns the picture over: y = 0 goes to the last row of rgb. The index counts
                // samples, not bytes, which is why the 16-bit branch doubles it.
                size_t at = 3 * (size_t(height - 1 - y) * width + size_t(x)) + size_t(c);
                if (sixteen) {
                    // The average is scaled from 0..255 to 0..65535 and rounded: 255 gives 65535
                    // and 127.5 gives 32768. The high byte goes first, the order that PNG uses for
                    // 16-bit samples.
                    auto v = unsigned(std::lround(sum / (n * n) / 255 * 65535));
                    rgb[2 * at] = (unsigned char)(v >> 8);
                    rgb[2 * at + 1] = (unsigned char)(v & 255);
                } else {
                    // The values are whole numbers here, so the sum is exact and adding half the
                    // divisor rounds to the nearest. At N = 2 a sum of 10 gives (10 + 2) / 4 = 3,
                    // for an average of 2.5. At N = 1 the byte passes unchanged.
                    rgb[at] = (unsigned char)((int(sum) + n * n / 2) / (n * n));
                }
            }
    char renderer[160];
    // The same text goes into the PNG and the closing message. It gives the quality per output
    // pixel as the user asked for it, not the smaller number per bucket, and the thread count in
    // use, also when --threads was not given.
    std::snprintf(
        renderer, sizeof renderer, "chaos game: %g samples a pixel, supersample %d, seed %d, %d threads%s",
        quality, supersample, seed, options.threads,
        isField ? (sixteen ? ", the field's colour and tone, 16 bits" : ", the field's colour and tone")
                : (", density estimate " + std::to_string(int(estimator.radius)) +
                   (estimate >= 0 ? " pixels" : " pixels (foreseen)"))
                      .c_str());
    if (!writePng(output, rgb.data(), width, height, raw.design, error, nullptr, renderer, sixteen ? 16 : 8))
        failed("cannot write '" + output + "': " + error);
    std::fprintf(stderr, "quorrin-render: wrote %s (%dx%d, %s) in %.2f s\n", output.c_str(), width, height,
                 renderer, seconds(start));
}

} // namespace

// Parses and checks the options, reads the designs into lists that share an index, and then takes
// one of two roads. With --quality each design goes to finalRender, which draws by the chaos game
// and needs no GL context. Otherwise a headless context is opened and each design is applied to
// the global settings, fitted if it brought none, overridden by the options, limited, rendered and
// written. Designs are read before anything is drawn, so an unreadable one stops the program
// before the first picture.
int main(int argc, char** argv) {
    std::string input, output, name;
    // Values outside an option's range mean that it was not given: -1 for the levels and frames,
    // where 0 can be asked for, and 0 for the iterations. In the same way quality, triangles and
    // threads use 0 below, and estimate uses -1.
    int width = 1000, height = 800, first = -1, last = -1, iterations = 0;
    int firstFrame = -1, lastFrame = -1;
    bool vertex = false, sizeGiven = false;
    double quality = 0, triangles = 0;
    int supersample = 1, threads = 0, seed = 1;
    bool sixteen = false;
    double estimate = -1; // foreseen
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) bad(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        } else if (arg == "-o") {
            output = value();
        } else if (arg == "--size") {
            pair(value(), "x", "--size", 1, 16384, width, height);
            sizeGiven = true;
        } else if (arg == "--levels") {
            pair(value(), "..", "--levels", 0, 13, first, last);
            if (first > last) bad("--levels needs FIRST no larger than LAST");
        } else if (arg == "--iter") {
            iterations = integer(value(), "--iter", 1, maxIterPerLevel);
        } else if (arg == "--vertex") {
            vertex = true;
        } else if (arg == "--triangles") {
            // Given in millions: "3" sets a budget of 3,000,000 triangles.
            triangles = 1e6 * integer(value(), "--triangles", 1, 100);
        } else if (arg == "--name") {
            name = value();
        } else if (arg == "--frames") {
            pair(value(), "..", "--frames", 0, 1000000, firstFrame, lastFrame);
            if (firstFrame > lastFrame) bad("--frames needs A no larger than B");
        } else if (arg == "--quality") {
            std::string v = value();
            char* end = nullptr;
            quality = std::strtod(v.c_str(), &end);
            // !(quality > 0) also refuses "nan", for which a plain quality <= 0 would be false.
            // The upper bound refuses "inf".
            if (v.empty() || *end || !(quality > 0) || quality > 1e6)
                bad("--quality needs a number of samples a pixel above 0 and at most 1000000, not '" + v +
                    "'");
        } else if (arg == "--supersample") {
            supersample = integer(value(), "--supersample", 1, 4);
        } else if (arg == "--threads") {
            threads = integer(value(), "--threads", 1, 1024);
        } else if (arg == "--seed") {
            seed = integer(value(), "--seed", 0, 2147483647);
        } else if (arg == "--16bit") {
            sixteen = true;
        } else if (arg == "--estimate") {
            std::string v = value();
            char* end = nullptr;
            estimate = std::strtod(v.c_str(), &end);
            if (v.empty() || *end || !(estimate >= 0) || estimate > 100)
                bad("--estimate needs a number of pixels from 0 to 100, not '" + v + "'");
        } else if (!arg.empty() && arg[0] == '-') {
            bad("unknown option '" + arg + "'");
        } else if (input.empty()) {
            input = arg;
        } else {
            bad("one design at a time, not also '" + arg + "'");
        }
    }
    if (input.empty()) bad("no design file given");
    // Options that depend on each other are compared only after the loop, so they may be given in
    // either order.
    if (sixteen && !(quality > 0)) bad("--16bit goes with --quality (the final render)");
    if (estimate >= 0 && !(quality > 0)) bad("--estimate goes with --quality (the final render)");
    if (output.empty()) bad("no output given: -o OUT.png");
    auto endsWith = [&](const char* e) {
        size_t n = std::strlen(e);
        // The length test guards the pointer arithmetic, which would start before the text of a
        // name shorter than the ending. The case of the letters does not matter.
        return output.size() >= n && strcasecmp(output.c_str() + output.size() - n, e) == 0;
    };
    if (!endsWith(".png")) bad("the picture is a PNG: -o needs a name ending in .png, not '" + output + "'");

    // The output is checked before the render, not after it.
    std::string error;
    atomicFile probe;
    if (!atomicOpen(probe, output, error)) failed("cannot write '" + output + "': " + error);
    atomicDiscard(probe);

    if (firstFrame >= 0 && !name.empty()) bad("--frames and --name go separately");
    // The designs to draw, each with its picture: one, or a frame per flame of a sequence.
    design defaults = currentDesign();
    // designs, outputs, sources and texts are read with one index. Whatever adds to one must add
    // to the other three, and a frame that is passed over adds to none.
    std::vector<flameRead> designs;
    std::vector<std::string> outputs, sources, texts;
    if (firstFrame < 0) {
        std::string text;
        if (!readDesignText(input, text, error)) failed("cannot open '" + input + "': " + error);
        designs.push_back(readFlameText(text, defaults, name));
        if (!designs[0].ok) failed("cannot open '" + input + "': " + designs[0].error);
        outputs.push_back(output);
        sources.push_back(input);
        texts.push_back(text);
    } else {
        std::string text;
        if (!loadFlameXml(input, text, error)) failed("cannot open '" + input + "': " + error);
        std::vector<std::string> flames = splitFlames(text);
        // The lower end was checked while parsing, so this one test keeps flames[n] in range
        // below.
        if (lastFrame >= int(flames.size()))
            failed("'" + input + "' has " + std::to_string(flames.size()) + " flames, not frame " +
                   std::to_string(lastFrame));
        for (int n = firstFrame; n <= lastFrame; n++) {
            std::string frame = frameName(output, n);
            // Tested before the flame is read, so a sequence that was stopped goes on quickly, and
            // a frame already drawn cannot stop it.
            if (frameIsComplete(frame)) {
                std::fprintf(stderr, "quorrin-render: frame %d: done already (%s)\n", n, frame.c_str());
                continue;
            }
            designs.push_back(readFlameText(flames[n], defaults));
            if (!designs.back().ok)
                failed("cannot open frame " + std::to_string(n) + ": " + designs.back().error);
            outputs.push_back(frame);
            sources.push_back(input + " frame " + std::to_string(n));
            texts.push_back(flames[n]);
        }
        // With the whole range done already there is nothing to draw, and the program ends well
        // without asking for a GL context.
        if (designs.empty()) return 0;
    }

    if (quality > 0) {
        for (size_t job = 0; job < designs.size(); job++)
            finalRender(designs[job], texts[job], name, sources[job], outputs[job], defaults, quality,
                        supersample, threads, seed, sizeGiven ? width : 0, sizeGiven ? height : 0, sixteen,
                        estimate);
        return 0;
    }

    if (!openHeadlessContext(error)) failed(error);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    // Checked before the first render, with the limit and the option in the message.
    if (width > largest || height > largest)
        failed("--size " + std::to_string(width) + "x" + std::to_string(height) + " is beyond this GL's " +
               std::to_string(largest));
    quietConsole = true; // a batch tool: the generated shaders are printed only when one fails to build

    for (size_t job = 0; job < designs.size(); job++) {
        const flameRead& design = designs[job];
        for (const std::string& note : design.notes)
            std::fprintf(stderr, "quorrin-render: %s: %s\n", sources[job].c_str(), note.c_str());
        // Each frame starts from the same defaults, not from the frame before it.
        applyDesign(defaults);
        // Gathers what applyDesign had to limit and, further down, what limitSettings did, so that
        // both are printed together once the settings are final.
        std::vector<std::string> limited;
        xFormList = applyDesign(design.d, &limited);
        // A global that the steps below may change, so it is set back for each job; otherwise one
        // frame's budget would carry over to the next.
        forwardTriangleBudget = maxForwardTrianglesPerFrame;
        // Only for flames without Quorrin's settings; a design that has them is drawn as it
        // stands. The fit for the render follows the fit for the design, and each returns a line
        // that tells the user what was chosen.
        if (!design.d.hasSettings) {
            std::fprintf(stderr, "quorrin-render: %s: %s\n", sources[job].c_str(),
                         fitSettingsToDesign(design.brightness, design.gamma).c_str());
            std::fprintf(stderr, "quorrin-render: %s: %s\n", sources[job].c_str(),
                         fitSettingsToRender().c_str());
        }
        // The options after the fit, which starts from the start-up settings.
        if (triangles > 0) forwardTriangleBudget = triangles;
        // Each option replaces its own setting and leaves the rest: --iter alone keeps the
        // design's or the fitted levels. This must come before limitSettings, so that the limits
        // see the values the user asked for.
        if (first >= 0) {
            firstLevel = first;
            lastLevel = last;
        }
        if (iterations) iterPerLevel = iterations;
        if (vertex) perVertex = 1;
        // The window's limits, whatever the file or the options ask: a frame of levels 0..13 at 40
        // iterations takes minutes and gigabytes.
        for (const std::string& note : limitSettings(rendering)) limited.push_back(note);
        for (const std::string& note : limited) std::fprintf(stderr, "quorrin-render: %s\n", note.c_str());

        auto start = std::chrono::steady_clock::now();
        std::fprintf(stderr, "quorrin-render: %zu maps, levels %d..%d x %d%s, %dx%d ...\n", xFormList.size(),
                     firstLevel, lastLevel, iterPerLevel, perVertex ? ", per-vertex" : "", width, height);
        GLuint texture = renderIfs();
        // GL calls may return before the GPU has done the work. Waiting here makes the time
        // printed next that of the iteration and not of handing over the commands.
        glFinish();
        std::fprintf(stderr, "quorrin-render: iterated in %.2f s\n", seconds(start));
        for (const std::string& note : leftOutNotes())
            std::fprintf(stderr, "quorrin-render: %s: %s\n", sources[job].c_str(), note.c_str());
        std::vector<unsigned char> rgb = drawToOutputTarget(texture, width, height);
        // Put together after the limits, so it names the levels and iterations really drawn, which
        // can be lower than those asked for.
        std::string renderer = "texture iteration: levels " + std::to_string(firstLevel) + ".." +
                               std::to_string(lastLevel) + " x " + std::to_string(iterPerLevel) +
                               (perVertex ? ", per-vertex" : "");
        // The design saved is the current settings, with the options and limits in it, and not the
        // text that was read. Opening the PNG as a design therefore brings back what this picture
        // was drawn with.
        if (!writePng(outputs[job], rgb.data(), width, height, flameXml(currentDesign()), error, nullptr,
                      renderer))
            failed("cannot write '" + outputs[job] + "': " + error);
        std::fprintf(stderr, "quorrin-render: wrote %s in %.2f s\n", outputs[job].c_str(), seconds(start));
    }
    return 0;
}
