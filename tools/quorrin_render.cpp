// quorrin-render: renders a design with the program's own GPU renderer, without a window or an X display
// (an EGL context on Mesa's surfaceless platform), and writes a PNG that carries the design.
#include "app/design_files.h"
#include "app/headless_context.h"
#include "app/settings.h"
#include "ifs/flame_file.h"
#include "ifs/ifs_list.h"
#include "measure/atomic_file.h"
#include "measure/png_file.h"
#include "render/final_output.h"
#include "render/render_ifs.h"
#include "render/render_target.h"
#include <GL/glew.h>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const usage =
    "Usage: quorrin-render FILE.flame|FILE.png -o OUT.png [options]\n"
    "Renders a design as the quorrin window shows it, with the same GPU renderer, without a window or a\n"
    "display, and writes a PNG picture that carries the design.\n"
    "\n"
    "  -o OUT.png            the picture to write (required)\n"
    "  --size WxH            picture size (default 1000x800, the window's)\n"
    "  --levels FIRST..LAST  texture levels, 0 to 13 (default: the design's)\n"
    "  --iter N              iterations per level, 1 to 40 (default: the design's), at most what the\n"
    "                        window allows for the levels (a note says when it is lowered)\n"
    "  --vertex              draw every map with the forward (per-vertex) method\n"
    "  --name NAME           the flame of that name, in a file with several\n"
    "  --help                this text\n";

[[noreturn]] void bad(const std::string& message) {
    std::fprintf(stderr, "quorrin-render: %s (see --help)\n", message.c_str());
    std::exit(2);
}

[[noreturn]] void failed(const std::string& message) {
    std::fprintf(stderr, "quorrin-render: %s\n", message.c_str());
    std::exit(1);
}

int integer(const std::string& text, const char* what, int lo, int hi) {
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || errno || *end || v < lo || v > hi)
        bad(std::string(what) + " needs a whole number from " + std::to_string(lo) + " to " +
            std::to_string(hi) + ", not '" + text + "'");
    return int(v);
}

// Splits "AxB" or "A..B" at sep into two numbers.
void pair(const std::string& text, const std::string& sep, const char* what, int lo, int hi, int& a, int& b) {
    size_t at = text.find(sep);
    if (at == std::string::npos)
        bad(std::string(what) + " is two numbers joined by '" + sep + "', not '" + text + "'");
    a = integer(text.substr(0, at), what, lo, hi);
    b = integer(text.substr(at + sep.size()), what, lo, hi);
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv) {
    std::string input, output, name;
    int width = 1000, height = 800, first = -1, last = -1, iterations = 0;
    bool vertex = false;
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
        } else if (arg == "--levels") {
            pair(value(), "..", "--levels", 0, 13, first, last);
            if (first > last) bad("--levels needs FIRST no larger than LAST");
        } else if (arg == "--iter") {
            iterations = integer(value(), "--iter", 1, maxIterPerLevel);
        } else if (arg == "--vertex") {
            vertex = true;
        } else if (arg == "--name") {
            name = value();
        } else if (!arg.empty() && arg[0] == '-') {
            bad("unknown option '" + arg + "'");
        } else if (input.empty()) {
            input = arg;
        } else {
            bad("one design at a time, not also '" + arg + "'");
        }
    }
    if (input.empty()) bad("no design file given");
    if (output.empty()) bad("no output given: -o OUT.png");
    auto endsWith = [&](const char* e) {
        size_t n = std::strlen(e);
        return output.size() >= n && strcasecmp(output.c_str() + output.size() - n, e) == 0;
    };
    if (!endsWith(".png")) bad("the picture is a PNG: -o needs a name ending in .png, not '" + output + "'");

    // The output is checked before the render, not after it.
    std::string error;
    atomicFile probe;
    if (!atomicOpen(probe, output, error)) failed("cannot write '" + output + "': " + error);
    atomicDiscard(probe);

    flameRead design = readDesign(input, currentDesign(), name);
    if (!design.ok) failed("cannot open '" + input + "': " + design.error);
    for (const std::string& note : design.notes)
        std::fprintf(stderr, "quorrin-render: %s: %s\n", input.c_str(), note.c_str());

    if (!openHeadlessContext(error)) failed(error);
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (width > largest || height > largest)
        failed("--size " + std::to_string(width) + "x" + std::to_string(height) + " is beyond this GL's " +
               std::to_string(largest));

    std::vector<std::string> limited;
    xFormList = applyDesign(design.d, &limited);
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

    quietConsole = true; // a batch tool: the generated shaders are printed only when one fails to build
    auto start = std::chrono::steady_clock::now();
    std::fprintf(stderr, "quorrin-render: %zu maps, levels %d..%d x %d%s, %dx%d ...\n", xFormList.size(),
                 firstLevel, lastLevel, iterPerLevel, perVertex ? ", per-vertex" : "", width, height);
    GLuint texture = renderIfs();
    glFinish();
    std::fprintf(stderr, "quorrin-render: iterated in %.2f s\n", seconds(start));
    std::vector<unsigned char> rgb = drawToOutputTarget(texture, width, height);
    if (!writePng(output, rgb.data(), width, height, flameXml(currentDesign()), error))
        failed("cannot write '" + output + "': " + error);
    std::fprintf(stderr, "quorrin-render: wrote %s in %.2f s\n", output.c_str(), seconds(start));
    return 0;
}
