/*
 * Gives the worker count: a chosen number first, else one per core.
 */
#include "core/parallel.h"

#include <atomic>

namespace {
std::atomic<int> chosen_workers{0};
}

int worker_count() {
    const int chosen = chosen_workers.load(std::memory_order_relaxed);
    if (chosen > 0) return chosen;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores ? int(cores) : 1;
}

// A negative n becomes 0, meaning no choice.
void set_worker_count(int n) { chosen_workers.store(n < 0 ? 0 : n, std::memory_order_relaxed); }
