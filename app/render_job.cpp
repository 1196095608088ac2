/*
 * Renders the current design to a numbered PNG on one background thread while the window goes on
 * working. startRenderJob checks the request and the memory, takes a snapshot of design, camera
 * and maps, and hands copies to render, which samples in rounds, tones the sums and writes the
 * file. The two threads share the atomic flags running and cancelled, and the status line under
 * its mutex. The worker handle has no guard, so starting and waiting belong to one thread.
 */
#include "app/render_job.h"
#include "app/save_image.h"
#include "app/camera.h"
#include "app/settings.h"
#include "ifs/design.h"
#include "ifs/field_flame.h"
#include "ifs/flame_file.h"
#include "ifs/ifs_list.h"
#include "measure/bucket_picture.h"
#include "measure/chaos_game.h"
#include "measure/density_estimate.h"
#include "measure/field_chaos_game.h"
#include "measure/field_tone.h"
#include "measure/foreseeing_run.h"
#include "measure/png_file.h"
#include "measure/raw_buckets.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::thread worker;
// Set before the thread starts and cleared by render after its last status line, so whoever sees
// running false also finds the outcome in status.
std::atomic<bool> running{false}, cancelled{false};
std::mutex lock;
std::string status; // guarded by lock

void say(const std::string& line) {
    std::lock_guard<std::mutex> hold(lock);
    status = line;
}

// Rounds of a few samples a pixel until the asked quality: each round a run of its own seed, their
// counts added, so that a cancel waits for one round at the most. Quorrin's grey picture is drawn in two
// halves, so that its density estimate is the one the ground truth will choose.
void render(renderRequest request, rawBuckets raw, std::vector<xForm> maps, fieldFlame flame, bool inColour,
            bool negative, chaosOptions options) {
    auto start = std::chrono::steady_clock::now();
    // A fiftieth of the total a round, but no less than one sample a pixel unless the total itself
    // is smaller: 1000 gives 50 rounds of 20, 10 gives 10 rounds of 1, and 0.5 a single round.
    const double total = request.samplesPerPixel, chunk = std::max(total / 50, std::min(total, 1.0));
    int rounds = 0;
    // Before each round: whether to go on, and the progress line.
    auto goOn = [&](double share) {
        if (cancelled) {
            say("Render cancelled: nothing written.");
            running = false;
            return false;
        }
        // At share 0 there is no rate to extrapolate from and the division would fail. Later, 30 s
        // spent at a share of 0.25 foretells 30 * 0.75 / 0.25 = 90 s left.
        if (share > 0) {
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            char line[160];
            std::snprintf(line, sizeof line, "Rendering %dx%d: %.0f %% of %g samples a pixel, %.0f s left",
                          raw.width, raw.height, 100 * share, total, seconds * (1 - share) / share);
            say(line);
        }
        rounds++;
        return true;
    };
    double done = 0;
    if (inColour) {
        raw.counts.assign(size_t(options.width) * options.height, 0);
        raw.colour.assign(raw.counts.size() * 3, 0);
        for (uint64_t round = 1; done < total; round++) {
            if (!goOn(done / total)) return;
            options.seed = round;
            // The last round is cut to what remains: a total of 2.5 runs as 1, 1 and 0.5.
            options.samplesPerPixel = std::min(chunk, total - done);
            chaosResult r = runFieldChaosGame(flame, options);
            for (size_t i = 0; i < raw.counts.size(); i++) raw.counts[i] += r.counts[i];
            for (size_t i = 0; i < raw.colour.size() && i < r.colour.size(); i++)
                raw.colour[i] += r.colour[i];
            done += options.samplesPerPixel;
        }
    } else {
        chaosResult r;
        densityEstimator estimator;
        // Here the options carry the whole total and the round size goes separately; goOn is
        // called back to count rounds, report progress and pass on a cancel.
        options.samplesPerPixel = total;
        if (!foreseeingChaosGame(maps, options, 1, negative, chunk, goOn, r, estimator)) return;
        raw.counts = std::move(r.counts);
        // The estimator chosen during sampling reaches toneBuckets only through this line, so it
        // must be set before toning.
        raw.tone = quorrinToneLine(4, negative, estimator);
        done = total;
    }
    raw.samplesPerPixel = done;
    std::vector<uint8_t> rgb;
    std::string error;
    if (inColour) {
        rgb = toneFieldBuckets(raw.counts, raw.colour, raw.width, raw.height, done, flame);
    } else if (!toneBuckets(raw, rgb, error)) {
        say("Render failed: " + error);
        running = false;
        return;
    }
    const std::vector<uint8_t> bottomFirst = bottomRowFirst(rgb, raw.width, raw.height);
    char renderer[160];
    std::snprintf(renderer, sizeof renderer, "chaos game: %g samples a pixel, %d rounds, %d threads%s", total,
                  rounds, options.threads, inColour ? ", the field's colour and tone" : "");
    // The next free number: a name another program takes meanwhile moves it on.
    for (int n = highestNumber("", "render", {".png"}) + 1, tries = 0; tries < 1000; n++, tries++) {
        char name[32];
        std::snprintf(name, sizeof name, "render%03d.png", n);
        bool taken = false;
        if (writePng(name, bottomFirst.data(), raw.width, raw.height, raw.design, error, &taken, renderer)) {
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            char line[200];
            std::snprintf(line, sizeof line, "Rendered '%s' (%dx%d, %g samples a pixel%s) in %.1f s.", name,
                          raw.width, raw.height, total, inColour ? ", the field's colour" : "", seconds);
            say(line);
            running = false;
            return;
        }
        // Only a taken name is worth another number; any other failure ends the search and leaves
        // its reason in error.
        if (!taken) break;
    }
    say("Render failed: the picture could not be written: " + error);
    running = false;
}

} // namespace

// Fills message on every path. A refusal starts no thread and leaves the previous job's status
// line standing.
bool startRenderJob(const renderRequest& request, std::string& message) {
    if (running) {
        message = "A render is running; cancel it first.";
        return false;
    }
    // Written as !(x > 0) so that a NaN quality is refused too; x <= 0 would let it through.
    if (request.width < 1 || request.height < 1 || request.width > 16384 || request.height > 16384 ||
        !(request.samplesPerPixel > 0) || request.samplesPerPixel > 1e6) {
        message =
            "Render: the size is 1 to 16384 a side and the quality above 0 and at most 1000000 samples a "
            "pixel.";
        return false;
    }
    // Assigning to a std::thread that is still joinable ends the program, so even a finished
    // worker must be joined first.
    if (worker.joinable()) worker.join(); // the last one has ended
    design d = currentDesign();
    rawBuckets raw;
    raw.design = flameXml(d);
    raw.width = request.width;
    raw.height = request.height;
    chaosOptions options;
    options.width = request.width;
    options.height = request.height;
    options.threads = allowedCores(); // sampling at a lowered priority, so the window keeps its core
    options.lowPriority = true;
    viewThrough(options, cameraPos, viewOrient);
    fieldFlame flame;
    const bool inColour = asFieldFlame(d, flame);
    // A double, because the byte counts outgrow an int: 16384 x 16384 is 268 million pixels, and
    // the grey picture takes 120 bytes for each on top of the chaos game's own.
    const double pixels = double(options.width) * options.height;
    // The grey picture's halves and, while their estimate is foreseen, four candidates' two pictures (a
    // density, a tone and a grey byte each).
    double need =
        (inColour ? fieldChaosMemoryBytes(options) : chaosMemoryBytes(options) + (2 * 8 + 8 * 12) * pixels) +
        8.0 * pixels;
    if (need > availableMemoryBytes()) {
        message = "Render: " + std::to_string(request.width) + "x" + std::to_string(request.height) +
                  " needs " + std::to_string(int(need / 1e6)) + " MB, but only " +
                  std::to_string(int(availableMemoryBytes() / 1e6)) + " MB are free; choose a smaller size.";
        return false;
    }
    // The static registers the handler once, however many jobs follow. It cancels before it joins,
    // so that exit does not sit through the remaining rounds.
    static bool waitAtExit = (std::atexit([] {
                                  cancelled = true;
                                  waitForRenderJob();
                              }),
                              true); // no thread may outlive main
    (void)waitAtExit;
    // A cancel left over from an earlier job would otherwise end this one at its first round. The
    // status line, too, is set before the thread starts, so that it cannot overwrite the worker's
    // own.
    cancelled = false;
    running = true;
    say("Rendering " + std::to_string(request.width) + "x" + std::to_string(request.height) + " ...");
    // std::thread copies its arguments, so later edits to the maps or the camera do not reach a
    // running render.
    worker = std::thread(render, request, raw, xFormList, flame, inColour, exposure < 0, options);
    message = "Rendering " + std::to_string(request.width) + "x" + std::to_string(request.height) +
              (inColour ? " in the field's colour" : "") + ".";
    return true;
}

void cancelRenderJob() { cancelled = true; }

bool renderJobRunning() { return running; }

std::string renderJobStatus() {
    std::lock_guard<std::mutex> hold(lock);
    return status;
}

// Without a cancel first, this blocks until the whole picture is done; with no thread to join it
// returns at once.
void waitForRenderJob() {
    if (worker.joinable()) worker.join();
}
