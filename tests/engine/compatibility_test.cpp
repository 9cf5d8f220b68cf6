/*
 * Checks test_compatibility, which fills two matrices, extendable and pairs, from a graph matrix,
 * a value mu and a list of good vectors. Small fixed and seeded random graphs go through both it
 * and a plain reference routine, and the two results must be equal for several worker counts.
 * Further tests pin a known count on a complete graph, the failure when memory cannot suffice, and
 * how quickly a stop request ends the work. Worker count and stop flag are settings outside the
 * tests' own objects, so a change to them outlives the statement that makes it.
 */
#include "extensions/compatibility.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/parallel.h"
#include "core/stop.h"
#include "core/texts.h"
#include "extensions/good_vectors.h"
#include "good_vectors_reference.h"
#include "test_support.h"

namespace {
real_matrix graph(int n, const std::vector<std::pair<int, int>>& edges) {
    real_matrix h(n, 0);
    for (const auto& [i, j] : edges) h.element(i, j) = 1;
    return h;
}

real_matrix complete(int n) {
    std::vector<std::pair<int, int>> edges;
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) edges.push_back({i, j});
    return graph(n, edges);
}

// Takes one draw per pair i < j in row order, so the generator's seed and the earlier draws fix
// the graph; changing the loop order changes every later case too.
real_matrix random_graph(std::mt19937& random, int t) {
    real_matrix h(t, 0);
    for (int i = 1; i <= t; ++i)
        for (int j = i + 1; j <= t; ++j) h.element(i, j) = random() % 2;
    return h;
}

struct compatibility_case {
    std::string name;
    real_matrix h;
    long double mu;
};

std::vector<compatibility_case> cases() {
    std::vector<compatibility_case> all = {
        {"K5 for -2", complete(5), -2},
        {"C3 + C5 for -2",
         graph(8, {{1, 2}, {2, 3}, {1, 3}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {4, 8}}), -2},
        {"the path on four for 1", graph(4, {{1, 2}, {2, 3}, {3, 4}}), 1},
        {"the path on four for sqrt 2", graph(4, {{1, 2}, {2, 3}, {3, 4}}), 1.414213562373L},
        {"the edge for the golden ratio", graph(2, {{1, 2}}), 1.618033988749895L},
    };
    std::mt19937 random(99);
    for (int round = 0; round < 12; ++round) {
        // Orders run through 3 to 7 and repeat: round 7 gives 3 + 7 % 5 = 5.
        const int t = 3 + round % 5;
        const real_matrix h = random_graph(random, t);
        const std::vector<long double> spectrum = h.eigenvalues();
        // The last value lies 1e-3 from an eigenvalue: close to it, yet far outside the 1e-9
        // margin below.
        for (const long double mu : {1.0L, 2.0L, -2.0L, spectrum.back() + 1e-3L}) {
            // Drops mu at 0, at -1 or at an eigenvalue of h, each within 1e-9.
            bool usable = std::fabs(mu) > 1e-9L && std::fabs(mu + 1) > 1e-9L;
            for (const long double lambda : spectrum)
                usable = usable && std::fabs(mu - lambda) > 1e-9L;
            if (usable) all.push_back({"random " + std::to_string(round), h, mu});
        }
    }
    return all;
}

// Every pair on 1, 2 and 8 workers against the plain test of one pair after another: the same
// matrices cell for cell.
TEST(TestCompatibility, SameAsThePlainTestOnEveryWorkerCount) {
    for (const compatibility_case& c : cases()) {
        SCOPED_TRACE(c.name + ", mu " + std::to_string(double(c.mu)));
        good_vector_list good;
        // Both routines get this one list, so a mismatch below comes from the pair test and not
        // from the search for vectors.
        reference::find_good_vectors(c.h, c.mu, good);
        const int k = int(good.size());
        real_matrix plain_extendable(k, 0);
        real_matrix plain_pairs(k, 0);
        reference::test_compatibility(c.h, c.mu, good, plain_extendable, plain_pairs);
        for (const int workers : {1, 2, 8}) {
            SCOPED_TRACE(std::to_string(workers) + " workers");
            set_worker_count(workers);
            // Fresh matrices on each pass keep one worker count's result from standing in for the
            // next one's.
            real_matrix extendable;
            real_matrix pairs;
            test_compatibility(c.h, c.mu, good, extendable, pairs);
            EXPECT_TRUE(extendable == plain_extendable);
            EXPECT_TRUE(pairs == plain_pairs);
        }
        // Otherwise the 8 of the last pass would stay set for whatever runs next.
        set_worker_count(0);
    }
}

// K8 for -2: 84 good vectors and 3,038 compatible pairs.
TEST(TestCompatibility, CompleteGraphOnEight) {
    good_vector_list good;
    find_good_vectors(complete(8), -2, good);
    // Must end the test on failure, as the loops below index up to 84.
    ASSERT_EQ(good.size(), 84u);
    real_matrix extendable;
    real_matrix pairs;
    test_compatibility(complete(8), -2, good, extendable, pairs);
    int compatible = 0;
    for (int p = 1; p <= 84; ++p)
        for (int q = 1; q <= 84; ++q) {
            EXPECT_EQ(extendable.element(p, q), extendable.element(q, p));
            // p > q counts each unordered pair once, out of 84 * 83 / 2 = 3,486.
            compatible += p > q && extendable.element(p, q) == 1;
        }
    EXPECT_EQ(compatible, 3038);
}

// Two matrices of order 300,000 would take 2.9 TB: the step ends before taking any of it.
TEST(TestCompatibility, MoreThanTheMachineHoldsEndsAtOnce) {
    const good_vector_list good(300000, good_vector{1});
    real_matrix extendable;
    real_matrix pairs;
    EXPECT_EQ(
        thrown_text([&] { test_compatibility(real_matrix(1, 0), 1, good, extendable, pairs); }),
        texts::not_enough_memory);
    EXPECT_EQ(extendable.order(), 0);
    EXPECT_EQ(pairs.order(), 0);
}

class CompatibilityStop : public on_workers {};

// A stop reaches every worker: with the prefilter standing aside (mu beside an eigenvalue of
// H) every pair takes the routine, and the step still ends soon after the request.
TEST_P(CompatibilityStop, EndsSoonAfterTheRequest) {
    std::mt19937 random(5);
    const real_matrix h = random_graph(random, 14);
    const long double mu = h.eigenvalues().back() + 1e-9L;
    // Equal vectors suffice, as only the amount of work matters: 400 * 399 / 2 = 79,800 pairs of
    // distinct positions. The step must outlast the 50 ms sleep below, or it ends without the stop
    // text and the test fails.
    const good_vector_list good(400, good_vector(14, 1));
    std::atomic<bool> stopped{false};
    std::chrono::steady_clock::time_point returned;
    std::thread step([&] {
        real_matrix extendable;
        real_matrix pairs;
        stopped = thrown_text([&] { test_compatibility(h, mu, good, extendable, pairs); }) ==
                  texts::computing_stopped;
        // A plain variable will do here, because it is read only after the join.
        returned = std::chrono::steady_clock::now();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Taken before the flag is set, so the measured time covers the whole reaction.
    const auto requested = std::chrono::steady_clock::now();
    stop_flag = true;
    step.join();
    EXPECT_TRUE(stopped);
    // Generous for a loaded machine and the sanitizers; the benchmark gives the real figure.
    EXPECT_LT(returned - requested, std::chrono::seconds(2));
}

INSTANTIATE_TEST_SUITE_P(Workers, CompatibilityStop, ::testing::Values(1, 8));
}  // namespace
