#include "matrices/jacobi.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "matrices/jacobi_paths.h"

namespace {
using jacobi_detail::fallback;
using jacobi_detail::path;

const char* name_of(fallback reason) {
    switch (reason) {
        case fallback::none:
            return "none";
        case fallback::large_entry:
            return "large entry";
        case fallback::large_order:
            return "large order";
        case fallback::underflow:
            return "underflow";
        case fallback::undecided:
            return "undecided";
    }
    return "?";
}

// The bytes that hold a long double's value: the x87 format leaves the rest as padding.
constexpr std::size_t value_bytes = LDBL_MANT_DIG == 64 ? 10 : sizeof(long double);

testing::AssertionResult same_bits(const std::vector<long double>& found,
                                   const std::vector<long double>& expected) {
    if (found.size() != expected.size())
        return testing::AssertionFailure()
               << found.size() << " values instead of " << expected.size();
    for (std::size_t k = 0; k < found.size(); ++k)
        if (std::memcmp(&found[k], &expected[k], value_bytes) != 0)
            return testing::AssertionFailure()
                   << "value " << k << " is " << found[k] << " instead of " << expected[k];
    return testing::AssertionSuccess();
}

using entry_maker = long double (*)(std::mt19937_64&, int n, int i, int j);

// The reason each fast path leaves the matrices of a case to the plain routine.
struct matrix_case {
    const char* name;
    std::vector<int> orders;
    entry_maker entry;  // i <= j, 0-based
    fallback shadowed;
    fallback tracked;
};

fallback expected(const matrix_case& c, path way) {
    switch (way) {
        case path::plain:
            return fallback::none;
        case path::shadowed:
            return c.shadowed;
        case path::tracked:
            return c.tracked;
    }
    return fallback::none;
}

long double coin(std::mt19937_64& g, int i, int j) {
    return i == j ? 0.0L : static_cast<long double>(g() % 2);
}

long double random_graph(std::mt19937_64& g, int, int i, int j) {
    return coin(g, i, j);
}

long double edge(bool adjacent) {
    return adjacent ? 1.0L : 0.0L;
}

const long double limit = 0x1p200L;

const matrix_case cases[] = {
    {"random graphs", {2, 3, 5, 10, 20, 40, 60}, random_graph, fallback::none, fallback::none},
    {"small integers, many of them equal",
     {3, 8, 16, 30},
     [](std::mt19937_64& g, int, int, int) { return static_cast<long double>(int(g() % 5) - 2); },
     fallback::none,
     fallback::none},
    {"every cell equal",
     {2, 7, 33},
     [](std::mt19937_64&, int, int, int) { return 1.5L; },
     fallback::none,
     fallback::none},
    {"equal diagonal, no couplings",
     {2, 9},
     [](std::mt19937_64&, int, int i, int j) { return i == j ? -0.618033988749895L : 0.0L; },
     fallback::none,
     fallback::none},
    {"ties only in long double",
     {4, 12, 25},
     [](std::mt19937_64& g, int, int, int) {
         return g() % 2 ? 1 + static_cast<long double>(g() % 4) * 0x1p-60L : 0.0L;
     },
     fallback::none,
     fallback::none},
    {"weights near 1e12",
     {5, 20},
     [](std::mt19937_64& g, int, int, int) {
         return static_cast<long double>(int(g() % 2001) - 1000) * 1e9L;
     },
     fallback::none,
     fallback::none},
    {"entries up to 2^200",
     {3, 11},
     [](std::mt19937_64& g, int, int i, int j) {
         if (i == 0 && j == 1) return -limit;
         return std::ldexp(static_cast<long double>(int(g() % 2001) - 1000), 190);
     },
     fallback::none,
     fallback::none},
    {"an entry just above 2^200",
     {3, 11},
     [](std::mt19937_64& g, int, int i, int j) {
         if (i == 1 && j == 2)
             return std::nextafter(limit, std::numeric_limits<long double>::infinity());
         return std::ldexp(static_cast<long double>(int(g() % 2001) - 1000), 190);
     },
     fallback::large_entry,
     fallback::large_entry},
    {"an entry of 1e3000",
     {4},
     [](std::mt19937_64& g, int, int i, int j) {
         return i == 0 && j == 3 ? 1e3000L : coin(g, i, j);
     },
     fallback::large_entry,
     fallback::large_entry},
    {"an infinite diagonal",
     {3},
     [](std::mt19937_64& g, int, int i, int j) {
         return i == 1 && j == 1 ? std::numeric_limits<long double>::infinity() : coin(g, i, j);
     },
     fallback::large_entry,
     fallback::large_entry},
    {"a cell not a number",
     {5},
     [](std::mt19937_64& g, int, int i, int j) {
         return i == 2 && j == 4 ? std::numeric_limits<long double>::quiet_NaN() : coin(g, i, j);
     },
     fallback::large_entry,
     fallback::large_entry},
    // A 64-bit mantissa near 2^-1030 leaves a rest below the smallest double at the first split;
    // cells of a few bits near 2^-1020 split exactly, and the rotations' results do not.
    {"cells of 64 bits near 2^-1030",
     {2, 6},
     [](std::mt19937_64& g, int, int, int) {
         return std::ldexp(1 + static_cast<long double>(g() >> 2) * 0x1p-62L, -1030);
     },
     fallback::underflow,
     fallback::none},
    {"cells of a few bits near 2^-1020",
     {3, 9, 30},
     [](std::mt19937_64& g, int, int, int) {
         return std::ldexp(static_cast<long double>(int(g() % 2001) - 1000), -1020);
     },
     fallback::underflow,
     fallback::none},
    // The rotation's pair of cells alone: order 2049 costs a few scans here.
    {"order 2049",
     {2049},
     [](std::mt19937_64&, int, int i, int j) {
         return i == j ? static_cast<long double>(i) : (i == 0 && j == 2048 ? 1.0L : 0.0L);
     },
     fallback::large_order,
     fallback::none},
    // Orders where the tracked path's kept rows and sums run long, and graphs whose repeated
    // eigenvalues leave many equal cells and rows whose largest cells tie.
    {"random graphs of larger orders", {100, 200}, random_graph, fallback::none, fallback::none},
    {"complete graphs",
     {50, 120},
     [](std::mt19937_64&, int, int i, int j) { return edge(i != j); },
     fallback::none,
     fallback::none},
    {"complete bipartite graphs",
     {61, 130},
     [](std::mt19937_64&, int n, int i, int j) { return edge((i < n / 3) != (j < n / 3)); },
     fallback::none,
     fallback::none},
    {"cycles",
     {64, 151},
     [](std::mt19937_64&, int n, int i, int j) {
         return edge(j == i + 1 || (i == 0 && j == n - 1));
     },
     fallback::none,
     fallback::none},
    // Copies of K_{2,2,2}, whose twin vertices are the pairs 2t, 2t + 1.
    {"disjoint unions with twin vertices",
     {60, 126},
     [](std::mt19937_64&, int, int i, int j) {
         return edge(i / 6 == j / 6 && i % 6 / 2 != j % 6 / 2);
     },
     fallback::none,
     fallback::none},
    {"rows whose largest cells tie often",
     {80, 160},
     [](std::mt19937_64& g, int, int i, int j) {
         if (i == j) return 0.0L;
         return (i + j) % 7 == 0 ? 2.0L : static_cast<long double>(int(g() % 5) - 2) / 2;
     },
     fallback::none,
     fallback::none},
    // The first rotation leaves 2 y^2 give or take its roundings for the sum, so close to 1e-20
    // that only the exact sum answers the stop test.
    {"a sum within its rounding of 1e-20",
     {3, 4},
     [](std::mt19937_64&, int, int i, int j) {
         if (i == 0 && j == 1) return 1.0L;
         if (i < j && j == 2) return std::sqrt(static_cast<long double>(1e-20) / 2);
         return 0.0L;
     },
     fallback::none,
     fallback::none},
    // Diagonal cells 2^62 apart make every rotation's sine about 2^-62 and its cosine 1, so the
    // cells it turns move by an ulp or two: a turned cell often comes to equal its row's largest.
    {"cells an ulp apart beside diagonal cells far apart",
     {12, 40},
     [](std::mt19937_64& g, int, int i, int j) {
         if (i == j) return std::ldexp(static_cast<long double>(i + 1), 62);
         return g() % 3 ? 1 + static_cast<long double>(g() % 4) * 0x1p-63L : 0.0L;
     },
     fallback::none,
     fallback::none},
    // Squares below the normal long doubles, where the sums' bounds rest on their absolute term.
    {"cells whose squares are below the normal long doubles",
     {5, 24},
     [](std::mt19937_64& g, int, int, int) {
         const int exponent = std::numeric_limits<long double>::min_exponent / 2 - 8;
         return std::ldexp(static_cast<long double>(int(g() % 2001) - 1000), exponent);
     },
     fallback::underflow,
     fallback::none},
};

constexpr int matrices_per_order = 3;

template <class F>
void for_each_matrix(F f) {
    std::mt19937_64 random(3107);
    for (const matrix_case& c : cases)
        for (const int n : c.orders) {
            const int count = n > 100 ? 1 : matrices_per_order;
            for (int round = 0; round < count; ++round) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", order " << n << ", matrix " << round);
                std::vector<long double> cells(std::size_t(n) * n, 0);
                for (int i = 0; i < n; ++i)
                    for (int j = i; j < n; ++j)
                        cells[std::size_t(i) * n + j] = c.entry(random, n, i, j);
                f(c, cells, n);
            }
        }
}

class FastPath : public testing::TestWithParam<path> {};

TEST_P(FastPath, GivesThePlainBitsOrFallsBackForItsReason) {
    const path way = GetParam();
    if (way == path::shadowed && !jacobi_detail::shadowed_path_built)
        GTEST_SKIP() << "built without the shadowed path";
    for_each_matrix([way](const matrix_case& c, const std::vector<long double>& cells, int n) {
        std::vector<long double> plain;
        std::vector<long double> fast;
        EXPECT_EQ(jacobi_detail::run_path(path::plain, cells, n, plain), fallback::none);
        const fallback reason = jacobi_detail::run_path(way, cells, n, fast);
        EXPECT_STREQ(name_of(reason), name_of(expected(c, way)));
        if (reason == fallback::none) {
            EXPECT_TRUE(same_bits(fast, plain));
        }
    });
}

INSTANTIATE_TEST_SUITE_P(JacobiPaths, FastPath, testing::Values(path::shadowed, path::tracked),
                         [](const testing::TestParamInfo<path>& info) {
                             return info.param == path::shadowed ? "Shadowed" : "Tracked";
                         });

// The program's way in: the plain bits whichever path ran, and each matrix the path it tries
// first leaves counted once, under its reason.
TEST(JacobiPaths, ProgramGetsThePlainBitsAndCountsEachFallback) {
    for_each_matrix([](const matrix_case& c, const std::vector<long double>& cells, int n) {
        std::vector<long double> plain;
        jacobi_detail::run_path(path::plain, cells, n, plain);
        std::size_t before[jacobi_detail::fallback_reasons];
        for (int r = 0; r < jacobi_detail::fallback_reasons; ++r)
            before[r] = jacobi_detail::fallbacks(fallback(r));
        std::vector<long double> found;
        jacobi_diagonal(cells, n, found);
        EXPECT_TRUE(same_bits(found, plain));
        for (int r = 1; r < jacobi_detail::fallback_reasons; ++r) {
            const bool counted = fallback(r) == expected(c, jacobi_detail::first_path(n));
            EXPECT_EQ(jacobi_detail::fallbacks(fallback(r)) - before[r], counted ? 1u : 0u)
                << name_of(fallback(r));
        }
    });
}
}  // namespace
