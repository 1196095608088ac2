#include "app/refinement.h"
#include "app/camera.h"
#include "app/panel.h"
#include "app/settings.h"
#include "ifs/ifs_list.h"
#include "ifs/design.h"
#include "ifs/field_flame.h"
#include "ifs/flame_file.h"
#include "measure/chaos_game.h"
#include "measure/density_estimate.h"
#include "measure/field_chaos_game.h"
#include "measure/field_tone.h"
#include <GL/freeglut.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

int refineWhenStill = 1;

namespace {

// Below this many samples a pixel the texture iteration's start-up picture can be the better one
// (bench/refinement_crossover.sh: the chaos game passes it at 0.5 samples a pixel for presets 1, 3, 4
// and 5, at 8 for preset 0, 16 for preset 2 and 32 for preset 6).
constexpr double shownFromSamplesPerPixel = 32;
// A run stops sharpening here: the ground truth's own count.
constexpr double enoughSamplesPerPixel = 2000;
constexpr double stillSeconds = 0.5;

struct refinementRun {
    std::atomic<bool> stop{false};
    std::thread worker;
    std::mutex lock;
    std::vector<uint8_t> rgb; // the latest toned picture, top row first
    bool fresh = false;
    double samplesPerPixel = 0, samplesPerSecond = 0;
    int width = 0, height = 0;
    bool inColour = false;
    bool nothingInView = false; // it stopped: no orbit point fell in view (orbits that blow up, a
                                // camera that looks away from the attractor)
};

std::unique_ptr<refinementRun> current;
std::vector<std::unique_ptr<refinementRun>> retired; // stopped, their threads finishing a chunk
GLuint texture = 0;
bool shown = false;
auto stillSince = std::chrono::steady_clock::now();
bool wasStill = false;

// A design with the field's look seen from straight above: the field's chaos game in the design's
// palette and tone, its view the camera's (as Save writes it).
void work(refinementRun* run, std::vector<xForm> maps, chaosOptions options, bool negative,
          const fieldFlame* flame) {
    std::vector<uint64_t> counts(size_t(options.width) * options.height, 0), colour;
    if (flame) colour.assign(counts.size() * 3, 0);
    double spp = 0;
    uint64_t hits = 0;
    bool toned = false;
    auto start = std::chrono::steady_clock::now(), lastTone = start;
    // Samples a pixel a round: small at first, so that the first picture comes soon, then doubling to 8,
    // so that the rounds' set-up (threads, their counts) costs little. A stopped run finishes its round
    // unseen.
    double chunk = 0.25;
    for (uint64_t round = 1; !run->stop && spp < enoughSamplesPerPixel;
         round++, chunk = std::min(2 * chunk, 8.0)) {
        options.seed = round;
        options.samplesPerPixel = chunk;
        chaosResult r = flame ? runFieldChaosGame(*flame, options) : runChaosGame(maps, options);
        for (size_t i = 0; i < counts.size(); i++) hits += r.counts[i], counts[i] += r.counts[i];
        for (size_t i = 0; i < colour.size() && i < r.colour.size(); i++) colour[i] += r.colour[i];
        spp += chunk;
        if (hits == 0 && spp >= shownFromSamplesPerPixel) { // a black picture is no better than the texture
            std::lock_guard<std::mutex> hold(run->lock);
            run->nothingInView = true;
            run->samplesPerPixel = spp;
            return;
        }
        auto now = std::chrono::steady_clock::now();
        // Toned when it first passes the texture picture, then twice a second, and at the last round.
        bool due = !toned || now - lastTone >= std::chrono::milliseconds(500) || spp >= enoughSamplesPerPixel;
        if (spp < shownFromSamplesPerPixel || !due) continue;
        toned = true;
        lastTone = now;
        densityEstimator estimator;
        std::vector<uint8_t> rgb =
            flame ? toneFieldBuckets(counts, colour, options.width, options.height, spp, *flame)
                  : toneDensity(estimateDensity(counts, options.width, options.height, spp, estimator), 4,
                                negative, 200 / spp);
        double seconds = std::chrono::duration<double>(now - start).count();
        std::lock_guard<std::mutex> hold(run->lock);
        run->rgb = std::move(rgb);
        run->fresh = true;
        run->samplesPerPixel = spp;
        run->samplesPerSecond = seconds > 0 ? spp * options.width * options.height / seconds : 0;
    }
}

void stopRun() {
    if (!current) return;
    current->stop = true;
    retired.push_back(std::move(current));
    shown = false;
}

void joinFinished() {
    for (auto& r : retired)
        if (r->worker.joinable()) r->worker.join(); // stopped: at most a chunk and a tone away
    retired.clear();
}

void stopAll() {
    stopRun();
    for (auto& r : retired) r->stop = true;
    joinFinished();
}

void startRun(int width, int height) {
    static bool cleanUpAtExit = (std::atexit(stopAll), true); // no thread may outlive main
    (void)cleanUpAtExit;
    joinFinished();
    current = std::make_unique<refinementRun>();
    current->width = width;
    current->height = height;
    chaosOptions options;
    options.width = width;
    options.height = height;
    options.threads = std::max(1, allowedCores() - 1); // one core for the window
    viewThrough(options, cameraPos, viewOrient);       // the start-up view bins as the reference does
    // The field's colour and tone where the design has them and the camera looks straight down (the
    // field's views are such; a tilted camera is refined in grey).
    static fieldFlame flame; // read by this run's thread only; the next run starts after it is stopped
    // Every earlier run was joined above: none reads the flame any more.
    current->inColour = asFieldFlame(currentDesign(), flame);
    current->worker = std::thread(work, current.get(), xFormList, options, exposure < 0,
                                  current->inColour ? &flame : nullptr);
}

// The redisplays of one run: a run's timer ends with it, so that runs started one after another do not
// each leave a chain of redisplays behind.
int runNumber = 0;

// Timers redraw the main window by name: a timer runs with whichever window was current last, which
// after a click in the panel is the panel.
void redisplayWhileRefining(int run) {
    if (!current || run != runNumber) return;
    redrawMain();
    std::lock_guard<std::mutex> hold(current->lock);
    if (current->nothingInView)
        refreshPanel(); // the View line says why the texture stays
    else if (current->samplesPerPixel < enoughSamplesPerPixel)
        glutTimerFunc(250, redisplayWhileRefining, run);
}

// One redisplay a little later, however many frames ask: the frame loop draws only when something
// asks, so a window whose last change was drawn would otherwise never look again and never refine.
bool lookPending = false;
void lookAgainSoon() {
    if (lookPending) return;
    lookPending = true;
    glutTimerFunc(
        100,
        [](int) {
            lookPending = false;
            redrawMain();
        },
        0);
}

} // namespace

GLuint refinedPicture(bool still, int width, int height) {
    auto now = std::chrono::steady_clock::now();
    if (!still || !refineWhenStill || (current && (current->width != width || current->height != height))) {
        stopRun();
        if (retired.size() > 4) joinFinished();
        wasStill = false;
        if (refineWhenStill) lookAgainSoon();
        return 0;
    }
    if (!wasStill) {
        wasStill = true;
        stillSince = now;
    }
    if (!current) {
        if (now - stillSince < std::chrono::duration<double>(stillSeconds)) {
            lookAgainSoon(); // until the moment has passed
            return 0;
        }
        startRun(width, height);
        glutTimerFunc(250, redisplayWhileRefining, ++runNumber);
        return 0;
    }
    std::lock_guard<std::mutex> hold(current->lock);
    if (current->fresh) {
        current->fresh = false;
        if (!texture) glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, width, height, 0, GL_RGB, GL_UNSIGNED_BYTE,
                     current->rgb.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        shown = true;
    }
    return shown ? texture : 0;
}

std::string refinementStatus() {
    if (!current) return "texture iteration";
    std::lock_guard<std::mutex> hold(current->lock);
    char line[160];
    if (current->nothingInView) {
        std::snprintf(
            line, sizeof line,
            "texture iteration; refinement stopped: no orbit point in view after %.0f samples a pixel",
            current->samplesPerPixel);
        return line;
    }
    if (!shown) return "texture iteration";
    std::snprintf(line, sizeof line, "refined%s: %.0f samples a pixel, %.0f M samples/s",
                  current->inColour ? " in the field's colour" : "", current->samplesPerPixel,
                  current->samplesPerSecond / 1e6);
    return line;
}

void takeNoRefineOption(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--no-refine") == 0)
            refineWhenStill = 0;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
}
