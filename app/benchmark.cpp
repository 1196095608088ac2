#include "app/benchmark.h"
#include "app/settings.h"
#include "measure/reference.h"
#include "render/render_ifs.h"
#include <GL/glew.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static std::FILE* benchFile = nullptr;

static double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void benchMeasure(const char* format, int count) {
    if (!benchFile) {
        benchFile = std::fopen("bench", "w");
        if (!benchFile) {
            std::printf("Could not open 'bench' for writing (%s); no benchmark was run.\n",
                        std::strerror(errno));
            std::exit(1);
        }
    }
    std::fprintf(benchFile, format, count);
    double seconds[5];
    GLuint texture = 0;
    for (double& s : seconds) {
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
    std::fflush(benchFile);
}

void runBenchmarkRows(void (*measure)(const char* format, int count)) {
    measure("defaults\t%d", 0);
    for (int level = 6; level <= 13; level++) {
        char format[32];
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
        for (iterPerLevel = 1; iterPerLevel <= r.maxIterations; iterPerLevel++)
            measure(r.format, (lastLevel - firstLevel + 1) * iterPerLevel);
    }
}

void runBenchmark() {
    if (!referenceAvailable()) {
        reportMissingReference("the benchmark cannot measure its SNR column");
        std::exit(1);
    }
    runBenchmarkRows(benchMeasure);
    std::exit(0);
}
