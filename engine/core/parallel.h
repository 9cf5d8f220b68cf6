#pragma once
// Work spread over every core with results taken in the order one thread would give them.
// Jobs run on worker threads; their results reach the caller's thread strictly in submission
// order, so whatever the caller builds from them is the same for any number of workers.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/pages.h"

// One per CPU the process may run on: those of its affinity mask, no more than a cgroup v2 CPU
// quota allows, at least 1; unless set_worker_count chose a number.
int worker_count();
// For tests and benchmarks: n workers from now on; 0 goes back to one per usable CPU.
void set_worker_count(int n);

// The CPUs that cgroup v2 quotas leave the process: floor(quota / period) of cpu.max, at least
// 1, the smallest over its group and the group's ancestors up to `root` (where the hierarchy is
// mounted); 0 where no quota applies. `self_cgroup` is the text of /proc/self/cgroup, whose
// "0::" line names the group.
int cgroup_cpu_limit(const std::string& root, const std::string& self_cgroup);

// Test seam: from now on, thread k and the later ones of every group started together (a
// pipeline's workers; release_in_background's one thread is number 0) fail to start, as where
// the system has no more threads to give; k < 0 lets every start through again. Returns how
// many starts were refused since the previous call.
long fail_thread_starts_from(int k);

namespace parallel_detail {
// False where the seam above refuses thread `number` of a group.
bool may_start_thread(int number);

// Adds a thread running body to threads; false where none could be started.
template <class Body>
bool start_thread(std::vector<std::thread>& threads, int number, Body&& body) {
    if (!may_start_thread(number)) return false;
    try {
        threads.emplace_back(std::forward<Body>(body));
    } catch (const std::system_error&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}
}  // namespace parallel_detail

// Runs submitted jobs on `workers` threads and hands each result to `consume` on the thread
// that submits, in submission order. At most `window` jobs are outstanding: submit waits for
// (and consumes) the oldest one beyond that, so memory stays bounded however many jobs come.
// A job's exception (a failure text, "Computing stopped", bad_alloc) is rethrown by the submit
// or finish that reaches its result; results after it are dropped. With one worker, jobs run
// inline in submit. Where fewer threads can be started than asked for, those that started do
// the work, and with none the jobs run inline. Jobs should poll the stop flag and be short
// (milliseconds): teardown waits for the jobs already running and drops the others.
template <class Result>
class ordered_pipeline {
  public:
    using job = std::function<Result()>;
    using consumer = std::function<void(Result&&)>;

    explicit ordered_pipeline(consumer consume, int workers = worker_count(),
                              std::size_t window = 0)
        : consume_(std::move(consume)) {
        if (workers > 1)
            for (int w = 0; w < workers; ++w)
                if (!parallel_detail::start_thread(threads_, w, [this] { work(); })) break;
        window_ = window ? window : std::size_t(4) * std::max<std::size_t>(1, threads_.size());
    }

    ordered_pipeline(const ordered_pipeline&) = delete;
    ordered_pipeline& operator=(const ordered_pipeline&) = delete;

    ~ordered_pipeline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
        }
        work_ready_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    void submit(job j) {
        if (threads_.empty()) {
            consume_(j());
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slots_.emplace_back();
            slots_.back().task = std::move(j);
        }
        work_ready_.notify_one();
        while (outstanding() > window_) consume_front();
    }

    // Consumes every result still outstanding.
    void finish() {
        while (outstanding() > 0) consume_front();
    }

  private:
    struct slot {
        job task;
        std::optional<Result> result;
        std::exception_ptr failure;
        bool started = false;
        bool done = false;
    };

    std::size_t outstanding() {
        std::lock_guard<std::mutex> lock(mutex_);
        return slots_.size();
    }

    void consume_front() {
        std::unique_lock<std::mutex> lock(mutex_);
        slot_done_.wait(lock, [this] { return slots_.front().done; });
        slot front = std::move(slots_.front());
        slots_.pop_front();
        lock.unlock();
        if (front.failure) std::rethrow_exception(front.failure);
        consume_(std::move(*front.result));
    }

    void work() {
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            slot* next = nullptr;
            work_ready_.wait(lock, [&] {
                if (closing_) return true;
                for (slot& s : slots_)
                    if (!s.started) {
                        next = &s;
                        return true;
                    }
                return false;
            });
            if (closing_) return;
            next->started = true;
            job task = std::move(next->task);
            lock.unlock();
            // A deque keeps its elements in place while others are added or taken from the
            // front, and this slot cannot be taken before it is done.
            std::optional<Result> result;
            std::exception_ptr failure;
            try {
                result.emplace(task());
            } catch (...) {
                failure = std::current_exception();
            }
            lock.lock();
            next->result = std::move(result);
            next->failure = failure;
            next->done = true;
            lock.unlock();
            slot_done_.notify_all();
        }
    }

    consumer consume_;
    std::size_t window_ = 0;
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable slot_done_;
    std::deque<slot> slots_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

// produce(begin, end) for consecutive ranges of `chunk` indices covering [0, count), on every
// worker; consume(result) on the calling thread in range order.
template <class Result, class Produce, class Consume>
void for_each_chunk_in_order(std::size_t count, std::size_t chunk, Produce produce,
                             Consume consume) {
    if (chunk == 0) chunk = 1;
    ordered_pipeline<Result> pipeline([&](Result&& r) { consume(std::move(r)); });
    for (std::size_t begin = 0; begin < count; begin += chunk) {
        const std::size_t end = begin + chunk < count ? begin + chunk : count;
        pipeline.submit([&produce, begin, end] { return produce(begin, end); });
    }
    pipeline.finish();
}

// Runs body on a thread of its own while this thread polls the stop flag every 5 ms, and
// rethrows what body throws. A stop throws here at once and leaves body to end on its thread
// (it may look at `left_behind` to end early), where `after_left` then runs. Where no thread can
// be had, body runs here. The process's exit waits for what is left running: a library may tear
// down the memory it runs on as the process ends.
void run_apart(std::function<void(const std::atomic<bool>& left_behind)> body,
               std::function<void()> after_left = {});

// What run_apart's stops have left running and has not ended; a process that must not wait for
// it ends with std::_Exit once its own work is done.
std::size_t work_left_running();
void wait_for_work_left_running();

// Hands value to a thread of its own that destroys it, so that a caller unwinding after a stop
// need not wait while millions of small blocks are given back.
// Where no thread can be had, value is destroyed here.
template <class T>
void release_in_background(T&& value) {
    using held_type = std::decay_t<T>;
    held_type held(std::forward<T>(value));
    std::vector<std::thread> thread;
    if (parallel_detail::start_thread(thread, 0, [owned = std::move(held)]() mutable {
            give_back_pages_of(owned, 0);
            held_type gone = std::move(owned);
        }))
        thread.front().detach();
}
