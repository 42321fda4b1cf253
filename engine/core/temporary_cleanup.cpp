#include "engine/core/temporary_cleanup.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace qxe {

namespace {

// A signal handler may only read plain memory: a fixed table of paths, each valid while its flag
// is set.
constexpr int kSlots = 64;
struct Slot {
    char path[PATH_MAX];
    volatile sig_atomic_t used;
};
Slot g_slots[kSlots];
std::mutex g_slots_mutex;
std::once_flag g_handlers_once;

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGPIPE};

extern "C" void remove_temporaries_and_die(int signal_number) {
    for (Slot &s : g_slots)
        if (s.used) ::unlink(s.path);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
    ::raise(signal_number);
}

void install_handlers() {
    for (int signal_number : kSignals) {
        struct sigaction current;
        if (::sigaction(signal_number, nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = remove_temporaries_and_die;
        sigemptyset(&action.sa_mask);
        for (int other : kSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signal_number, &action, nullptr);
    }
}

}  // namespace

int remember_temporary(const std::string &path) {
    if (path.size() >= PATH_MAX) return -1;
    std::call_once(g_handlers_once, install_handlers);
    std::lock_guard<std::mutex> lock(g_slots_mutex);
    for (int i = 0; i < kSlots; ++i) {
        if (g_slots[i].used) continue;
        std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        g_slots[i].used = 1;
        return i;
    }
    return -1;
}

void forget_temporary(int slot) {
    if (slot < 0 || slot >= kSlots) return;
    std::lock_guard<std::mutex> lock(g_slots_mutex);
    g_slots[slot].used = 0;
}

}  // namespace qxe
