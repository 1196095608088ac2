/*
 * Times and scores renders of the IFS over a fixed sequence of settings and writes a tab-separated
 * table. runBenchmark checks the reference and settles the camera, then hands benchMeasure to
 * runBenchmarkRows, which sets the process-wide levels and iterations for every row after the
 * first. The first row opens the output and starts the clock; the file is committed after the last
 * row, and success and failure both end the process.
 */
#include "app/benchmark.h"
#include "app/camera.h"
#include "app/console.h"
#include "app/settings.h"
#include "measure/atomic_file.h"
#include "measure/reference.h"
#include "render/render_ifs.h"
#include <GL/glew.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Written under a temporary name and renamed to "bench" when the run is complete; the rows of an
// interrupted run stay in the temporary file.
static atomicFile bench;
static std::FILE* benchFile = nullptr;
static double benchStart = 0;

[[noreturn]] static void benchFailed(const std::string& reason) {
    errorLine("Could not write 'bench' (%s); the benchmark stops.\n", reason.c_str());
    // Null after a failed open or commit, so only a file still being written is discarded.
    if (benchFile) atomicDiscard(bench);
    std::exit(1);
}

static double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One line on standard error per row: which row, its label, and the time left at the pace so far.
static void reportProgress(const char* format, int count) {
    static int row = 0;
    row++;
    char label[64];
    std::snprintf(label, sizeof label, format, count);
    for (char& c : label)
        if (c == '\t') c = ' ';
    // Mean time per finished row times the rows left: 60 s after 10 rows gives 6 s * 421, about 42
    // min.
    double left = (nowSeconds() - benchStart) / row * (benchRowCount - row);
    std::fprintf(stderr, "bench: row %d of %d, %s; about %.0f min left\n", row, benchRowCount, label,
                 std::max(left, 0.0) / 60);
}

void benchMeasure(const char* format, int count) {
    if (!benchFile) {
        std::string error;
        if (!atomicOpen(bench, "bench", error)) benchFailed(error);
        benchFile = bench.file;
        benchStart = nowSeconds();
    }
    std::fprintf(benchFile, format, count);
    double seconds[5];
    GLuint texture = 0;
    for (double& s : seconds) {
        // Waits for earlier GL work so that it is not timed; the glFinish after the render makes
        // the clock cover the drawing, not just its queuing.
        glFinish();
        double t0 = nowSeconds();
        texture = renderIfs();
        glFinish();
        s = nowSeconds() - t0;
    }
    std::sort(seconds, seconds + 5);
    std::fprintf(benchFile, "\t%.4f", seconds[2]);
    std::fprintf(benchFile, "\t%.2f", measureSnr(texture));
    std::fprintf(benchFile, "\t%.2f", measureSnr(texture));
    std::fprintf(benchFile, "\n");
    reportProgress(format, count);
    // ferror can report an earlier write while this flush succeeds; errno then stays 0 and EIO is
    // reported instead of a stale code.
    errno = 0;
    if (std::fflush(benchFile) != 0 || std::ferror(benchFile))
        benchFailed(std::strerror(errno ? errno : EIO));
}

void runBenchmarkRows(void (*measure)(const char* format, int count)) {
    // Comes first because the loops below overwrite the settings. The rows add up to 1 + 8 * 40 +
    // 110 = 431, which benchRowCount must match.
    measure("defaults\t%d", 0);
    for (int level = 6; level <= 13; level++) {
        char format[32];
        // The doubled percent sign leaves a %d for measure to fill: level 6 gives "single6\t%d".
        std::snprintf(format, sizeof format, "single%d\t%%d", level);
        firstLevel = lastLevel = level;
        for (iterPerLevel = 1; iterPerLevel <= 40; iterPerLevel++) measure(format, iterPerLevel);
    }
    struct {
        int first, last, maxIterations;
        const char* format;
    } ranges[] = {{10, 11, 40, "mg10-11\t%d"}, {8, 11, 20, "mg8-11\t%d"}, {8, 12, 20, "mg8-12\t%d"},
                  {4, 11, 10, "mg4-11\t%d"},   {4, 12, 10, "mg4-12\t%d"}, {4, 13, 10, "mg4-13\t%d"}};
    for (auto& r : ranges) {
        firstLevel = r.first;
        lastLevel = r.last;
        // The counter is the setting itself, while the label shows the iterations over all levels:
        // 8 to 12 at 3 each gives 15.
        for (iterPerLevel = 1; iterPerLevel <= r.maxIterations; iterPerLevel++)
            measure(r.format, (lastLevel - firstLevel + 1) * iterPerLevel);
    }
}

void runBenchmark() {
    if (!referenceAvailable()) {
        reportMissingReference("the benchmark cannot measure its SNR column");
        std::exit(1);
    }
    updateCamera(1.0f); // the pose the window's first frame shows, settled
    runBenchmarkRows(benchMeasure);
    std::string error;
    if (!atomicCommit(bench, error)) {
        benchFile = nullptr;
        benchFailed(error);
    }
    std::exit(0);
}
