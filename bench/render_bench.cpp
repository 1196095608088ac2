// Usage: render_bench [runs] [--schedule [step]]
// Render timings beside what llvmpipe could do for the same work: each frame against its limit, the
// same schedule of passes (the same targets and sizes) drawn by a plain shader that only makes the same
// number of texture fetches and adds them. Figures, not pass/fail: the machines are shared, so A and B
// are interleaved and medians of wall and CPU time (all llvmpipe threads, getrusage) are printed.
#include "app/benchmark.h"
#include "app/frame_loop.h"
#include "app/refinement.h"
#include "app/settings.h"
#include "app/window.h"
#include "ifs/ifs_list.h"
#include "ifs/presets.h"
#include "render/final_output.h"
#include "render/inverse_reach.h"
#include "render/render_ifs.h"
#include "render/render_target.h"
#include "shaders/glsl_prelude.h"
#include "shaders/program.h"
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const int width = 1000, height = 800;

struct timing {
    double wallMs, cpuMs;
};

double cpuMsNow() {
    rusage r;
    getrusage(RUSAGE_SELF, &r);
    return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
}

timing timed(const std::function<void()>& work) {
    glFinish();
    double cpu0 = cpuMsNow();
    auto t0 = std::chrono::steady_clock::now();
    work();
    glFinish();
    return {std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
            cpuMsNow() - cpu0};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The shader dumps would bury the figures; they go to /dev/null while the work runs.
void quietly(const std::function<void()>& work) {
    std::fflush(stdout);
    int saved = dup(1);
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    work();
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
}

// The mean number of source samples the maps with an inverse take per destination texel, counted by
// their CPU inverses over the texture's texel centres (the GLSL texts mirror them sample for sample).
int fetchesPerTexel() {
    static int count;
    double total = 0;
    const int n = 64;
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) {
            vec2 p = planePoint((i + 0.5) / n, (j + 0.5) / n);
            for (const xForm& m : xFormList) {
                if (!m.hasInverse()) continue;
                count = 0;
                m.sampleInverse(p, [](const vec2&) {
                    count++;
                    return vec4();
                });
                total += count;
            }
        }
    return std::max(1, int(std::lround(total / (n * n))));
}

// A full-target pass that fetches `fetches` times and adds, with the varying the passes use.
GLhandleARB plainProgram(int fetches) {
    static std::vector<GLhandleARB> built(512, 0);
    fetches = std::min(fetches, 511);
    if (!built[fetches]) {
        std::string sum;
        for (int i = 0; i < fetches; i++)
            sum += "s+=texture2D(tex,c*0.9+vec2(" + std::to_string(0.001 * i) + "));";
        built[fetches] = buildProgram(
            "varying vec2 c; void main(void) { c = vec2(gl_Vertex); gl_Position = gl_ProjectionMatrix * "
            "gl_ModelViewMatrix * gl_Vertex; }",
            ("uniform sampler2D tex; varying vec2 c; void main(void) { vec4 s=vec4(0.0); " + sum +
             " gl_FragColor=s; }")
                .c_str());
    }
    return built[fetches];
}

void plainPass(GLuint source, int fetches) {
    glBindTexture(GL_TEXTURE_2D, source);
    glUseProgramObjectARB(plainProgram(fetches));
    glUniform1iARB(glGetUniformLocationARB(plainProgram(fetches), "tex"), 0);
    drawTexturedRect(mat4(1.0f), {0, 0, 0.5f}, {1, 1, 0.5f});
    glUseProgramObjectARB(0);
}

// The frame's schedule with plain passes: per iteration one pass of the inverse maps' fetch count, one
// blended single-fetch pass per forward map, then the final output as one single-fetch pass.
void limitFrame(int fetches) {
    static GLuint framebuffer = 0;
    if (!framebuffer) glGenFramebuffersEXT(1, &framebuffer);
    int forwardMaps = 0, inverseMaps = 0;
    for (const xForm& m : xFormList) (m.hasInverse() ? inverseMaps : forwardMaps)++;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(2, 2, 1);
    glTranslatef(-0.5f, -0.5f, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    glBlendFunc(GL_ONE, GL_ONE);
    GLuint source = levelTextures[firstLevel][1];
    for (int k = firstLevel; k <= lastLevel; k++)
        for (int i = k == firstLevel ? 1 : 0; i < iterPerLevel; i++) {
            GLuint target = levelTextures[k][source == levelTextures[k][0] ? 1 : 0];
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, target, 0);
            glViewport(0, 0, 1 << k, 1 << k);
            glDisable(GL_BLEND);
            if (inverseMaps) plainPass(source, fetches);
            glEnable(GL_BLEND);
            for (int j = 0; j < forwardMaps; j++) plainPass(source, 1);
            source = target;
        }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    plainPass(source, 1);
    glutSwapBuffers();
}

void frame() {
    GLuint t = renderIfs();
    drawFinalOutput(t, width, height);
    glutSwapBuffers();
}

// A and B interleaved, `runs` times each; medians. Returns A's median wall ms.
double compare(const char* label, const std::function<void()>& a, const std::function<void()>& b, int runs) {
    quietly([&] {
        a();
        b();
    });
    std::vector<double> aWall, aCpu, bWall, bCpu;
    for (int r = 0; r < runs; r++) {
        timing ta = timed(a), tb = timed(b);
        aWall.push_back(ta.wallMs);
        aCpu.push_back(ta.cpuMs);
        bWall.push_back(tb.wallMs);
        bCpu.push_back(tb.cpuMs);
    }
    std::printf("%-28s %9.1f %9.1f %9.1f %9.1f %7.2f %7.2f\n", label, median(aWall), median(aCpu),
                median(bWall), median(bCpu), median(aWall) / median(bWall), median(aCpu) / median(bCpu));
    std::fflush(stdout);
    return median(aWall);
}

} // namespace

// The -bench schedule, one render of every step-th row with the inverse passes restricted and one
// whole, interleaved row by row: the sums, times five (the renders -bench makes of each row), are what
// the restriction takes off a -bench run.
void benchSchedule(int step) {
    static int row, every;
    static double restricted[2], whole[2];
    every = step;
    row = 0;
    perVertex = 0;
    presetIndex = 3;
    quietly([] { xFormList = buildPreset(); });
    quietly([] {
        runBenchmarkRows([](const char*, int) {
            if (row++ % every) return;
            for (int on : {1, 0}) {
                restrictInversePasses = on;
                timing t = timed([] { renderIfs(); });
                double* sum = on ? restricted : whole;
                sum[0] += t.wallMs / 1e3;
                sum[1] += t.cpuMs / 1e3;
            }
            restrictInversePasses = true;
        });
    });
    std::printf("-bench rows 1, %d, %d, ... (%d of %d), one render each, interleaved:\n", 1 + step,
                1 + 2 * step, (benchRowCount + step - 1) / step, benchRowCount);
    std::printf(
        "  restricted %.1f s wall, %.1f s CPU; whole passes %.1f s wall, %.1f s CPU; ratio %.2f wall, "
        "%.2f CPU\n",
        restricted[0], restricted[1], whole[0], whole[1], restricted[0] / whole[0], restricted[1] / whole[1]);
}

int main(int argc, char** argv) {
    int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    int scheduleStep =
        argc > 2 && std::string(argv[2]) == "--schedule" ? std::max(1, argc > 3 ? std::atoi(argv[3]) : 4) : 0;
    openMainWindow(&argc, argv, width, height);
    saveSnr = 0;               // no reference: frames measure the render and the window alone
    refineWhenStill = 0;       // nor a refinement of a still view
    viewOrient = cameraOrient; // the view as the window settles it

    const char* threads = std::getenv("LP_NUM_THREADS");
    double load[3] = {0, 0, 0};
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3) load[0] = -1;
        std::fclose(f);
    }
    std::printf("renderer   %s\n", (const char*)glGetString(GL_RENDERER));
    std::printf("threads    %s\n", threads ? threads
                                           : (std::to_string(std::thread::hardware_concurrency()) +
                                              " (llvmpipe default: one per core)")
                                                 .c_str());
    std::printf("load       %.2f %.2f %.2f at the start; %d interleaved runs per row, medians\n", load[0],
                load[1], load[2], runs);
    std::printf("%-28s %9s %9s %9s %9s %7s %7s\n", "frame at 1000x800", "wall ms", "CPU ms", "limit",
                "lim CPU", "ratio", "CPU rat");

    std::vector<double> presetMs(presetCount);
    for (int preset = 0; preset < presetCount; preset++)
        for (int vertex : {0, 1}) {
            if (vertex && preset != 3 && preset != 5) continue;
            perVertex = vertex;
            presetIndex = preset;
            quietly([] { xFormList = buildPreset(); });
            int fetches = fetchesPerTexel();
            char label[64];
            std::snprintf(label, sizeof label, "preset %d%s, %d fetches", preset, vertex ? " -vertex" : "",
                          vertex ? 1 : fetches);
            double ms = compare(
                label, frame, [&] { limitFrame(fetches); }, runs);
            if (!vertex) presetMs[preset] = ms;
        }
    std::printf("frame : preset 3's frame (the default mode):");
    for (int preset = 0; preset < presetCount; preset++)
        std::printf(" %d %.2f", preset, presetMs[preset] / presetMs[3]);
    std::printf("\n");

    // A frame in which only the camera moved, as the program draws it, against one final output and
    // the swap.
    perVertex = 0;
    presetIndex = 3;
    quietly([] {
        displayFrame();
        displayFrame();
    });
    GLuint shown = renderIfs();
    compare(
        "camera-only frame", [] { quietly(displayFrame); },
        [&] {
            drawFinalOutput(shown, width, height);
            glutSwapBuffers();
        },
        runs);
    std::printf("(for the camera-only row the limit is one final output and the swap)\n");

    // An edit of preset 5 (its top-level passes take a second or more on few cores) until its picture
    // is complete: drawn over frames that take input between bands of passes, against one frame.
    presetIndex = 5;
    quietly([] { displayFrame(); });
    double longest = 0;
    auto editUntilComplete = [&](double slice) {
        iterationSlice = slice;
        panelMaps[0].weight = panelMaps[0].weight == 1.0f ? 1.0001f : 1.0f;
        quietly([&] {
            do {
                timing t = timed(displayFrame);
                if (slice < 1) longest = std::max(longest, t.wallMs);
            } while (!iterationProgress().empty());
        });
    };
    compare(
        "preset 5 edit over frames", [&] { editUntilComplete(0.3); }, [&] { editUntilComplete(1e30); }, runs);
    std::printf("(the limit is the same edit drawn in one frame; the longest frame over frames %.0f ms)\n",
                longest);
    iterationSlice = 0.3;
    if (scheduleStep) benchSchedule(scheduleStep);
    return 0;
}
