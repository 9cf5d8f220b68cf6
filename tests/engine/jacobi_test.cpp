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

using entry_maker = long double (*)(std::mt19937_64&, int i, int j);

struct matrix_case {
    const char* name;
    std::vector<int> orders;
    entry_maker entry;  // i <= j, 0-based
    fallback expected;
};

long double coin(std::mt19937_64& g, int i, int j) {
    return i == j ? 0.0L : static_cast<long double>(g() % 2);
}

const long double limit = 0x1p200L;

const matrix_case cases[] = {
    {"random graphs", {2, 3, 5, 10, 20, 40, 60}, coin, fallback::none},
    {"small integers, many of them equal",
     {3, 8, 16, 30},
     [](std::mt19937_64& g, int, int) { return static_cast<long double>(int(g() % 5) - 2); },
     fallback::none},
    {"every cell equal",
     {2, 7, 33},
     [](std::mt19937_64&, int, int) { return 1.5L; },
     fallback::none},
    {"equal diagonal, no couplings",
     {2, 9},
     [](std::mt19937_64&, int i, int j) { return i == j ? -0.618033988749895L : 0.0L; },
     fallback::none},
    {"ties only in long double",
     {4, 12, 25},
     [](std::mt19937_64& g, int, int) {
         return g() % 2 ? 1 + static_cast<long double>(g() % 4) * 0x1p-60L : 0.0L;
     },
     fallback::none},
    {"weights near 1e12",
     {5, 20},
     [](std::mt19937_64& g, int, int) {
         return static_cast<long double>(int(g() % 2001) - 1000) * 1e9L;
     },
     fallback::none},
    {"entries up to 2^200",
     {3, 11},
     [](std::mt19937_64& g, int i, int j) {
         if (i == 0 && j == 1) return -limit;
         return std::ldexp(static_cast<long double>(int(g() % 2001) - 1000), 190);
     },
     fallback::none},
    {"an entry just above 2^200",
     {3, 11},
     [](std::mt19937_64& g, int i, int j) {
         if (i == 1 && j == 2)
             return std::nextafter(limit, std::numeric_limits<long double>::infinity());
         return std::ldexp(static_cast<long double>(int(g() % 2001) - 1000), 190);
     },
     fallback::large_entry},
    {"an entry of 1e3000",
     {4},
     [](std::mt19937_64& g, int i, int j) { return i == 0 && j == 3 ? 1e3000L : coin(g, i, j); },
     fallback::large_entry},
    {"an infinite diagonal",
     {3},
     [](std::mt19937_64& g, int i, int j) {
         return i == 1 && j == 1 ? std::numeric_limits<long double>::infinity() : coin(g, i, j);
     },
     fallback::large_entry},
    {"a cell not a number",
     {5},
     [](std::mt19937_64& g, int i, int j) {
         return i == 2 && j == 4 ? std::numeric_limits<long double>::quiet_NaN() : coin(g, i, j);
     },
     fallback::large_entry},
    // A 64-bit mantissa near 2^-1030 leaves a rest below the smallest double at the first split;
    // cells of a few bits near 2^-1020 split exactly, and the rotations' results do not.
    {"cells of 64 bits near 2^-1030",
     {2, 6},
     [](std::mt19937_64& g, int, int) {
         return std::ldexp(1 + static_cast<long double>(g() >> 2) * 0x1p-62L, -1030);
     },
     fallback::underflow},
    {"cells of a few bits near 2^-1020",
     {3, 9, 30},
     [](std::mt19937_64& g, int, int) {
         return std::ldexp(static_cast<long double>(int(g() % 2001) - 1000), -1020);
     },
     fallback::underflow},
    // The rotation's pair of cells alone: order 2049 costs a few scans here.
    {"order 2049",
     {2049},
     [](std::mt19937_64&, int i, int j) {
         return i == j ? static_cast<long double>(i) : (i == 0 && j == 2048 ? 1.0L : 0.0L);
     },
     fallback::large_order},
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
                        cells[std::size_t(i) * n + j] = c.entry(random, i, j);
                f(c, cells, n);
            }
        }
}

TEST(JacobiPaths, ShadowedPathGivesThePlainBitsOrFallsBackForItsReason) {
    if (!jacobi_detail::shadowed_path_built) GTEST_SKIP() << "built without the shadowed path";
    for_each_matrix([](const matrix_case& c, const std::vector<long double>& cells, int n) {
        std::vector<long double> plain;
        std::vector<long double> shadowed;
        EXPECT_EQ(jacobi_detail::run_path(path::plain, cells, n, plain), fallback::none);
        const fallback reason = jacobi_detail::run_path(path::shadowed, cells, n, shadowed);
        EXPECT_STREQ(name_of(reason), name_of(c.expected));
        if (reason == fallback::none) {
            EXPECT_TRUE(same_bits(shadowed, plain));
        }
    });
}

// The program's way in: the plain bits whichever path ran, and each matrix the shadowed path
// leaves counted once, under its reason.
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
            const bool counted = jacobi_detail::shadowed_path_built && fallback(r) == c.expected;
            EXPECT_EQ(jacobi_detail::fallbacks(fallback(r)) - before[r], counted ? 1u : 0u)
                << name_of(fallback(r));
        }
    });
}
}  // namespace
