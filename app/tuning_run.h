// "Tune SNR" spread over frames: the search runs on a thread of its own and hands every evaluation to
// the frame loop, which renders and measures a few per frame and draws the best settings so far in
// between. The evaluations, the printed lines and the result are those of the run in one piece.
#pragma once

struct tuningProgress {
    bool running = false;
    int evaluations = 0;
    int coordinate = -1; // the setting the last evaluation moved, -1 when none
    double startSnr = 0, bestSnr = 0;
};

// Starts a run from the current settings.
void startTuning();
// Renders and measures the waiting evaluations for about `seconds` (at least one), then applies the
// best settings found so far. At the run's end the final settings stay applied and it is over.
void stepTuning(double seconds);
// Ends a run early (the box unticked, ESC): no more renders, the best settings found stay.
void stopTuning();
tuningProgress tuningState();
// The panel's label of coordinate i ("*", "+", … "exposure").
const char* tunedSettingLabel(int i);
