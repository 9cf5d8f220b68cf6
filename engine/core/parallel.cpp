/*
 * Decides how many workers a computation gets, and runs a body on a thread that a stopped caller
 * can leave behind. The count is a chosen number or else the CPUs of the affinity mask, lowered by
 * the tightest cgroup quota. run_apart shares one record between caller and thread: on a stop the
 * caller marks the run as left, counts it in left_running and throws, and the thread uncounts it
 * when it ends.
 */
#include "core/parallel.h"

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "core/stop.h"

namespace {
std::atomic<int> chosen_workers{0};
// -1 refuses no thread; otherwise threads numbered from this value up are refused.
std::atomic<int> refused_from{-1};
std::atomic<long> refused_starts{0};

// CPUs in the affinity mask; 0 where it cannot be had.
int affinity_cpus() {
    cpu_set_t fixed;
    if (sched_getaffinity(0, sizeof fixed, &fixed) == 0) return CPU_COUNT(&fixed);
    // The kernel's mask is wider than the fixed set (EINVAL): grow until it fits.
    for (int cpus = 2 * CPU_SETSIZE; errno == EINVAL && cpus <= (1 << 22); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (!set) return 0;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        const int count = sched_getaffinity(0, size, set) == 0 ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (count) return count;
    }
    return 0;
}

bool read_text(const std::string& path, std::string& text) {
    std::ifstream in(path);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// floor(quota / period) of a cpu.max text, at least 1; 0 for "max" or what does not parse.
long long quota_cpus(const std::string& cpu_max) {
    long long quota = 0, period = 0;
    char rest = 0;
    // A line feed after the period fills rest, so results 2 and 3 both pass, while "max" fails at
    // the first number. "150000 100000" gives 1; "50000 100000" gives 0, raised to 1.
    if (std::sscanf(cpu_max.c_str(), "%lld %lld%c", &quota, &period, &rest) < 2) return 0;
    if (quota <= 0 || period <= 0) return 0;
    return quota / period ? quota / period : 1;
}
}  // namespace

// Takes the smallest quota from the process's own group up to the root, since a parent's limit
// binds its children too; 0 means that no limit was found.
int cgroup_cpu_limit(const std::string& root, const std::string& self_cgroup) {
    std::string group;
    for (std::size_t at = 0; at < self_cgroup.size();) {
        std::size_t end = self_cgroup.find('\n', at);
        if (end == std::string::npos) end = self_cgroup.size();
        if (self_cgroup.compare(at, 3, "0::") == 0)
            group = self_cgroup.substr(at + 3, end - at - 3);
        at = end + 1;
    }
    if (group.empty() || group[0] != '/') return 0;
    // A group outside the mounted hierarchy (a path through "..") has only the root to go by.
    if (group.find("/..") != std::string::npos) group = "/";
    long long least = 0;
    for (;;) {
        while (group.size() > 1 && group.back() == '/') group.pop_back();
        std::string cpu_max;
        if (read_text(root + (group == "/" ? "" : group) + "/cpu.max", cpu_max)) {
            const long long cpus = quota_cpus(cpu_max);
            if (cpus && (!least || cpus < least)) least = cpus;
        }
        if (group == "/") break;
        // "/a/b" becomes "/a", then "/", whose own cpu.max is still read before the loop ends.
        group.erase(group.rfind('/') ? group.rfind('/') : 1);
    }
    return least > INT_MAX ? INT_MAX : int(least);
}

int worker_count() {
    const int chosen = chosen_workers.load(std::memory_order_relaxed);
    if (chosen > 0) return chosen;
    int cpus = affinity_cpus();
    if (cpus < 1) cpus = int(std::thread::hardware_concurrency());
    std::string self_cgroup;
    if (read_text("/proc/self/cgroup", self_cgroup)) {
        const int quota = cgroup_cpu_limit("/sys/fs/cgroup", self_cgroup);
        if (quota > 0 && (cpus < 1 || quota < cpus)) cpus = quota;
    }
    return cpus < 1 ? 1 : cpus;
}

void set_worker_count(int n) {
    chosen_workers.store(n < 0 ? 0 : n, std::memory_order_relaxed);
}

// Returns the refusals counted since the previous call and starts again from zero; a negative k
// lifts the refusal.
long fail_thread_starts_from(int k) {
    refused_from.store(k < 0 ? -1 : k);
    return refused_starts.exchange(0);
}

namespace {
std::mutex left_mutex;
std::condition_variable left_ended;
std::size_t left_running = 0;

// One run of run_apart, shared by its thread and the one that waits.
struct apart_run {
    std::function<void(const std::atomic<bool>&)> body;
    std::function<void()> after_left;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;  // guarded by mutex
    std::atomic<bool> left_behind{false};
    // Written before done is set under the mutex and read only after done is seen, so it needs no
    // guard of its own.
    std::exception_ptr failure;
};
}  // namespace

// body and after_left can outlive this call after a stop, so they must not refer to anything that
// ends with the caller.
void run_apart(std::function<void(const std::atomic<bool>& left_behind)> body,
               std::function<void()> after_left) {
    auto run = std::make_shared<apart_run>();
    run->body = std::move(body);
    run->after_left = std::move(after_left);
    std::vector<std::thread> thread;
    const bool started = parallel_detail::start_thread(thread, 0, [run] {
        try {
            run->body(run->left_behind);
        } catch (...) {
            run->failure = std::current_exception();
        }
        bool left;
        {
            std::lock_guard<std::mutex> lock(run->mutex);
            run->done = true;
            left = run->left_behind;
        }
        run->finished.notify_all();
        if (!left) return;
        // Runs before the count drops, so whoever waits for zero finds this work finished too.
        if (run->after_left) run->after_left();
        {
            std::lock_guard<std::mutex> lock(left_mutex);
            --left_running;
        }
        left_ended.notify_all();
    });
    if (!started) {
        // Without a thread the body runs right here: left_behind stays false, after_left is not
        // called, and an exception passes straight to the caller.
        run->body(run->left_behind);
        return;
    }
    thread.front().detach();
    std::unique_lock<std::mutex> lock(run->mutex);
    while (!run->finished.wait_for(lock, std::chrono::milliseconds(5), [&] { return run->done; })) {
        // The stop is polled with the lock released, so that the thread can record its end
        // meanwhile.
        lock.unlock();
        try {
            poll_stop();
        } catch (...) {
            // Counted under the run's lock, so that the run, which looks at the flag under the
            // same lock when it ends, uncounts it.
            lock.lock();
            if (!run->done) {
                run->left_behind = true;
                // The two locks nest only here; the thread takes them one after the other, so
                // neither side can block the other for good.
                std::lock_guard<std::mutex> left_lock(left_mutex);
                ++left_running;
                // The static makes this register once, at the first run left behind; a normal exit
                // of the process then waits for such runs to end.
                static const bool waited_for_at_exit =
                    (std::atexit(wait_for_work_left_running), true);
                (void)waited_for_at_exit;
            }
            throw;
        }
        lock.lock();
    }
    if (run->failure) std::rethrow_exception(run->failure);
}

std::size_t work_left_running() {
    std::lock_guard<std::mutex> lock(left_mutex);
    return left_running;
}

void wait_for_work_left_running() {
    std::unique_lock<std::mutex> lock(left_mutex);
    left_ended.wait(lock, [] { return left_running == 0; });
}

namespace parallel_detail {
bool may_start_thread(int number) {
    const int from = refused_from.load(std::memory_order_relaxed);
    if (from < 0 || number < from) return true;
    refused_starts.fetch_add(1);
    return false;
}
}  // namespace parallel_detail
