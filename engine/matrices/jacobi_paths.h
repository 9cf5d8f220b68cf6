#pragma once
// The Jacobi routine's paths one at a time, and the reasons the fast ones leave a matrix to the
// plain one, for the tests: jacobi_diagonal is the only way in for the program.

#include <cstddef>
#include <vector>

#include "core/x87.h"

namespace jacobi_detail {
// The plain routine, a full scan after each rotation, built everywhere; the shadowed one, which
// scans a double copy of the cells, only where core/x87.h allows it; the tracked one, which keeps
// each row's largest cell and bounds the sum instead of scanning, built everywhere.
enum class path { plain, shadowed, tracked };
constexpr bool shadowed_path_built = KAVREL_X87_EXTENDED;

// The order from which jacobi_diagonal tries the tracked path first, where a rotation costs O(n)
// against the shadowed path's fast O(n^2); below it the shadowed path, or where that is not
// built the plain routine, which the tracked path's rows and bounds cost more than they save
// below order 10.
constexpr int tracked_from_order = shadowed_path_built ? 80 : 10;

constexpr path first_path(int n) {
    if (n >= tracked_from_order) return path::tracked;
    return shadowed_path_built ? path::shadowed : path::plain;
}

// Why a fast path left a matrix to the plain one.
enum class fallback {
    none,
    large_entry,  // above 2^200 or not a number
    large_order,  // above 2048 (shadowed) or 16,384 at a 64-bit mantissa (tracked)
    underflow,    // shadowed: a cell too close to the smallest doubles to split into two
    undecided,    // tracked: a comparison of the sums that an inexact one left in doubt
};
constexpr int fallback_reasons = 5;

// The diagonal that `way` alone leaves on the cells (as jacobi_diagonal takes them), or, on a
// fast path, the reason it would leave them to the plain one (diagonal then empty).
fallback run_path(path way, const std::vector<long double>& cells, int n,
                  std::vector<long double>& diagonal);

// The matrices jacobi_diagonal has left to the plain routine for `reason` since the program
// started, on every thread.
std::size_t fallbacks(fallback reason);
}  // namespace jacobi_detail
