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
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

int refineWhenStill = 1;

namespace {

// Below this many samples a pixel the texture iteration's start-up picture can be the better one
// (bench/refinement_crossover.sh: with the truth's own estimate, the chaos game passes it at 4 samples
// a pixel for presets 0 to 5 and at 32 for preset 6).
constexpr double shownFromSamplesPerPixel = 32;
// A run stops sharpening here: the ground truth's own count.
constexpr double enoughSamplesPerPixel = groundTruthSamplesPerPixel;
constexpr double stillSeconds = 0.2;

struct refinementRun {
    std::atomic<bool> stop{false};
    std::thread worker;
    std::mutex lock;
    std::vector<uint8_t> rgb; // the latest toned picture, top row first
    bool fresh = false;
    double samplesPerPixel = 0, samplesPerSecond = 0;
    int width = 0, height = 0;
    bool inColour = false;
    fieldFlame flame;                  // a design with the field's look, read by this run's thread only
    std::atomic<bool> finished{false}; // its thread has nothing left to do: joining it cannot wait
    std::string stopped; // why it stopped before its end, for the View line: no orbit point fell in
                         // view (orbits that blow up, a camera looking away), or too little memory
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
    const int width = options.width, height = options.height;
    // The counts in two independent halves, as the ground truth draws them, so that the density estimate
    // can be the one the truth will choose: a fixed one converges to a picture smoother or noisier than
    // the truth. The picture is toned from their sum.
    const size_t pixels = size_t(width) * height;
    std::vector<uint64_t> halves[2] = {std::vector<uint64_t>(pixels, 0), std::vector<uint64_t>(pixels, 0)},
                          colour;
    if (flame) colour.assign(pixels * 3, 0);
    double spp = 0, halfSpp[2] = {0, 0};
    uint64_t hits = 0;
    // Choosing the estimate and toning run beside the next rounds, on copies of the counts, so that the
    // sampling never waits for them. One such job at a time; only it reads and writes these three.
    halvesCeilings earlier, latest;
    densityEstimator estimator; // until the first choice
    std::future<void> side;
    double chosenEach = 0, tonedSpp = 0;
    auto start = std::chrono::steady_clock::now(), lastTone = start;
    // Rounds of 16 samples a pixel at first, so that the first picture comes after two, then each pair
    // of rounds as large as all before it, up to 64 a round: at 1000 x 800 on 15 threads a round's
    // set-up (threads, their counts, adding them up) costs about as much as 8 samples a pixel (rounds
    // of 8 at first reached 25 dB about 7 % later on preset 0). But no
    // round is longer than about a quarter of a second at the rate the last one ran (15 M samples a
    // second a thread before the first): a stopped run's thread finishes its round unseen, and holds
    // its counts and threads until then. The halves take turns, a pair of rounds of one size at a time.
    double rate = 15e6 * options.threads, chunk = 0;
    for (uint64_t round = 1; !run->stop && spp < enoughSamplesPerPixel; round++) {
        const int half = int(round % 2);
        if (half == 1) chunk = std::min(std::clamp(spp / 2, 16.0, 64.0), rate * 0.25 / double(pixels));
        options.seed = round;
        options.samplesPerPixel = chunk;
        chaosResult r = flame ? runFieldChaosGame(*flame, options) : runChaosGame(maps, options);
        if (r.seconds > 0 && r.samples > 0) rate = double(r.samples) / r.seconds;
        for (size_t i = 0; i < pixels; i++) hits += r.counts[i], halves[half][i] += r.counts[i];
        for (size_t i = 0; i < colour.size() && i < r.colour.size(); i++) colour[i] += r.colour[i];
        spp += chunk;
        halfSpp[half] += chunk;
        if (hits == 0 && spp >= shownFromSamplesPerPixel) { // a black picture is no better than the texture
            std::lock_guard<std::mutex> hold(run->lock);
            char why[120];
            std::snprintf(why, sizeof why, "no orbit point in view after %.0f samples a pixel", spp);
            run->stopped = why;
            run->samplesPerPixel = spp;
            break;
        }
        const bool last = spp >= enoughSamplesPerPixel;
        const auto now = std::chrono::steady_clock::now();
        // The estimate is chosen again each time the halves, equal, have doubled since the last choice.
        const bool choose = !flame && halfSpp[0] == halfSpp[1] && halfSpp[0] >= std::max(8.0, 2 * chosenEach);
        // Toned when it first passes the texture picture, then whenever its samples have grown by a
        // quarter (the first seconds, when each round adds most) or a quarter of a second has passed, and
        // at the last round: a tone costs the sampling little, since the sampling runs at a lower priority.
        const bool tone =
            spp >= shownFromSamplesPerPixel &&
            (spp >= 1.25 * tonedSpp || now - lastTone >= std::chrono::milliseconds(250) || last);
        if (!choose && !tone) continue;
        if (side.valid()) {
            // Busy: a later round asks again; but the first picture waits for the choice before it,
            // and the last for everything.
            if (!last && tonedSpp > 0 && side.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                continue;
            side.get();
        }
        if (choose) chosenEach = halfSpp[0];
        if (tone) tonedSpp = spp, lastTone = now;
        std::vector<uint64_t> a, b, c, cc;
        if (choose) a = halves[0], b = halves[1];
        if (tone) {
            c.resize(pixels);
            for (size_t i = 0; i < pixels; i++) c[i] = halves[0][i] + halves[1][i];
            cc = colour;
        }
        const double seconds = std::chrono::duration<double>(now - start).count(), each = halfSpp[0];
        side = std::async(std::launch::async, [&, choose, tone, spp, seconds, each, a = std::move(a),
                                               b = std::move(b), c = std::move(c), cc = std::move(cc)] {
            if (choose) {
                earlier = latest;
                latest = measureHalves(a, b, width, height, each, 4, negative);
                estimator = foreseenEstimator(latest, earlier);
            }
            if (!tone) return;
            std::vector<uint8_t> rgb = flame ? toneFieldBuckets(c, cc, width, height, spp, *flame)
                                             : toneDensity(estimateDensity(c, width, height, spp, estimator),
                                                           4, negative, 200 / spp);
            std::lock_guard<std::mutex> hold(run->lock);
            run->rgb = std::move(rgb);
            run->fresh = true;
            run->samplesPerPixel = spp;
            run->samplesPerSecond = seconds > 0 ? spp * width * height / seconds : 0;
        });
    }
    if (side.valid()) side.get();
    run->finished = true;
}

void stopRun() {
    if (!current) return;
    current->stop = true;
    retired.push_back(std::move(current));
    shown = false;
}

// Joins the stopped runs whose threads are done, or all of them (at exit). The frame loop never waits
// for a round to end.
void joinFinished(bool all) {
    for (auto r = retired.begin(); r != retired.end();)
        if (all || (*r)->finished) {
            if ((*r)->worker.joinable()) (*r)->worker.join();
            r = retired.erase(r);
        } else {
            ++r;
        }
}

void stopAll() {
    stopRun();
    for (auto& r : retired) r->stop = true;
    joinFinished(true);
}

void startRun(int width, int height) {
    static bool cleanUpAtExit = (std::atexit(stopAll), true); // no thread may outlive main
    (void)cleanUpAtExit;
    joinFinished(false);
    current = std::make_unique<refinementRun>();
    current->width = width;
    current->height = height;
    chaosOptions options;
    options.width = width;
    options.height = height;
    // Every core, sampling at a lowered priority: the frame loop needs a core only while it draws, and
    // gets one at once (on 2 cores, keeping one free for it halved the rate of a still window).
    options.threads = allowedCores();
    options.lowPriority = true;
    viewThrough(options, cameraPos, viewOrient); // the start-up view bins as the reference does
    // The field's colour and tone where the design has them and the camera looks straight down (the
    // field's views are such; a tilted camera is refined in grey).
    current->inColour = asFieldFlame(currentDesign(), current->flame);
    // What a run holds at its peak, over the chaos game's own: its counts' two halves, the side job's
    // copies of them and of their sum, and while it chooses, four candidates' two pictures (a density, a tone
    // and a grey byte each); in colour, the colour sums and their copy too.
    const double pixels = double(width) * height;
    const double need =
        (current->inColour ? fieldChaosMemoryBytes(options) + pixels * 2 * 24 : chaosMemoryBytes(options)) +
        pixels * (5 * 8 + 8 * (8 + 3 + 1));
    if (need > availableMemoryBytes()) {
        char why[160];
        std::snprintf(why, sizeof why, "it needs %.0f MB for a %dx%d window, but only %.0f MB are free",
                      need / 1e6, width, height, availableMemoryBytes() / 1e6);
        current->stopped = why;
        current->finished = true;
        return;
    }
    current->worker = std::thread(work, current.get(), xFormList, options, exposure < 0,
                                  current->inColour ? &current->flame : nullptr);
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
    if (!current->stopped.empty())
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
        joinFinished(false);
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
    if (!current->stopped.empty()) return "texture iteration; refinement stopped: " + current->stopped;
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
