/*
 * Checks the symmetric matrix type and above all its eigenvalue routine, from three sides: spectra
 * known in advance, a plain Jacobi routine written out below, and LAPACK. The first two are
 * compared exactly, because the routine rounds to 12 decimals and sorts upwards; LAPACK works in
 * double and is compared within 1e-9. Matrices are filled through element(), which counts from 1
 * and gives (i, j) and (j, i) the same cell. Random matrices come from fixed seeds, so their order
 * of drawing matters. Tests that raise the global stop flag lower it again.
 */
#include "matrices/real_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "core/stop.h"
#include "core/texts.h"
#include "test_support.h"

extern "C" {
// LAPACK (Fortran): eigenvalues of a real symmetric matrix; the two trailing lengths are the
// hidden lengths of the character arguments.
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
            double* work, const int* lwork, int* info, std::size_t jobz_length,
            std::size_t uplo_length);
}

namespace {
TEST(RealMatrix, PathOnTwoVertices) {
    real_matrix m(2, 0);
    // One assignment fills both halves of the matrix. Its rows are then 0 1 and 1 0, with
    // eigenvalues -1 and 1.
    m.element(1, 2) = 1;
    const auto values = m.eigenvalues();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0], -1.0L);
    EXPECT_EQ(values[1], 1.0L);
}

using edge_list = std::vector<std::pair<int, int>>;

// Adjacency matrix of an undirected graph with vertices 1 to n. An edge may be given either way
// round, as {3, 1} is below, and giving it twice changes nothing.
real_matrix graph(int n, const edge_list& edges) {
    real_matrix m(n);
    for (const auto& [i, j] : edges) m.element(i, j) = 1;
    return m;
}

using spectrum = std::vector<long double>;

// The expected values must ascend and be rounded to 12 decimals already, since they are compared
// with ==.
struct spectrum_case {
    const char* name;
    real_matrix matrix;
    spectrum expected;
};

// A diagonal matrix has its diagonal entries as eigenvalues, so these cases show the rounding and
// the sorting by themselves. The entry d[0] goes to cell (1, 1).
real_matrix diagonal(const spectrum& d) {
    real_matrix m(int(d.size()));
    for (std::size_t i = 0; i < d.size(); ++i) m.element(int(i) + 1, int(i) + 1) = d[i];
    return m;
}

TEST(Eigenvalues, KnownSpectra) {
    const spectrum_case cases[] = {
        {"path on two vertices", graph(2, {{1, 2}}), {-1, 1}},
        {"path on three vertices",
         graph(3, {{1, 2}, {2, 3}}),
         {-1.414213562373L, 0, 1.414213562373L}},
        {"triangle", graph(3, {{1, 2}, {2, 3}, {1, 3}}), {-1, -1, 2}},
        {"4-cycle", graph(4, {{1, 2}, {2, 3}, {3, 4}, {1, 4}}), {-2, 0, 0, 2}},
        {"K4", graph(4, {{1, 2}, {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}}), {-1, -1, -1, 3}},
        {"star K1,3",
         graph(4, {{1, 2}, {1, 3}, {1, 4}}),
         {-1.732050807569L, 0, 0, 1.732050807569L}},
        {"zero matrix of order 3", real_matrix(3), {0, 0, 0}},
        {"order 0", real_matrix(0), {}},
        {"order 1", diagonal({2.5L}), {2.5L}},
        {"order 1, negative", diagonal({-7}), {-7}},
        {"order 1 is rounded", diagonal({-2.5e-13L}), {0}},
        {"diagonal, rounded and sorted", diagonal({-2.5e-13L, -6e-13L}), {-1e-12L, 0}},
        {"diagonal, sorted", diagonal({3, -1, 2, 0}), {-1, 0, 2, 3}},
        {"diagonal given value", real_matrix(3, 4), {4, 4, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.matrix.eigenvalues(), c.expected);
    }
}

TEST(Eigenvalues, RoundingToTwelveDecimals) {
    EXPECT_EQ(rounding_scale, 1e12L);
    // Half a unit of the twelfth decimal is 5e-13, so 2.5e-13 goes to 0 and 6e-13 to 1e-12. The
    // comparison is exact: the result has to be the very long double that the decimal literal
    // gives.
    const std::pair<long double, long double> cases[] = {
        {-2.5e-13L, 0},
        {-6e-13L, -1e-12L},
        {2.5e-13L, 0},
        {6e-13L, 1e-12L},
        {std::sqrt(2.0L), 1.414213562373L},
        {-std::sqrt(2.0L), -1.414213562373L},
        {2.5L, 2.5L},
        {-3, -3},
        {0, 0},
        {1234567.25L, 1234567.25L},
    };
    for (const auto& [x, rounded] : cases) {
        SCOPED_TRACE(testing::Message() << double(x));
        EXPECT_EQ(round_to_12_decimals(x), rounded);
    }
}

TEST(Eigenvalues, MatrixIsLeftUnchanged) {
    real_matrix m = graph(4, {{1, 2}, {2, 3}, {3, 4}});
    // A nonzero diagonal entry lets the comparison also notice a change to the diagonal, which the
    // rotations rewrite as well.
    m.element(2, 2) = 0.25L;
    const real_matrix before = m;
    m.eigenvalues();
    EXPECT_TRUE(m == before);
}

// Entries so large that their squares overflow, and entries that are not numbers: the
// off-diagonal sum is not a finite number, and the routine must still return.
TEST(Eigenvalues, OverflowingAndNonNumberEntriesEnd) {
    // The square would be 1e6000, beyond the largest long double of about 1e4932, while the entry
    // itself is still finite.
    const long double huge = 1e3000L;
    const long double inf = std::numeric_limits<long double>::infinity();
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    // Cells not listed stay zero. The inner pair is row and column, both counted from 1.
    struct bad_case {
        const char* name;
        int n;
        std::vector<std::pair<std::pair<int, int>, long double>> cells;
    };
    const bad_case cases[] = {
        {"every off-diagonal cell 1e3000", 3, {{{1, 2}, huge}, {{1, 3}, huge}, {{2, 3}, huge}}},
        {"one cell 1e3000", 4, {{{2, 3}, huge}, {{1, 2}, 1}, {{3, 4}, 1}}},
        {"1e3000 on the diagonal", 3, {{{1, 1}, huge}, {{1, 2}, 1}, {{2, 3}, 1}}},
        {"a NaN cell first", 3, {{{1, 2}, nan}, {{2, 3}, 1}}},
        {"a NaN cell later", 5, {{{1, 2}, 1}, {{4, 5}, nan}, {{2, 3}, 1}}},
        {"every cell NaN",
         3,
         {{{1, 1}, nan},
          {{1, 2}, nan},
          {{1, 3}, nan},
          {{2, 2}, nan},
          {{2, 3}, nan},
          {{3, 3}, nan}}},
        {"an infinite cell", 3, {{{1, 3}, inf}, {{1, 2}, 1}}},
        {"a minus infinite cell", 3, {{{1, 2}, -inf}}},
        {"a NaN on the diagonal", 3, {{{2, 2}, nan}, {{1, 2}, 1}, {{2, 3}, 1}}},
        {"an infinite diagonal", 2, {{{1, 1}, inf}, {{1, 2}, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        real_matrix m(c.n);
        for (const auto& [cell, value] : c.cells) m.element(cell.first, cell.second) = value;
        const spectrum values = m.eigenvalues();
        ASSERT_EQ(values.size(), std::size_t(c.n));
        // Values that are not numbers come last; the others ascend.
        const auto first_nan =
            std::find_if(values.begin(), values.end(), [](long double v) { return std::isnan(v); });
        EXPECT_TRUE(
            std::all_of(first_nan, values.end(), [](long double v) { return std::isnan(v); }));
        // A NaN compares false with everything, so the order can be checked only up to the first
        // one. Infinities take part as ordinary values.
        EXPECT_TRUE(std::is_sorted(values.begin(), first_nan));
    }
}

// ---- the same routine written out step by step, one full copy per rotation ----

long double literal_round(long double x) {
    // Builds 10^12 by multiplication: 10, 10^2, 10^4 (kept in scale4), 10^8, and then 10^4 * 10^8.
    long double scale = 10;
    scale = scale * scale;
    scale = scale * scale;
    const long double scale4 = scale;
    scale = scale * scale;
    scale = scale4 * scale;
    // Halves go up, towards plus infinity. For -6e-13 the sum is -0.6 + 0.5 = -0.1, whose floor -1
    // gives -1e-12; for -2.5e-13 it is 0.25, whose floor is 0.
    return std::floor(x * scale + 0.5) / scale;
}

// Jacobi's method: each pass picks the off-diagonal cell of largest magnitude and rotates its two
// rows and columns so that the cell vanishes, until the off-diagonal sum stops falling. The
// diagonal then holds the eigenvalues. It serves as the reference for the faster routine, so its
// order of operations counts as much as its mathematics.
spectrum literal_eigenvalues(const real_matrix& m) {
    const int n = m.order();
    spectrum result;
    if (n == 0) return result;
    if (n == 1) return {literal_round(m.element(1, 1))};
    real_matrix a(m);
    long double prev = m.off_diagonal_sum();
    for (;;) {
        int p = 0;
        int q = 0;
        // Starting below zero lets even a zero cell become the pivot, so p and q are set when all
        // couplings are 0. The strict comparison keeps the first of equal cells in row order. At
        // least one off-diagonal cell must be a number.
        long double best = -1;
        for (int i = 1; i <= n - 1; ++i)
            for (int j = i + 1; j <= n; ++j)
                if (std::fabs(a.element(i, j)) > best) {
                    best = std::fabs(a.element(i, j));
                    p = i;
                    q = j;
                }
        const long double e = a.element(p, q);
        // Half the difference of the two diagonal entries. Together with the coupling e it fixes
        // the angle of the rotation.
        const long double c = (a.element(q, q) - a.element(p, p)) * 0.5;
        const long double r = std::sqrt(c * c + e * e);
        long double s;
        long double co;
        // Here the diagonal entries are equal and the coupling is 0. Nothing needs turning, and
        // the division by r below would be 0 / 0.
        if (r == 0) {
            s = 0;
            co = 1;
        } else {
            // g is the sine of the doubled angle and h its cosine; the half-angle formula then
            // gives s and co. For the path on two vertices e = 1 and c = 0, so r = 1, g = -1, h =
            // 0, s = -0.7071 and co = 0.7071, which makes the new diagonal -1 and 1.
            const long double g = c < 0 ? e / r : -e / r;
            const long double h = std::sqrt(1 - g * g);
            s = g / std::sqrt(2 * (1 + h));
            co = std::sqrt(1 - s * s);
        }
        // Both rows are computed from the values before the rotation. Without the copy, the new
        // a(p, k) would enter the formula for a(q, k).
        const real_matrix b(a);
        for (int k = 1; k <= n; ++k) {
            // The cells where rows p and q cross have formulas of their own below.
            if (k == p || k == q) continue;
            a.element(p, k) = b.element(p, k) * co + b.element(q, k) * s;
            a.element(q, k) = b.element(q, k) * co - b.element(p, k) * s;
        }
        // The grouping of the products matters: another order may round differently in the last
        // bit, and the exact comparison with the fast routine could then fail.
        a.element(p, p) =
            b.element(p, p) * co * co + b.element(q, q) * s * s + co * (s * (2 * b.element(p, q)));
        a.element(q, q) =
            b.element(p, p) * s * s + b.element(q, q) * co * co - co * (s * (2 * b.element(p, q)));
        // Zero in exact arithmetic. It is computed rather than set to 0, so the rounding residue
        // stays in the matrix and counts in the next sum.
        a.element(p, q) =
            s * co * (b.element(q, q) - b.element(p, p)) + (co * co - s * s) * b.element(p, q);
        const long double v = a.off_diagonal_sum();
        // Tests the sum from before this rotation, so a sum that has just dropped below 1e-20
        // still gets one more pass. The rotation that brings no gain is kept in a. A zero matrix
        // ends after its first pass, with 0 >= 0.
        if (v >= prev || prev < 1e-20) break;
        prev = v;
    }
    // Rounds first and sorts afterwards, as the expected spectra require.
    for (int i = 1; i <= n; ++i) result.push_back(literal_round(a.element(i, i)));
    std::stable_sort(result.begin(), result.end());
    return result;
}

// The routine's spectrum against the step-by-step one, value by value.
testing::AssertionResult same_bits_as_literal(const real_matrix& m) {
    const spectrum fast = m.eigenvalues();
    const spectrum literal = literal_eigenvalues(m);
    if (fast.size() != literal.size())
        return testing::AssertionFailure()
               << fast.size() << " values instead of " << literal.size();
    // Written as a negated == so that a NaN on either side counts as a difference. A zero and a
    // negative zero count as equal.
    for (std::size_t k = 0; k < fast.size(); ++k)
        if (!(fast[k] == literal[k]))
            return testing::AssertionFailure()
                   << "value " << k << " is " << fast[k] << " instead of " << literal[k];
    return testing::AssertionSuccess();
}

// Fills the upper triangle row by row with one call of entry per cell; without the diagonal, that
// stays 0. Changing this order would change all matrices drawn later from the same generator.
template <typename Entry>
real_matrix random_symmetric(std::mt19937_64& random, int n, Entry entry, bool with_diagonal) {
    real_matrix m(n);
    for (int i = 1; i <= n; ++i)
        for (int j = with_diagonal ? i : i + 1; j <= n; ++j) m.element(i, j) = entry(random);
    return m;
}

TEST(Eigenvalues, SameBitsAsTheStepByStepRoutine) {
    std::mt19937_64 random(1021);
    std::bernoulli_distribution coin(0.5);
    std::uniform_real_distribution<double> unit(-1, 1);
    std::uniform_int_distribution<int> small(-2, 2);
    auto zero_one = [&](std::mt19937_64& g) { return static_cast<long double>(coin(g)); };
    auto real = [&](std::mt19937_64& g) { return static_cast<long double>(unit(g)); };
    // Ties between cells of equal magnitude test the pivot order.
    auto tied = [&](std::mt19937_64& g) { return static_cast<long double>(small(g)); };
    // Eigenvalues near 1e7 keep almost every bit through the rounding to 12 decimals.
    auto large = [&](std::mt19937_64& g) { return static_cast<long double>(unit(g)) * 1e6L; };
    // The factor is 2^20, so the products are exact and equal magnitudes stay equal while the
    // eigenvalues become large.
    auto tied_large = [&](std::mt19937_64& g) {
        return static_cast<long double>(small(g)) * 1048576;
    };
    for (int n = 2; n <= 30; ++n) {
        for (int round = 0; round < 6; ++round) {
            SCOPED_TRACE(testing::Message() << "order " << n << ", matrix " << round);
            // A braced list is evaluated from left to right, so the five matrices draw from the
            // shared generator in a fixed order.
            const real_matrix matrices[] = {
                random_symmetric(random, n, zero_one, false),
                random_symmetric(random, n, real, true),
                random_symmetric(random, n, tied, true),
                random_symmetric(random, n, large, true),
                random_symmetric(random, n, tied_large, true),
            };
            for (const real_matrix& m : matrices) ASSERT_TRUE(same_bits_as_literal(m));
        }
    }
}

TEST(Eigenvalues, SameBitsOnStructuredMatrices) {
    // Equal diagonals with zero couplings (r = 0), a star complement bordered by a new vertex,
    // and disconnected blocks.
    std::vector<real_matrix> matrices;
    matrices.push_back(real_matrix(6));
    matrices.push_back(real_matrix(5, 1.5L));
    matrices.push_back(graph(6, {{1, 2}, {3, 4}, {5, 6}}));
    matrices.push_back(graph(7, {{1, 2}, {2, 3}, {3, 1}, {4, 5}, {5, 6}, {6, 7}, {7, 4}}));
    // A 5-cycle. Its cells are copied into a matrix of order 6, whose new vertex is joined to
    // vertices 1 and 3.
    real_matrix bordered = graph(5, {{1, 2}, {2, 3}, {3, 4}, {4, 5}, {1, 5}});
    real_matrix with_vertex(6);
    for (int i = 1; i <= 5; ++i)
        for (int j = i; j <= 5; ++j) with_vertex.element(i, j) = bordered.element(i, j);
    with_vertex.element(1, 6) = with_vertex.element(3, 6) = 1;
    // The same value on the whole diagonal shifts all eigenvalues by that amount and leaves the
    // rotation angles to the couplings.
    for (int i = 1; i <= 6; ++i) with_vertex.element(i, i) = -0.618033988749895L;
    matrices.push_back(with_vertex);
    for (std::size_t k = 0; k < matrices.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(matrices[k].eigenvalues(), literal_eigenvalues(matrices[k]));
    }
}

// Matrices at the edges of the fast routine's double shadow: cells that one double cannot
// tell apart, cells whose squares leave the range of doubles, entries about the size where the
// plain routine takes over, sums that stop near 1e-20, and large entries.
TEST(Eigenvalues, SameBitsAtTheEdgesOfTheShadow) {
    using entry = long double (*)(std::mt19937_64&, bool diagonal);
    static const struct {
        const char* name;
        entry make;
    } cases[] = {
        {"ties only in long double",
         [](std::mt19937_64& g, bool) {
             // The nonzero values are 1 + k * 2^-60 with k from 0 to 3. Doubles near 1 are 2^-52
             // apart, so all four become 1 there, while a long double with a 64-bit mantissa tells
             // them apart and has a unique largest one.
             return g() % 2 ? 1 + static_cast<long double>(g() % 4) * 0x1p-60L : 0.0L;
         }},
        {"tiny",
         [](std::mt19937_64& g, bool) {
             // The squares are at most about 2^-1380, below the smallest double 2^-1074, so they
             // would be 0 in double.
             return std::ldexp(static_cast<long double>(int(g() % 2001) - 1000), -700);
         }},
        {"tiny beside ordinary",
         [](std::mt19937_64& g, bool) {
             const long double v = static_cast<long double>(int(g() % 201) - 100) / 64;
             // About a third of the cells are scaled down by 2^-540. Their squares vanish in
             // double next to cells of ordinary size.
             return g() % 3 ? v : std::ldexp(v, -540);
         }},
        {"near the smallest doubles",
         [](std::mt19937_64& g, bool) {
             return std::ldexp(static_cast<long double>(int(g() % 2001) - 1000), -1020);
         }},
        {"about 2^200",
         [](std::mt19937_64& g, bool) {
             return std::ldexp(static_cast<long double>(int(g() % 2001) - 1000), 190);
         }},
        {"couplings near 1e-10",
         [](std::mt19937_64& g, bool diagonal) {
             if (diagonal) return static_cast<long double>(g() % 3);
             // The squares are about 1e-20, right at the bound where the iteration stops, and the
             // factors differ only in bits that a double drops.
             return g() % 3 ? 0.0L : 1e-10L * (1 + static_cast<long double>(g() % 8) * 0x1p-62L);
         }},
        {"entries near 1e12",
         [](std::mt19937_64& g, bool) {
             // Times 1e12 such values pass 2^64, where a 64-bit mantissa has no fraction left to
             // cut off. The last bits of the eigenvalues therefore reach the comparison nearly
             // untouched.
             return static_cast<long double>(int(g() % 2001) - 1000) * 1e9L;
         }},
        {"diagonal only",
         [](std::mt19937_64& g, bool diagonal) {
             return diagonal ? static_cast<long double>(g() % 5) : 0.0L;
         }},
    };
    std::mt19937_64 random(4049);
    for (const auto& c : cases) {
        for (int round = 0; round < 120; ++round) {
            // Every tenth round draws an order from 2 to 41, the others from 2 to 13, which keeps
            // the slow reference routine affordable.
            const int n = 2 + int(random() % (round % 10 == 0 ? 40 : 12));
            SCOPED_TRACE(testing::Message() << c.name << ", order " << n << ", matrix " << round);
            real_matrix m(n);
            for (int i = 1; i <= n; ++i)
                for (int j = i; j <= n; ++j) m.element(i, j) = c.make(random, i == j);
            ASSERT_TRUE(same_bits_as_literal(m));
        }
    }
}

TEST(Eigenvalues, ThreadsKeepTheirOwnWorkingCopies) {
    // Each thread computes spectra of its own orders at once; all agree with one thread alone.
    std::vector<real_matrix> matrices;
    std::mt19937_64 random(77);
    for (int k = 0; k < 64; ++k) {
        const int n = 2 + int(random() % 20);
        real_matrix m(n);
        for (int i = 1; i <= n; ++i)
            for (int j = i + 1; j <= n; ++j)
                m.element(i, j) = static_cast<long double>(random() % 2);
        matrices.push_back(m);
    }
    std::vector<spectrum> alone;
    for (const real_matrix& m : matrices) alone.push_back(literal_eigenvalues(m));
    // Sized before the threads start, so the outer vector never moves, and each thread appends to
    // its own element without a lock.
    std::vector<std::vector<spectrum>> found(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < found.size(); ++t)
        threads.emplace_back([&, t] {
            // Thread t starts at matrix t, so the threads work on different matrices at the same
            // time. Its result k belongs to matrix (k + t) % 64: for thread 3, result 62 belongs
            // to matrix 1.
            for (int pass = 0; pass < 3; ++pass)
                for (std::size_t k = t; k < matrices.size() + t; ++k)
                    found[t].push_back(matrices[k % matrices.size()].eigenvalues());
        });
    for (std::thread& thread : threads) thread.join();
    for (std::size_t t = 0; t < found.size(); ++t)
        for (std::size_t k = 0; k < found[t].size(); ++k)
            EXPECT_EQ(found[t][k], alone[(k + t) % matrices.size()]) << "thread " << t;
}
// ---- against LAPACK ----

spectrum lapack_eigenvalues(const real_matrix& m) {
    const int n = m.order();
    std::vector<double> a(std::size_t(n) * n);
    // Fortran stores columns one after another and counts from 1. For order 3, cell (2, 3) lands
    // at 2 * 3 + 1 = 7.
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) a[std::size_t(j - 1) * n + (i - 1)] = double(m.element(i, j));
    std::vector<double> w(n);
    int lwork = -1;
    int info = 0;
    double size = 0;
    // With lwork = -1 the routine computes no eigenvalues and only writes the best workspace size
    // into its work argument, here size. The second call does the work, overwriting the local copy
    // a and returning the values in ascending order.
    dsyev_("N", "U", &n, a.data(), &n, w.data(), &size, &lwork, &info, 1, 1);
    lwork = int(size);
    std::vector<double> work(lwork);
    dsyev_("N", "U", &n, a.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
    EXPECT_EQ(info, 0);
    return spectrum(w.begin(), w.end());
}

TEST(Eigenvalues, AgreeWithLapackOnRandomGraphs) {
    std::mt19937_64 random(52);
    for (int n = 2; n <= 30; ++n) {
        for (double density : {0.2, 0.5, 0.8}) {
            SCOPED_TRACE(testing::Message() << "order " << n << ", density " << density);
            std::bernoulli_distribution edge(density);
            real_matrix m(n);
            long double edges = 0;
            for (int i = 1; i <= n; ++i)
                for (int j = i + 1; j <= n; ++j)
                    if (edge(random)) {
                        m.element(i, j) = 1;
                        ++edges;
                    }
            const spectrum values = m.eigenvalues();
            const spectrum expected = lapack_eigenvalues(m);
            ASSERT_EQ(values.size(), std::size_t(n));
            // Two checks that do not depend on LAPACK. Rounding shifts each value by at most about
            // 5e-13, so the trace of 30 values moves by about 1.5e-11, well inside the tolerance.
            long double trace = 0;
            long double squares = 0;
            for (int k = 0; k < n; ++k) {
                EXPECT_NEAR(double(values[k]), double(expected[k]), 1e-9) << "value " << k;
                trace += values[k];
                squares += values[k] * values[k];
            }
            EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
            // The trace of A is 0 and that of A^2 is twice the number of edges.
            EXPECT_NEAR(double(trace), 0, 1e-9);
            EXPECT_NEAR(double(squares), double(2 * edges), 1e-9);
        }
    }
}

// ---- matrix value ----

TEST(RealMatrix, SymmetricStorage) {
    real_matrix m(3);
    m.element(3, 1) = 7;
    EXPECT_EQ(m.element(1, 3), 7);
    m.element(2, 3) = -2;
    EXPECT_EQ(m.element(3, 2), -2);
    // The sum of squares over the cells above the diagonal, each pair counted once: 7 * 7 + 2 * 2
    // = 53.
    EXPECT_EQ(m.off_diagonal_sum(), 53);
    EXPECT_EQ(m.order(), 3);
    const real_matrix d(2, 1.5L);
    EXPECT_EQ(d.element(1, 1), 1.5L);
    EXPECT_EQ(d.element(2, 2), 1.5L);
    EXPECT_EQ(d.element(1, 2), 0);
}

TEST(RealMatrix, Equality) {
    real_matrix a = graph(3, {{1, 2}});
    real_matrix b = a;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    // The comparison has no tolerance, so even 1e-30 in place of 0 makes the matrices differ.
    b.element(2, 3) = 1e-30L;
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(real_matrix(2) == real_matrix(3));
    EXPECT_TRUE(real_matrix(0) == real_matrix(0));
    real_matrix with_nan(1);
    with_nan.element(1, 1) = std::numeric_limits<long double>::quiet_NaN();
    // Equality follows the entries, not the object: a NaN differs from itself, so comparing
    // addresses first would give the wrong answer.
    EXPECT_FALSE(with_nan == with_nan);
    b = a;
    EXPECT_TRUE(a == b);
    // Assigned to itself, through a reference the compiler does not see through.
    const real_matrix& itself = b;
    b = itself;
    EXPECT_TRUE(a == b);
}

std::string written(const real_matrix& m) {
    std::ostringstream out;
    out << m;
    return out.str();
}

TEST(RealMatrix, WriterLayout) {
    // A tab follows each value, the last of a row included, and a newline ends each row. Order 0
    // writes nothing at all.
    EXPECT_EQ(written(graph(2, {{1, 2}})), "0\t1\t\n1\t0\t\n");
    real_matrix m(2);
    m.element(2, 1) = 5;
    EXPECT_EQ(written(m), "0\t5\t\n5\t0\t\n");
    EXPECT_EQ(written(real_matrix(0)), "");
    EXPECT_EQ(written(graph(3, {{1, 2}, {1, 3}})), "0\t1\t1\t\n1\t0\t0\t\n1\t0\t0\t\n");
    real_matrix reals(1);
    reals.element(1, 1) = 1.0L / 3;
    EXPECT_EQ(written(reals), "0.333333\t\n");
    // The writer follows the precision and notation set on the stream, and returns the stream so
    // that output can be chained.
    std::ostringstream fixed;
    fixed.precision(2);
    fixed << std::fixed;
    write_real_matrix(fixed, reals) << "end";
    EXPECT_EQ(fixed.str(), "0.33\t\nend");
}

// The matrix built with polls is the plain zero matrix; a stop already requested shows only
// once rows beyond the first few are built, so small matrices never see it.
TEST(RealMatrix, ZerosUntilStopped) {
    // The table puts the change between orders 16 and 17. The text for no failure is what
    // thrown_text() gives when nothing was thrown.
    const struct {
        int n;
        const char* failure_after_a_stop;
    } cases[] = {{0, "<no failure>"},
                 {1, "<no failure>"},
                 {16, "<no failure>"},
                 {17, texts::computing_stopped},
                 {300, texts::computing_stopped}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        stop_flag = false;
        EXPECT_TRUE(real_matrix::zeros_until_stopped(c.n) == real_matrix(c.n));
        // Raised after the first check, which needs the flag down, and lowered again at the end of
        // the turn for the next order.
        stop_flag = true;
        EXPECT_EQ(thrown_text([&] {
                      EXPECT_TRUE(real_matrix::zeros_until_stopped(c.n) == real_matrix(c.n));
                  }),
                  c.failure_after_a_stop);
        stop_flag = false;
    }
}

// A graph of order 200 takes a large part of a second; a stop request ends the routine between two
// rotations.
TEST(Eigenvalues, StopEndsTheRoutineSoon) {
    std::mt19937 random(300);
    real_matrix a(200, 0);
    for (int i = 1; i <= 200; ++i)
        for (int j = i + 1; j <= 200; ++j) a.element(i, j) = random() % 2;
    std::string failure;
    std::chrono::steady_clock::time_point returned;
    // The exception is caught inside the thread, because one that left the thread function would
    // end the program. The main thread reads failure and returned only after join(), so they need
    // no lock.
    std::thread routine([&] {
        try {
            a.eigenvalues();
        } catch (const char* text) {
            failure = text;
        }
        returned = std::chrono::steady_clock::now();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Taken before the flag goes up, so the measured time covers the whole reaction. The sleep
    // before it lets the routine get under way.
    const auto requested = std::chrono::steady_clock::now();
    stop_flag = true;
    routine.join();
    // Lowered only after the join; earlier, the routine might miss the request and run to its end.
    stop_flag = false;
    EXPECT_EQ(failure, texts::computing_stopped);
    // Generous for a loaded machine and the sanitizers; the benchmark gives the real figure.
    EXPECT_LT(returned - requested, std::chrono::seconds(2));
}
}  // namespace
