// "-bench": a fixed series of timed renders of the start-up IFS, one row per measurement in "bench".
#pragma once

constexpr int benchRowCount = 431;

// Writes one row for the current settings: the label (format with count), the median time of five
// renders in seconds, and two SNR measurements of the last render.
void benchMeasure(const char* format, int count);

// Sets the levels and iterations of each of the 431 rows in order and calls measure for each.
void runBenchmarkRows(void (*measure)(const char* format, int count));

// Needs the reference; writes every row, then ends the process with status 0.
[[noreturn]] void runBenchmark();
