#include "engine/core/worker_count.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace qxe {

namespace {

constexpr int kMaxWorkers = 256;

int available_processors() {
    // The processors this process may run on (taskset, a container's cpuset), not the machine's.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

}  // namespace

int worker_count_from(const char *setting, int processors) {
    int fallback = std::clamp(processors, 1, kMaxWorkers);
    if (setting == nullptr || *setting == '\0') return fallback;
    const char *end = setting + std::strlen(setting);
    int n = 0;
    auto [p, ec] = std::from_chars(setting, end, n);
    if (ec != std::errc{} || p != end || n < 1 || n > kMaxWorkers) return fallback;
    return n;
}

int worker_count() {
    static const int count = worker_count_from(std::getenv("QX_WORKERS"), available_processors());
    return count;
}

}  // namespace qxe
