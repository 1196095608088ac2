/*
 * Searches for the settings with the highest SNR by descending on its negative. tuneThrough starts
 * from the global settings and runs minimize at three step sizes; each evaluation goes through the
 * probe, which in autotune's case writes the trial values into those globals and renders.
 */
#include "measure/autotune.h"
#include "app/settings.h"
#include "measure/reference.h"
#include "render/render_ifs.h"
#include <cstdio>
#include <vector>

void minimize(vantu::Objective& f, double* x, const double* steps) {
    int n = f.dimension();
    std::vector<double> trial(x, x + n);
    double best = f.evaluate(x);
    if (!(best + 1.0 > best)) return; // infinite, NaN, or too large to improve on
    // Starting previous above best guarantees a first sweep.
    for (double previous = best + 1; best < previous;) {
        previous = best;
        for (int i = 0; i < n; i++) {
            int accepted = 0;
            for (int direction : {1, -1}) {
                for (;;) {
                    trial[i] += direction * steps[i];
                    double value = f.evaluate(trial.data());
                    if (!(value < best)) break; // NaN is never accepted
                    best = value;
                    x[i] = trial[i];
                    accepted++;
                }
                // Takes back the one rejected step, so the next direction or coordinate starts
                // from the best point.
                trial[i] = x[i];
                if (accepted > 0) break; // the negative direction only when no positive step helped
            }
        }
    }
}

void autotuner::currentParameters(double* x) {
    // The order must match applyParameters, as x carries values by position only.
    const float values[9] = {tune.x,      tune.y,      tune.z, tune.w,  texparams.x,
                             texparams.y, texparams.z, bias,   exposure};
    for (int i = 0; i < 9; i++) x[i] = values[i];
}

void autotuner::applyParameters(const double* x) {
    float* settings[9] = {&tune.x,      &tune.y,      &tune.z, &tune.w,  &texparams.x,
                          &texparams.y, &texparams.z, &bias,   &exposure};
    for (int i = 0; i < 9; i++) *settings[i] = float(x[i]);
    panelNeedsRefresh = true;
}

double autotuner::renderedSnr(const double* x) {
    applyParameters(x);
    return measureSnr(renderIfs());
}

double tuneThrough(const snrProbe& probe) {
    autotuner f(probe);
    double x[9], steps[9];
    autotuner::currentParameters(x);
    const int first = firstLevel, last = lastLevel, iterations = iterPerLevel;
    // The bound lies just under 0.001 so that rounding in the repeated product cannot lose the
    // third round.
    for (double step = 0.1; step >= 0.00099; step *= 0.1) {
        std::printf("--------------------------- Major Step ------------\n");
        // Steps carry the sign of the value: at -2 the first trial is -2.2.
        for (int i = 0; i < 9; i++) steps[i] = x[i] * step; // 0 stays 0: such a setting never moves
        minimize(f, x, steps);
        double snr = probe(x);
        std::printf("\tstep %f levels%d-%d iter%d current obj=%.3f dB\n", step, first, last, iterations, snr);
        for (int i = 0; i < 9; i++) std::printf("\tcurrent v[%d]=%f\n", i, x[i]);
    }
    // The last trial was usually a rejected one, so probing x again leaves the best values applied
    // when the probe is renderedSnr.
    return probe(x);
}

double autotune() { return tuneThrough(autotuner::renderedSnr); }
