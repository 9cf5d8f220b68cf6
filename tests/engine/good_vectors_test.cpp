#include "extensions/good_vectors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "core/parallel.h"
#include "core/stop.h"
#include "core/texts.h"
#include "exact_multiplicity.h"
#include "good_vectors_reference.h"
#include "test_support.h"

namespace {
// Sets only the entries right of the diagonal and shifts from indices starting at 0 to indices
// starting at 1.
real_matrix graph_matrix(const int_square& a) {
    real_matrix m(int(a.size()), 0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = i + 1; j < a.size(); ++j) m.element(int(i) + 1, int(j) + 1) = a[i][j];
    return m;
}

// Joining a new vertex to the single vertex gives an edge with eigenvalues 1 and -1, so (1) is
// good for mu = 1 and nothing is good for mu = 2.
TEST(FindGoodVectors, OrderOne) {
    good_vector_list found;
    find_good_vectors(graph_matrix({{0}}), 1, found);
    EXPECT_EQ(found, good_vector_list{{1}});
    found.clear();
    find_good_vectors(graph_matrix({{0}}), 2, found);
    EXPECT_TRUE(found.empty());
}

TEST(FindGoodVectors, CounterOrderAndAppending) {
    // Two isolated vertices and mu = 1: one pendant edge is good, a path on three is not.
    good_vector_list found = {{7, 7}};
    find_good_vectors(graph_matrix({{0, 0}, {0, 0}}), 1, found);
    EXPECT_EQ(found, (good_vector_list{{7, 7}, {1, 0}, {0, 1}}));
    // mu = 2 on an edge: only the triangle (1, 1) is good.
    found.clear();
    find_good_vectors(graph_matrix({{0, 1}, {1, 0}}), 2, found);
    EXPECT_EQ(found, (good_vector_list{{1, 1}}));
    // mu = sqrt(2) on the edge: both pendant paths are good, in counter order.
    found.clear();
    // A pendant vertex on an edge makes a path on three vertices with eigenvalues 0 and ±sqrt(2),
    // while (1, 1) makes a triangle. This mu is irrational, so it reaches the search already
    // rounded.
    find_good_vectors(graph_matrix({{0, 1}, {1, 0}}), std::sqrt(2.0L), found);
    EXPECT_EQ(found, (good_vector_list{{1, 0}, {0, 1}}));
}

// Every candidate in counter order, judged by an exact rank computation instead of the
// Jacobi routine: random graphs of orders 1 to 6 and integer eigenvalues.
TEST(FindGoodVectors, AgreesWithExactMultiplicities) {
    std::mt19937 random(20240601);
    int checked = 0;
    for (int round = 0; round < 120; ++round) {
        const int t = 1 + round % 6;
        int_square a(std::size_t(t), std::vector<long long>(std::size_t(t), 0));
        for (int i = 0; i < t; ++i)
            for (int j = i + 1; j < t; ++j) a[i][j] = a[j][i] = random() % 2;
        // The remainders by 6 and by 4 share their parity, so odd orders meet mu = 1 and -2, and
        // even orders meet 2 and -3.
        const long long mu = std::vector<long long>{1, 2, -2, -3}[round % 4];
        // A star complement must not have mu as an eigenvalue itself, so such graphs are passed
        // over. The count after the loop makes sure that more than half of the 120 rounds were
        // really compared.
        if (exact_multiplicity(a, mu) != 0) continue;
        ++checked;
        good_vector_list expected;
        std::vector<int> vector(std::size_t(t), 0);
        for (unsigned bits = 1; bits < (1u << t); ++bits) {
            for (int k = 0; k < t; ++k) vector[k] = (bits >> k) & 1;
            if (exact_multiplicity(bordered(a, vector), mu) > 0) expected.push_back(vector);
        }
        good_vector_list found;
        find_good_vectors(graph_matrix(a), mu, found);
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(found, expected);
    }
    EXPECT_GT(checked, 60);
}

TEST(FindGoodVectors, StopIsSeen) {
    good_vector_list found;
    stop_flag = true;
    EXPECT_EQ(thrown_text([&] {
                  find_good_vectors(graph_matrix({{0, 1}, {1, 0}}), 2, found);
              }),
              texts::computing_stopped);
    stop_flag = false;
    EXPECT_TRUE(found.empty());
}

// ---- the search on every core against the plain one ----

class GoodVectorsOnWorkers : public on_workers {};


// Random graphs (some with other reals right of the diagonal) and eigenvalues: integers,
// algebraic values typed as decimals, and values just beside the spectrum of H, where the
// prefilter must stand aside. One plain search serves every worker count.
TEST(FindGoodVectors, SameListAsThePlainSearchOnEveryWorkerCount) {
    std::mt19937 random(777);
    for (int round = 0; round < 20; ++round) {
        const int t = 1 + round % 8;
        // Other reals come with every fourth round, which here means orders 4 and 8 only.
        const real_matrix h = random_star_complement(random, t, round % 4 == 3);
        const std::vector<long double> spectrum = h.eigenvalues();
        std::vector<long double> mus = {1, 2, -2, 1.414213562373L, -1.618033988749895L};
        // These two values lie next to the ends of the spectrum without being eigenvalues taken
        // from it, at distances of 1e-7 and 1e-3.
        mus.push_back(spectrum.back() + 1e-7L);
        mus.push_back(spectrum.front() - 1e-3L);
        for (const long double mu : mus) {
            SCOPED_TRACE("round " + std::to_string(round) + ", mu " + std::to_string(double(mu)));
            good_vector_list plain = {{9}};
            // Runs once for each of the 7 values of mu in a round, 140 times in all, and each
            // result serves three searches with different worker counts.
            reference::find_good_vectors(h, mu, plain);
            for (const int workers : {1, 3, 8}) {
                set_worker_count(workers);
                good_vector_list fast = {{9}};
                find_good_vectors(h, mu, fast);
                EXPECT_EQ(fast, plain) << workers << " workers";
            }
            // This test does not use the fixture, so it has to put the worker count back itself.
            set_worker_count(0);
        }
    }
}

// K1,10 and five isolated vertices for mu = 1: whether a new vertex passes depends only on
// whether it is joined to the centre and on how many leaves and isolated vertices it is joined
// to, so the exact list in counter order follows from a few exact rank computations. With 16
// vertices the search spans several jobs and many Gray-code walks.
TEST_P(GoodVectorsOnWorkers, StarAndIsolatedVerticesExactly) {
    const int leaves = 10;
    const int isolated = 5;
    const int t = 1 + leaves + isolated;
    int_square a(std::size_t(t), std::vector<long long>(std::size_t(t), 0));
    for (int j = 1; j <= leaves; ++j) a[0][j] = a[j][0] = 1;
    // Indexed by centre, leaves and isolated vertices: 2 * 11 * 6 = 132 exact computations stand
    // in for 65,535 candidates.
    std::vector<std::vector<std::vector<bool>>> good(
        2, std::vector<std::vector<bool>>(leaves + 1, std::vector<bool>(isolated + 1)));
    for (int centre = 0; centre <= 1; ++centre)
        for (int l = 0; l <= leaves; ++l)
            for (int i = 0; i <= isolated; ++i) {
                std::vector<int> vector(std::size_t(t), 0);
                vector[0] = centre;
                for (int j = 1; j <= l; ++j) vector[j] = 1;
                for (int j = 0; j < i; ++j) vector[1 + leaves + j] = 1;
                good[centre][l][i] = exact_multiplicity(bordered(a, vector), 1) > 0;
            }
    good_vector_list expected;
    for (unsigned bits = 1; bits < (1u << t); ++bits) {
        // Bit 0 is the centre, bits 1 to 10 are the leaves and bits 11 to 15 the isolated
        // vertices. For bits = 7 the centre is joined, leaf_bits is 3 and isolated_bits is 0, so
        // good[1][2][0] decides.
        const unsigned leaf_bits = (bits >> 1) & ((1u << leaves) - 1);
        const unsigned isolated_bits = bits >> (1 + leaves);
        if (!good[bits & 1][__builtin_popcount(leaf_bits)][__builtin_popcount(isolated_bits)])
            continue;
        std::vector<int> vector(static_cast<std::size_t>(t), 0);
        for (int k = 0; k < t; ++k) vector[k] = (bits >> k) & 1;
        expected.push_back(vector);
    }
    real_matrix h(t, 0);
    for (int j = 2; j <= leaves + 1; ++j) h.element(1, j) = 1;
    good_vector_list found;
    find_good_vectors(h, 1, found);
    // Guards against a comparison of two nearly empty lists.
    EXPECT_GT(expected.size(), 500u);
    EXPECT_EQ(found.size(), expected.size());
    // Comparing inside EXPECT_TRUE keeps a failure from printing both long lists.
    EXPECT_TRUE(found == expected);
}

// A stop reaches every worker: the search of 2^23 - 1 candidates ends soon after the request.
TEST_P(GoodVectorsOnWorkers, StopEndsALongSearchSoon) {
    // A star with 22 leaves has the eigenvalues 0 and ±sqrt(22), so mu = 2 is not among them.
    real_matrix h(23, 0);
    for (int j = 2; j <= 23; ++j) h.element(1, j) = 1;
    std::atomic<bool> stopped{false};
    std::chrono::steady_clock::time_point returned;
    std::thread search([&] {
        good_vector_list found;
        stopped = thrown_text([&] { find_good_vectors(h, 2, found); }) == texts::computing_stopped;
        // A plain variable is enough: it is written before the thread ends and read only after
        // join.
        returned = std::chrono::steady_clock::now();
    });
    // Gives the search time to get under way, so that the request meets it at work. A search that
    // had finished before the stop would leave stopped false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto requested = std::chrono::steady_clock::now();
    stop_flag = true;
    search.join();
    EXPECT_TRUE(stopped);
    // Generous for a loaded machine and the sanitizers; the benchmark gives the real figure.
    EXPECT_LT(returned - requested, std::chrono::seconds(2));
}

INSTANTIATE_TEST_SUITE_P(Workers, GoodVectorsOnWorkers, ::testing::Values(1, 3, 8));

}  // namespace
