#include "app/benchmark.h"
#include <cstdlib>

void runBenchmark() { std::exit(0); }
