/*
 * Exercises the ordered job pipeline, the chunked loop, background release and the choice of the
 * worker count. The parameterised tests repeat with several worker counts and check that results
 * reach the consumer in submission order, whichever worker finishes first. The worker count, the
 * stop flag, the refused thread starts and the affinity mask outlast a single test, so a test that
 * changes one puts it back. Jobs fail by throwing a text, which the tests catch as const char*
 * around both submit() and finish().
 */
#include "core/parallel.h"

#include <sched.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

#include "core/stop.h"
#include "core/texts.h"
#include "test_support.h"

namespace {

// Setting 0 afterwards goes back to the default count, so a count chosen here does not carry over
// into tests that expect the default.
class WorkerCount : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { set_worker_count(GetParam()); }
    void TearDown() override { set_worker_count(0); }
};

// Jobs that finish in scrambled order still reach the consumer in submission order.
TEST_P(WorkerCount, ResultsArriveInSubmissionOrder) {
    // The vector has no lock: the test counts on consumer calls not overlapping and on finish()
    // returning after the last one.
    std::vector<int> seen;
    ordered_pipeline<int> pipeline([&](int&& v) { seen.push_back(v); }, worker_count(), 5);
    for (int i = 0; i < 200; ++i)
        pipeline.submit([i] {
            // The sleep goes up and down with i, from 0 to 500 microseconds: job 2 has 74 % 11 = 8
            // and sleeps 400, job 3 has 111 % 11 = 1 and sleeps 50. With several workers job 3 can
            // so finish before job 2.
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
        // Ends the test on a wrong size, since the loop below indexes seen up to count. For count
        // 0 nothing may arrive.
        ASSERT_EQ(seen.size(), count);
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(seen[i], i);
    }
}

// The first failing job's text reaches the caller; the results before it were consumed, none
// after it.
TEST_P(WorkerCount, FailureOfAJobReachesTheCallerInOrder) {
    // Both live outside the try block. Unwinding destroys the pipeline before the handler runs, so
    // the checks below see the final state.
    std::vector<int> seen;
    const char* caught = nullptr;
    try {
        ordered_pipeline<int> pipeline([&](int&& v) { seen.push_back(v); });
        for (int i = 0; i < 100; ++i)
            pipeline.submit([i]() -> int {
                // Both jobs throw the same text, so the text cannot tell which failure arrived.
                // The number of consumed results does: 40 means that job 40 was reported.
                if (i == 40 || i == 70) throw texts::illegal_entries;
                return i;
            });
        pipeline.finish();
    } catch (const char* text) {
        caught = text;
    }
    ASSERT_NE(caught, nullptr);
    EXPECT_STREQ(caught, texts::illegal_entries);
    // The results 0 to 39 make 40 values. The assertion also keeps back() from running on an empty
    // vector.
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
                // The atomic increment gives the value 1 to exactly one job, so a single job
                // raises the flag, after the others have had time to start polling.
                if (++started == 1) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    stop_flag = true;
                }
                // The loop has no exit of its own; a job ends when poll_stop() throws. The lambda
                // therefore needs its explicit int result type.
                for (;;) {
                    poll_stop();
                    std::this_thread::yield();
                }
            });
        pipeline.finish();
    } catch (const char* text) {
        caught = text;
    }
    // Lowered before the checks, so that the next test does not begin with a stop pending.
    stop_flag = false;
    EXPECT_STREQ(caught, texts::computing_stopped);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
}

// What a stop leaves to free goes to another thread; the caller goes on at once.
TEST(ReleaseInBackground, DestroysTheValueOnAnotherThread) {
    // A moved-from object holds a null pointer and records nothing, so the thread noted is that of
    // the last owner's destructor.
    struct noted {
        std::atomic<std::thread::id>* on;
        explicit noted(std::atomic<std::thread::id>* where) : on(where) {}
        noted(noted&& other) noexcept : on(std::exchange(other.on, nullptr)) {}
        ~noted() {
            if (on) on->store(std::this_thread::get_id());
        }
    };
    std::atomic<std::thread::id> destroyed_on{};
    release_in_background(std::make_unique<noted>(&destroyed_on));
    // There is no thread handle to join here, so the test polls, with a deadline that turns a lost
    // release into a failure instead of a hang.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (destroyed_on.load() == std::thread::id() && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // A default id means that no destructor ran. The next check alone would accept that, as the
    // default id also differs from this thread's.
    EXPECT_NE(destroyed_on.load(), std::thread::id());
    EXPECT_NE(destroyed_on.load(), std::this_thread::get_id());
}

// A cgroup v2 hierarchy laid out under a temporary folder: each case gives the cpu.max texts
// along a process's group and the /proc/self/cgroup text that names it.
TEST(CgroupCpuLimit, SmallestQuotaAlongTheGroupAndItsAncestors) {
    // A limit of 0 stands for no limit. Otherwise it is quota divided by period, rounded down but
    // at least 1: 250000 / 100000 gives 2 and 20000 / 100000 gives 1. Ratios are compared, not
    // quotas: 800000 / 100000 is 8 and 500000 / 50000 is 10, so 8 is expected.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> cpu_max;  // folder, text
        std::string self_cgroup;
        int limit;
    } cases[] = {
        {"no quota files", {}, "0::/batch/job\n", 0},
        {"no limit anywhere",
         {{"batch", "max 100000\n"}, {"batch/job", "max 100000\n"}},
         "0::/batch/job\n",
         0},
        {"quota on the group", {{"batch/job", "400000 100000\n"}}, "0::/batch/job\n", 4},
        {"rounded down", {{"batch/job", "250000 100000\n"}}, "0::/batch/job\n", 2},
        {"less than one CPU still gives one",
         {{"batch/job", "20000 100000\n"}},
         "0::/batch/job\n",
         1},
        {"an ancestor's smaller quota wins",
         {{"batch", "300000 100000\n"}, {"batch/job", "800000 100000\n"}},
         "0::/batch/job/step\n",
         3},
        {"the group's smaller quota wins",
         {{"batch", "800000 100000\n"}, {"batch/job/step", "500000 50000\n"}},
         "0::/batch/job/step\n",
         8},
        {"quota at the mount's root", {{"", "600000 100000\n"}}, "0::/\n", 6},
        {"v1 lines beside the unified one",
         {{"job", "200000 100000\n"}},
         "12:pids:/job\n3:cpu,cpuacct:/job\n0::/job\n",
         2},
        {"only v1 lines", {{"job", "200000 100000\n"}}, "3:cpu,cpuacct:/job\n", 0},
        {"an unreadable quota is no limit", {{"job", "lots 100000\n"}}, "0::/job\n", 0},
        {"a group outside the hierarchy has only the root",
         {{"", "700000 100000\n"}, {"job", "100000 100000\n"}},
         "0::/../job\n",
         7},
        {"no line end", {{"job", "300000 100000"}}, "0::/job", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scoped_workspace folder;
        const std::string root = (folder.root() / "cgroup").string();
        // The folders exist in all cases, so a group without a quota is one whose cpu.max is
        // missing, not its folder.
        std::filesystem::create_directories(root + "/batch/job/step");
        std::filesystem::create_directories(root + "/job");
        for (const auto& [group, text] : c.cpu_max)
            write_file(root + (group.empty() ? "" : "/" + group) + "/cpu.max", text);
        EXPECT_EQ(cgroup_cpu_limit(root, c.self_cgroup), c.limit);
    }
}

// The affinity mask, as taskset or a batch system's cpuset leaves it, bounds the workers.
TEST(WorkerCountByDefault, FollowsTheAffinityMask) {
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    // A cgroup quota, where this runs under one, may leave fewer.
    const int quota = cgroup_cpu_limit("/sys/fs/cgroup", read_file("/proc/self/cgroup"));
    // A quota of 0 leaves the CPU count as it is. With 8 CPUs, a quota of 2 gives 2 and one of 16
    // gives 8.
    const auto usable = [quota](int cpus) { return quota > 0 && quota < cpus ? quota : cpus; };
    set_worker_count(0);
    EXPECT_EQ(worker_count(), usable(CPU_COUNT(&before)));
    cpu_set_t two;
    CPU_ZERO(&two);
    // Takes the first two CPUs of the present mask, as others may be refused. Where one CPU is
    // allowed the new mask has one, which is why the check below uses CPU_COUNT.
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
    // No set_worker_count() call comes between the change of mask and this one, so the default
    // must be worked out anew from the current mask.
    const int with_two = worker_count();
    // A count set explicitly is not cut down to the mask.
    set_worker_count(5);
    const int chosen = worker_count();
    set_worker_count(0);
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(with_two, usable(CPU_COUNT(&two)));
    EXPECT_EQ(chosen, 5);
}

// Where only some workers can be started, those that did take the jobs, and with none the
// jobs run on the caller's thread; the results come in order all the same.
TEST(FailedThreadStarts, PipelineGoesOnWithTheThreadsThatStarted) {
    // The number is also how many threads can start: none, one or three of the eight asked for.
    for (const int first_refused : {0, 1, 3}) {
        SCOPED_TRACE(first_refused);
        fail_thread_starts_from(first_refused);
        std::vector<int> seen;
        std::mutex ran_on_mutex;
        std::vector<std::thread::id> ran_on;
        {
            ordered_pipeline<int> pipeline([&](int&& v) { seen.push_back(v); }, 8);
            for (int i = 0; i < 300; ++i)
                pipeline.submit([&, i] {
                    std::lock_guard<std::mutex> lock(ran_on_mutex);
                    if (std::find(ran_on.begin(), ran_on.end(), std::this_thread::get_id()) ==
                        ran_on.end())
                        ran_on.push_back(std::this_thread::get_id());
                    return i;
                });
            pipeline.finish();
        }
        EXPECT_EQ(fail_thread_starts_from(-1), 1);
        std::vector<int> expected(300);
        std::iota(expected.begin(), expected.end(), 0);
        EXPECT_EQ(seen, expected);
        ASSERT_FALSE(ran_on.empty());
        // An upper bound, since a quick worker may take all the jobs before another gets one. With
        // no worker started, the caller is the one thread.
        EXPECT_LE(ran_on.size(), std::size_t(first_refused ? first_refused : 1));
        const bool on_caller =
            std::find(ran_on.begin(), ran_on.end(), std::this_thread::get_id()) != ran_on.end();
        EXPECT_EQ(on_caller, first_refused == 0);
    }
}

TEST(FailedThreadStarts, ReleaseInBackgroundDestroysTheValueHere) {
    // A plain id is enough here, because the destructor is expected to run on this very thread.
    std::thread::id destroyed_on{};
    struct noted {
        std::thread::id* on;
        explicit noted(std::thread::id* where) : on(where) {}
        // Without the exchange, the temporary in the call below would record this thread even if
        // the value had been destroyed elsewhere.
        noted(noted&& other) noexcept : on(std::exchange(other.on, nullptr)) {}
        ~noted() {
            if (on) *on = std::this_thread::get_id();
        }
    };
    fail_thread_starts_from(0);
    release_in_background(noted(&destroyed_on));
    EXPECT_EQ(fail_thread_starts_from(-1), 1);
    EXPECT_EQ(destroyed_on, std::this_thread::get_id());
}

// Applies to the TEST_P cases; the plain TEST cases run once and set up their own conditions.
INSTANTIATE_TEST_SUITE_P(Workers, WorkerCount, ::testing::Values(1, 2, 8));

}  // namespace
