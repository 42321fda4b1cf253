// How many worker threads the engine's parallel stages use.
//
// By default one per processor the process may run on; the environment variable QX_WORKERS
// (a whole number from 1 to 256) sets it for tests and benchmarks. 1 means no worker threads:
// every stage runs on the caller's thread, as a one-core machine would run it.
#pragma once

namespace qxe {

// The worker count, read once per process (the first call) and kept.
int worker_count();

// Reads the count from a QX_WORKERS value and the processors available; exposed for tests.
// A missing, empty or invalid value gives `processors` (at least 1, at most 256).
int worker_count_from(const char *setting, int processors);

}  // namespace qxe
