#include "matrices/eigenvalue_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/parallel.h"
#include "core/real_format.h"
#include "core/stop.h"
#include "core/texts.h"

namespace {

std::vector<std::string> jacobi_texts(const real_matrix& m) {
    std::vector<std::string> texts;
    for (const long double value : m.eigenvalues()) texts.push_back(format_real(value));
    return texts;
}

using edge_test = std::function<bool(int, int)>;

real_matrix graph(int n, const edge_test& adjacent) {
    real_matrix m(n);
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) m.element(i, j) = adjacent(i, j) ? 1 : 0;
    return m;
}

real_matrix random_graph(int n, double density, unsigned seed) {
    std::mt19937 random(seed);
    std::bernoulli_distribution edge(density);
    return graph(n, [&](int, int) { return edge(random); });
}

// Paley graph of a prime q = 1 mod 4: i ~ j when i - j is a nonzero square.
real_matrix paley(int q) {
    std::vector<bool> square(std::size_t(q), false);
    for (int x = 1; x < q; ++x) square[std::size_t(x * x % q)] = true;
    return graph(q, [&](int i, int j) { return square[std::size_t((j - i) % q)]; });
}

// Line graph of K_k: the pairs of {0, ..., k-1}, adjacent when they meet.
real_matrix triangular(int k) {
    std::vector<std::pair<int, int>> pairs;
    for (int a = 0; a < k; ++a)
        for (int b = a + 1; b < k; ++b) pairs.emplace_back(a, b);
    return graph(int(pairs.size()), [&](int i, int j) {
        const auto [a, b] = pairs[std::size_t(i - 1)];
        const auto [c, d] = pairs[std::size_t(j - 1)];
        return a == c || a == d || b == c || b == d;
    });
}

real_matrix petersen() {
    // Outer 5-cycle 1..5, spokes to 6..10, inner pentagram.
    return graph(10, [](int i, int j) {
        if (j <= 5) return j - i == 1 || j - i == 4;
        if (i <= 5) return j == i + 5;
        return j - i == 2 || j - i == 3;
    });
}

real_matrix cycle(int n) {
    return graph(n, [n](int i, int j) { return j - i == 1 || j - i == n - 1; });
}

// Complete multipartite with parts of the given size each.
real_matrix multipartite(int parts, int size) {
    return graph(parts * size, [size](int i, int j) { return (i - 1) / size != (j - 1) / size; });
}

// The d-cube: its values d - 2k, each C(d, k) times.
real_matrix hypercube(int d) {
    return graph(1 << d,
                 [](int i, int j) { return __builtin_popcount(unsigned((i - 1) ^ (j - 1))) == 1; });
}

real_matrix star(int leaves) {
    return graph(leaves + 1, [](int i, int) { return i == 1; });
}

// A symmetric 2 x 2 integer matrix.
real_matrix two_by_two(long double a, long double b, long double c) {
    real_matrix m(2);
    m.element(1, 1) = a;
    m.element(1, 2) = b;
    m.element(2, 2) = c;
    return m;
}

// Two copies of that block, side by side: each value twice.
real_matrix twice(long double a, long double b, long double c) {
    real_matrix m(4);
    for (const int k : {0, 2}) {
        m.element(k + 1, k + 1) = a;
        m.element(k + 1, k + 2) = b;
        m.element(k + 2, k + 1) = b;
        m.element(k + 2, k + 2) = c;
    }
    return m;
}

enum class fallback { never, always, either };

struct spectrum_case {
    std::string name;
    real_matrix matrix;
    fallback expected;
};

std::vector<spectrum_case> cases() {
    std::vector<spectrum_case> all;
    for (int n = 1; n <= 40; ++n)
        all.push_back(
            {"random " + std::to_string(n), random_graph(n, 0.5, unsigned(n)), fallback::either});
    // 260: from a decomposition on a thread of its own.
    for (const int n : {60, 100, 150, 200, 260})
        all.push_back(
            {"random " + std::to_string(n), random_graph(n, 0.5, unsigned(n)), fallback::either});
    all.push_back({"sparse random 80", random_graph(80, 0.05, 7), fallback::either});
    // Integer spectra with repeated values: certain at once.
    all.push_back({"Petersen", petersen(), fallback::never});
    all.push_back({"L(K_6)", triangular(6), fallback::never});
    all.push_back({"L(K_9)", triangular(9), fallback::never});
    all.push_back({"K_12", graph(12, [](int, int) { return true; }), fallback::never});
    all.push_back({"C_6", cycle(6), fallback::never});
    // Irrational repeated values: (-1 +- sqrt q) / 2.
    all.push_back({"Paley 13", paley(13), fallback::never});
    all.push_back({"Paley 29", paley(29), fallback::never});
    all.push_back({"Paley 61", paley(61), fallback::never});
    all.push_back({"C_7", cycle(7), fallback::never});
    all.push_back({"C_31", cycle(31), fallback::never});
    // The same above order 40, where the values come from a tridiagonal matrix, without vectors.
    all.push_back({"L(K_10)", triangular(10), fallback::never});
    all.push_back({"K_60", graph(60, [](int, int) { return true; }), fallback::never});
    all.push_back({"Paley 101", paley(101), fallback::never});
    all.push_back({"7-cube", hypercube(7), fallback::never});
    all.push_back({"C_101", cycle(101), fallback::either});
    // A zero of high multiplicity, apart from the other values: the Jacobi routine's values there
    // lie in one window around the run of the decomposition's, within the 12-decimal rounding's
    // reach of 0 at small orders...
    all.push_back({"K_{3,3,3,3}", multipartite(4, 3), fallback::never});
    all.push_back({"K_{1,20}", star(20), fallback::never});
    all.push_back({"C_12", cycle(12), fallback::never});
    all.push_back({"empty 5", real_matrix(5), fallback::never});
    // ... but not where the routine's own rounding over its rotations reaches that far: only the
    // routine knows those texts.
    all.push_back({"K_{5,...,5}, 10 parts", multipartite(10, 5), fallback::always});
    all.push_back({"6-cube", hypercube(6), fallback::always});
    all.push_back({"C_100", cycle(100), fallback::always});
    // A simple zero, apart from the other values: certain.
    all.push_back({"P_3", graph(3, [](int i, int j) { return j - i == 1; }), fallback::never});
    all.push_back({"P_5", graph(5, [](int i, int j) { return j - i == 1; }), fallback::never});
    all.push_back({"P_41", graph(41, [](int i, int j) { return j - i == 1; }), fallback::never});
    // Next to the printing's boundaries, (a -+ sqrt(a^2 + 4b^2)) / 2: 1e-10 above 0.5049995,
    // 3.1e-11 above 0.02324325, 2.2e-9 above 0.01785145 and 2e-9 above 0.8035085, all outside
    // the bound ...
    all.push_back({"-49, 5", two_by_two(-49, 5, 0), fallback::never});
    all.push_back({"-43, 1", two_by_two(-43, 1, 0), fallback::never});
    all.push_back({"-56, 1", two_by_two(-56, 1, 0), fallback::never});
    all.push_back({"-44, 6", two_by_two(-44, 6, 0), fallback::never});
    // The first of them twice: a double value 1e-10 from a boundary, nearer than the last
    // matrix's own bound for values that are not apart, but its run's window is far narrower.
    all.push_back({"-49, 5 twice", twice(-49, 5, 0), fallback::never});
    // ... and a value 6.1e-16 below -9.578645e-07, where the 12th decimal turns, within it.
    all.push_back({"16, 4087, 1043973", two_by_two(16, 4087, 1043973), fallback::always});
    // A value of about 1e-6, where six digits reach the 12th decimal.
    all.push_back({"1 / (10^6 + 2)", two_by_two(1, 1000, 1000001), fallback::either});
    return all;
}

TEST(EigenvalueTexts, TextsAreTheJacobiRoutines) {
    stop_flag = false;
    for (const spectrum_case& c : cases()) {
        SCOPED_TRACE(c.name);
        const std::size_t before = spectrum_fallbacks();
        EXPECT_EQ(spectrum_texts(c.matrix), jacobi_texts(c.matrix));
        const std::size_t fell_back = spectrum_fallbacks() - before;
        std::vector<std::string> certain;
        const bool is_certain = certain_spectrum_texts(c.matrix, certain);
        const int n = c.matrix.order();
        if (n >= 2) {
            const bool tried = n >= smallest_bounded_order;
            EXPECT_EQ(fell_back, tried && is_certain ? 0u : 1u);
        }
        if (c.expected == fallback::never) {
            EXPECT_TRUE(is_certain);
        }
        if (c.expected == fallback::always) {
            EXPECT_FALSE(is_certain);
        }
        if (is_certain) {
            EXPECT_EQ(certain, jacobi_texts(c.matrix));
        }
    }
}

// Most random graphs are printed without the Jacobi routine, from the small orders' own
// decomposition and from LAPACK's: the bound is not so wide that either serves nothing.
TEST(EigenvalueTexts, RandomGraphsAreMostlyCertain) {
    for (const int n : {3, 10, 30, 40, 41, 60}) {
        SCOPED_TRACE(n);
        int certain_count = 0;
        for (unsigned seed = 1; seed <= 20; ++seed) {
            std::vector<std::string> texts;
            const real_matrix m = random_graph(n, 0.5, seed);
            if (certain_spectrum_texts(m, texts)) {
                ++certain_count;
                EXPECT_EQ(texts, jacobi_texts(m));
            }
        }
        EXPECT_GE(certain_count, 12);
    }
}

// Each bound settles the spectra it is there for: up to order 256 the tridiagonal matrix's, first
// with its reduction's products in double and, where a value lies too near a boundary of the
// printing for that, with them split; above, the vectors'.
TEST(EigenvalueTexts, EachBoundSettlesItsSpectra) {
    // A 2 x 2 block whose value lies 3.1e-11 above a boundary, beside distinct integers coupled
    // in a path, so that the reduction has work to do.
    const auto near_a_boundary = [](int n, int offset) {
        real_matrix m(n);
        m.element(1, 1) = -43;
        m.element(1, 2) = 1;
        for (int i = 3; i <= n; ++i) {
            m.element(i, i) = (i % 2 ? 1 : -1) * (i + offset);
            if (i < n) m.element(i, i + 1) = 1;
        }
        return m;
    };
    const struct {
        const char* name;
        real_matrix matrix;
        settling_bound expected;
    } cases[] = {
        {"random 3", random_graph(3, 0.5, 3), settling_bound::tridiagonal_in_double},
        {"random 30", random_graph(30, 0.5, 30), settling_bound::tridiagonal_in_double},
        {"random 41", random_graph(41, 0.5, 41), settling_bound::tridiagonal_in_double},
        {"random 150", random_graph(150, 0.5, 150), settling_bound::tridiagonal_in_double},
        {"random 256", random_graph(256, 0.5, 8), settling_bound::tridiagonal_in_double},
        {"random 257", random_graph(257, 0.5, 257), settling_bound::vectors},
        {"near a boundary, 10", near_a_boundary(10, 1000), settling_bound::tridiagonal_split},
        {"near a boundary, 30", near_a_boundary(30, 100), settling_bound::tridiagonal_split},
        {"near a boundary, 41", near_a_boundary(41, 100), settling_bound::tridiagonal_split},
        {"near a boundary, 60", near_a_boundary(60, 0), settling_bound::tridiagonal_split},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts;
        spectrum_bounds bounds;
        EXPECT_TRUE(certain_spectrum_texts(c.matrix, texts, &bounds));
        EXPECT_EQ(int(bounds.settled_by), int(c.expected));
        EXPECT_EQ(texts, jacobi_texts(c.matrix));
    }
}

// Cells that are not integers, or too large, are not covered by the bound.
TEST(EigenvalueTexts, UncoveredMatricesTakeTheJacobiRoutine) {
    std::vector<real_matrix> uncovered;
    uncovered.push_back(two_by_two(0.5L, 1, 0));
    uncovered.push_back(two_by_two(0, 0x1p21L, 0));
    uncovered.push_back(two_by_two(0, NAN, 0));
    for (const real_matrix& m : uncovered) {
        std::vector<std::string> texts;
        EXPECT_FALSE(certain_spectrum_texts(m, texts));
        const std::size_t before = spectrum_fallbacks();
        EXPECT_EQ(spectrum_texts(m), jacobi_texts(m));
        EXPECT_EQ(spectrum_fallbacks(), before + 1);
    }
}

TEST(EigenvalueTexts, StopIsSeen) {
    const real_matrix m = random_graph(150, 0.5, 3);
    stop_flag = true;
    std::string failure;
    try {
        spectrum_texts(m);
    } catch (const char* text) {
        failure = text;
    }
    stop_flag = false;
    EXPECT_EQ(failure, texts::computing_stopped);
}

// At a large order LAPACK runs on a thread of its own, which a stop leaves behind.
TEST(EigenvalueTexts, StopDuringTheDecompositionIsSeen) {
    const real_matrix m = random_graph(600, 0.5, 4);
    std::string failure;
    std::thread computation([&] {
        try {
            spectrum_texts(m);
        } catch (const char* text) {
            failure = text;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop_flag = true;
    computation.join();
    stop_flag = false;
    EXPECT_EQ(failure, texts::computing_stopped);
    // What the stop left behind ends before the next test's spectra.
    wait_for_work_left_running();
    EXPECT_EQ(work_left_running(), 0u);
}

// Where no thread can be had, the large order's decomposition and residual run on the caller,
// with the same texts.
TEST(EigenvalueTexts, LargeOrderWithoutThreads) {
    for (const int n : {300, 1000}) {
        SCOPED_TRACE(n);
        const real_matrix m = random_graph(n, 0.5, unsigned(n));
        std::vector<std::string> with_threads, without;
        ASSERT_TRUE(certain_spectrum_texts(m, with_threads));
        fail_thread_starts_from(0);
        const bool certain = certain_spectrum_texts(m, without);
        EXPECT_GT(fail_thread_starts_from(-1), 0);
        EXPECT_TRUE(certain);
        EXPECT_EQ(without, with_threads);
    }
}

}  // namespace
