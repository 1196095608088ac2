// Tuning nine rendering settings for the best SNR against the reference, by coordinate search.
#pragma once
#include <functional>

namespace vantu {

// Something to minimise over dimension() parameters.
class Objective {
  public:
    virtual int dimension() = 0;
    virtual double evaluate(const double* x) = 0;
    virtual ~Objective() {}
};

} // namespace vantu

// Cyclic coordinate search with fixed steps: a coordinate moves by whole steps while each strictly
// improves f (negative steps only when the first positive one did not help); sweeps repeat until one
// brings no strict improvement. x holds the start on entry and the best point on return.
void minimize(vantu::Objective& f, double* x, const double* steps);

// How a tuning run reaches the renderer: apply the nine values, render, and return the SNR.
using snrProbe = std::function<double(const double* x)>;

// The nine settings the tuner moves, in order: tune x y z w, texparams x y z, bias, exposure.
class autotuner : public vantu::Objective {
  public:
    explicit autotuner(snrProbe p) : probe(std::move(p)) {}
    int dimension() override { return 9; }
    double evaluate(const double* x) override { return -probe(x); } // minus the SNR at x
    static void applyParameters(const double* x);
    static void currentParameters(double* x);
    // Applies x, renders and measures: what every evaluation of a run in one piece does.
    static double renderedSnr(const double* x);

  private:
    snrProbe probe;
};

// Three major steps with steps of 0.1, 0.01 and 0.001 of each value, from the current settings; every
// SNR goes through probe. Returns the final SNR.
double tuneThrough(const snrProbe& probe);

// The whole run in one piece; returns the final SNR.
double autotune();
