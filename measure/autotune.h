// Tuning nine rendering settings for the best SNR against the reference, by coordinate search.
#pragma once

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

// The nine settings the tuner moves, in order: tune x y z w, texparams x y z, bias, exposure.
class autotuner : public vantu::Objective {
  public:
    int dimension() override { return 9; }
    double evaluate(const double* x) override; // minus the SNR after applying x
    static void applyParameters(const double* x);
    static void currentParameters(double* x);
};

// Three major steps with steps of 0.1, 0.01 and 0.001 of each value; returns the final SNR.
double autotune();
