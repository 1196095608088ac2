#include "app/tuning_run.h"
#include "measure/autotune.h"
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// The hand-off: the search thread posts the nine values of an evaluation and waits for its SNR.
std::mutex lock;
std::condition_variable changed;
bool requested = false, answered = false, finished = false, stopping = false;
double request[9], answer = 0;
// Never destroyed: a process that ends during a run (a fatal error) must not abort in its destructor.
std::thread* search = nullptr;

tuningProgress progress;
double best[9];

double probeFromThread(const double* x) {
    std::unique_lock<std::mutex> l(lock);
    std::copy(x, x + 9, request);
    requested = true;
    answered = false;
    changed.notify_all();
    changed.wait(l, [] { return answered; });
    return answer;
}

// Waits for the next evaluation or the end of the run; false at the end.
bool nextRequest(double* x) {
    std::unique_lock<std::mutex> l(lock);
    changed.wait(l, [] { return requested || finished; });
    if (!requested) return false;
    std::copy(request, request + 9, x);
    return true;
}

void answerRequest(double snr) {
    std::lock_guard<std::mutex> l(lock);
    answer = snr;
    requested = false;
    answered = true;
    changed.notify_all();
}

void endRun() {
    search->join();
    delete search;
    search = nullptr;
    progress.running = false;
    autotuner::applyParameters(best);
    std::printf("Tuning %s after %d evaluations: SNR %.3f dB at the start, %.3f dB now\n",
                stopping ? "stopped" : "finished", progress.evaluations, progress.startSnr, progress.bestSnr);
}

// Serves one evaluation: rendered and measured, or, once stopping, answered at once as the worst.
bool serveOne() {
    double x[9];
    if (!nextRequest(x)) return false;
    if (stopping) {
        answerRequest(-INFINITY);
        return true;
    }
    double snr = autotuner::renderedSnr(x);
    progress.coordinate = -1;
    for (int i = 0; i < 9 && progress.evaluations > 0; i++)
        if (x[i] != best[i]) progress.coordinate = i;
    if (progress.evaluations++ == 0) progress.startSnr = snr;
    if (progress.evaluations == 1 || snr > progress.bestSnr) {
        progress.bestSnr = snr;
        std::copy(x, x + 9, best);
    }
    answerRequest(snr);
    return true;
}

} // namespace

void startTuning() {
    requested = answered = finished = stopping = false;
    progress = tuningProgress();
    progress.running = true;
    autotuner::currentParameters(best);
    search = new std::thread([] {
        tuneThrough(probeFromThread);
        std::lock_guard<std::mutex> l(lock);
        finished = true;
        changed.notify_all();
    });
}

void stepTuning(double seconds) {
    if (!progress.running) return;
    auto start = std::chrono::steady_clock::now();
    do {
        if (!serveOne()) {
            endRun();
            return;
        }
    } while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds);
    autotuner::applyParameters(best); // what the frame shows until the next evaluations
}

void stopTuning() {
    if (!progress.running) return;
    stopping = true;
    while (serveOne()) {
    }
    endRun();
}

tuningProgress tuningState() { return progress; }

const char* tunedSettingLabel(int i) {
    static const char* const labels[9] = {"*",     "+",        "gamma", "initoff", "tex X",
                                          "tex Y", "texscale", "bias",  "exposure"};
    return i >= 0 && i < 9 ? labels[i] : "";
}
