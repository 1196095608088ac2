#pragma once

// Runs the timed series of renders into the file "bench" and ends the process.
[[noreturn]] void runBenchmark();
