/*
 * Tests ordered parallel work under several worker counts: results must reach the consumer in
 * submission order, and a failure or a stop must reach the caller as a thrown text. Jobs go in
 * through submit, their results come back through the consumer callback, and finish has to be
 * called before the collected results are compared. The worker count and the stop flag are shared
 * by the whole program, so tests put them back. A last test checks on which thread a released
 * value is destroyed.
 */
#include "core/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "core/stop.h"
#include "core/texts.h"

namespace {

// TearDown sets the count to 0, so a parameter does not last beyond its own test.
class WorkerCount : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { set_worker_count(GetParam()); }
    void TearDown() override { set_worker_count(0); }
};

// Jobs that finish in scrambled order still reach the consumer in submission order.
TEST_P(WorkerCount, ResultsArriveInSubmissionOrder) {
    std::vector<int> seen;
    ordered_pipeline<int> pipeline([&](int&& v) { seen.push_back(v); }, worker_count(), 5);
    for (int i = 0; i < 200; ++i)
        pipeline.submit([i] {
            // Jobs 0 to 3 sleep 0, 200, 400 and 50 microseconds, so with several workers job 3 can
            // end before job 1.
            std::this_thread::sleep_for(std::chrono::microseconds((i * 37) % 11 * 50));
            return i;
        });
    pipeline.finish();
    std::vector<int> expected(200);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(seen, expected);
}

TEST_P(WorkerCount, ChunksCoverTheRangeInOrder) {
    for (const std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(1000)}) {
        SCOPED_TRACE(count);
        std::vector<std::size_t> seen;
        for_each_chunk_in_order<std::vector<std::size_t>>(
            count, 64,
            [](std::size_t begin, std::size_t end) {
                std::vector<std::size_t> v;
                for (std::size_t i = begin; i < end; ++i) v.push_back(i);
                return v;
            },
            [&](std::vector<std::size_t>&& v) { seen.insert(seen.end(), v.begin(), v.end()); });
        // The right size together with seen[i] == i rules out gaps, repeats and swapped chunks.
        ASSERT_EQ(seen.size(), count);
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i], i);
    }
}

// The first failing job's text reaches the caller; the results before it were consumed, none
// after it.
TEST_P(WorkerCount, FailureOfAJobReachesTheCallerInOrder) {
    std::vector<int> seen;
    const char* caught = nullptr;
    try {
        ordered_pipeline<int> pipeline([&](int&& v) { seen.push_back(v); });
        for (int i = 0; i < 100; ++i)
            pipeline.submit([i]() -> int {
                // Job 70 may fail earlier in time than job 40. Both throw the same text, so it is
                // the 40 consumed results, 0 to 39, that show which failure ended the run.
                if (i == 40 || i == 70) throw texts::illegal_entries;
                return i;
            });
        pipeline.finish();
    } catch (const char* text) {
        caught = text;
    }
    ASSERT_NE(caught, nullptr);
    EXPECT_STREQ(caught, texts::illegal_entries);
    ASSERT_EQ(seen.size(), 40u);
    EXPECT_EQ(seen.back(), 39);
}

// A stop reaches every worker: jobs that poll end, and the pipeline is torn down at once.
TEST_P(WorkerCount, StopEndsEveryWorker) {
    stop_flag = false;
    std::atomic<int> started{0};
    const auto begin = std::chrono::steady_clock::now();
    const char* caught = nullptr;
    try {
        ordered_pipeline<int> pipeline([](int&&) {});
        for (int i = 0; i < 1000; ++i)
            pipeline.submit([&]() -> int {
                // Only one job gets 1 here. It waits a little so that others can start, then
                // raises the flag for all.
                if (++started == 1) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    stop_flag = true;
                }
                // Never returns, so only the throw from poll_stop ends a job.
                for (;;) {
                    poll_stop();
                    std::this_thread::yield();
                }
            });
        pipeline.finish();
    } catch (const char* text) {
        caught = text;
    }
    // Lowered only after the pipeline has been destroyed; a job still looping would otherwise miss
    // the stop and never end.
    stop_flag = false;
    EXPECT_STREQ(caught, texts::computing_stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
}

// What a stop leaves to free goes to another thread; the caller goes on at once.
TEST(ReleaseInBackground, DestroysTheValueOnAnotherThread) {
    struct noted {
        std::atomic<std::thread::id>* on;
        explicit noted(std::atomic<std::thread::id>* where) : on(where) {}
        noted(noted&& other) noexcept : on(std::exchange(other.on, nullptr)) {}
        // Records the thread that runs the destructor, which is what the test compares.
        ~noted() {
            if (on) on->store(std::this_thread::get_id());
        }
    };
    // A default id belongs to no thread, so it stands for "not destroyed yet".
    std::atomic<std::thread::id> destroyed_on{};
    release_in_background(std::make_unique<noted>(&destroyed_on));
    // A deadline, so a value that is never freed fails the test and does not hang it.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (destroyed_on.load() == std::thread::id() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(destroyed_on.load(), std::thread::id());
    EXPECT_NE(destroyed_on.load(), std::this_thread::get_id());
}

// Runs each TEST_P above with 1, 2 and 8 workers; the plain TEST runs once.
INSTANTIATE_TEST_SUITE_P(Workers, WorkerCount, ::testing::Values(1, 2, 8));

}  // namespace
