#pragma once
// The Jacobi routine's two paths one at a time, and the reasons the shadowed one leaves a matrix
// to the plain one, for the tests: jacobi_diagonal is the only way in for the program.

#include <cstddef>
#include <vector>

#include "core/x87.h"

namespace jacobi_detail {
// The plain routine, a full scan after each rotation, built everywhere; the shadowed one, which
// scans a double copy of the cells, only where core/x87.h allows it.
enum class path { plain, shadowed };
constexpr bool shadowed_path_built = KAVREL_X87_EXTENDED;

// Why the shadowed path left a matrix to the plain one.
enum class fallback {
    none,
    large_entry,  // above 2^200 or not a number
    large_order,  // above 2048
    underflow,    // a cell too close to the smallest doubles to split into two
};
constexpr int fallback_reasons = 4;

// The diagonal that `way` alone leaves on the cells (as jacobi_diagonal takes them), or, on the
// shadowed path, the reason it would leave them to the plain one (diagonal then empty).
fallback run_path(path way, const std::vector<long double>& cells, int n,
                  std::vector<long double>& diagonal);

// The matrices jacobi_diagonal has left to the plain routine for `reason` since the program
// started, on every thread; 0 where the shadowed path is not built.
std::size_t fallbacks(fallback reason);
}  // namespace jacobi_detail
