#include "matrices/jacobi.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "core/parallel.h"
#include "core/stop.h"
#include "core/thread_scratch.h"
#include "core/x87.h"
#include "matrices/jacobi_paths.h"

#if KAVREL_X87_EXTENDED && defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The double value of 1e-20, widened.
constexpr long double small_sum = 1e-20;

// Largest |cell| above the diagonal, earliest in row order on ties, and the off-diagonal sum of
// the same cells, in one pass. Row by row and column by column keeps the sum's rounding the
// same as a separate pass would give.
struct scan_result {
    int p;
    int q;
    long double sum;
};

// Rows between two polls of a long pass over the matrix: at order 5,000 a pass takes about
// 100 ms, and these few rows well under one.
constexpr int rows_between_polls = 16;

scan_result scan(const long double* a, int n) {
    scan_result r{1, 2, 0};
    long double best = -1;
    for (int p = 0; p + 1 < n; ++p) {
        if (p % rows_between_polls == 0) poll_stop();
        const long double* row = a + std::size_t(p) * n;
        for (int q = p + 1; q < n; ++q) {
            const long double v = row[q];
            r.sum += v * v;
            const long double m = std::fabs(v);
            if (m > best) {
                best = m;
                r.p = p + 1;
                r.q = q + 1;
            }
        }
    }
    return r;
}

// The sine and cosine of the rotation that clears the cell (p, q), from the cells (p, p),
// (q, q) and (p, q).
struct rotation_angle {
    long double sine;
    long double cosine;
};

rotation_angle angle_for(long double bpp, long double bqq, long double bpq) {
    const long double e = bpq;
    const long double c = (bqq - bpp) * 0.5L;
    const long double r = std::sqrt(c * c + e * e);
    if (r == 0) return {0, 1};
    const long double g = c < 0 ? e / r : -e / r;
    const long double h = std::sqrt(1 - g * g);
    const long double s = g / std::sqrt(2 * (1 + h));
    return {s, std::sqrt(1 - s * s)};
}

// One Jacobi rotation in the plane (p, q), 1-based, p < q. Every new value is computed from the
// values before the rotation; only rows and columns p and q change, so saving those few values
// replaces a copy of the whole matrix.
void rotate(long double* a, int n, int p, int q) {
    auto cell = [a, n](int i, int j) -> long double& {
        return i <= j ? a[std::size_t(i - 1) * n + (j - 1)] : a[std::size_t(j - 1) * n + (i - 1)];
    };
    const long double bpp = cell(p, p);
    const long double bqq = cell(q, q);
    const long double bpq = cell(p, q);
    const rotation_angle angle = angle_for(bpp, bqq, bpq);
    const long double s = angle.sine;
    const long double co = angle.cosine;
    for (int k = 1; k <= n; ++k) {
        if (k == p || k == q) continue;
        long double& apk = cell(p, k);
        long double& aqk = cell(q, k);
        const long double bpk = apk;
        const long double bqk = aqk;
        apk = bpk * co + bqk * s;
        aqk = bqk * co - bpk * s;
    }
    cell(p, p) = bpp * co * co + bqq * s * s + co * (s * (2 * bpq));
    cell(q, q) = bpp * s * s + bqq * co * co - co * (s * (2 * bpq));
    cell(p, q) = s * co * (bqq - bpp) + (co * co - s * s) * bpq;
}

// The cells into the routine's own matrix a, a few rows at a time: the first copy into fresh
// memory is slow at large orders.
void copy_cells(const std::vector<long double>& cells, int n, std::vector<long double>& a) {
    const std::size_t step = std::size_t(rows_between_polls) * std::size_t(n);
    a.clear();
    a.reserve(cells.size());
    for (std::size_t from = 0; from < cells.size(); from += step) {
        poll_stop();
        const std::size_t to = std::min(cells.size(), from + step);
        a.insert(a.end(), cells.begin() + std::ptrdiff_t(from), cells.begin() + std::ptrdiff_t(to));
    }
}

// The routine as written: a full scan after every rotation gives both the stop test's sum and
// the next pivot. It serves every matrix the two fast forms below do not take.
void plain_jacobi(const std::vector<long double>& cells, int n, std::vector<long double>& a) {
    copy_cells(cells, n, a);
    scan_result current = scan(a.data(), n);
    long double prev = current.sum;
    for (;;) {
        // A large matrix takes seconds; the poll reads the flag only, so no bit changes.
        poll_stop();
        rotate(a.data(), n, current.p, current.q);
        const scan_result next = scan(a.data(), n);
        // Written as "not decreasing" so that a sum that is not a number also ends the loop.
        if (!(next.sum < prev) || prev < small_sum) break;
        prev = next.sum;
        current = next;
    }
}

// Each row's largest |cell| right of the diagonal and its first column, as the plain scan meets
// them; the last row has none.
struct row_largest {
    long double magnitude;
    int column;
};

// Scratch of the routine, one per thread, so that a spectrum allocates nothing once the thread
// has seen its order. The shadowed form holds each cell x above the diagonal as the double
// nearest to it, the shadow, and the rest x - shadow, which is exact in long double and fits a
// double unless x is within reach of the smallest doubles (the x87 underflow flag tells);
// loads and stores of doubles cost far less than those of long doubles.
struct jacobi_workspace {
    std::vector<long double> a;  // the plain routine's matrix, n * n, the tracked path's too
    std::vector<double> shadow;  // the cells above the diagonal, row by row, then 0 up
                                 // to a whole block
    std::vector<double> rest;    // in the same places
    std::vector<long double> diagonal;
    std::size_t cells = 0;        // above the diagonal
    std::vector<int> row_start;   // shadow index of (i, j) is row_start[i] + j, 0-based
    std::vector<int> shadow_row;  // and back: the row and column of a shadow index
    std::vector<int> shadow_column;
    std::vector<double> block_largest;
    int n = 0;
    std::vector<row_largest> rows;  // each row's largest cell in a
};

jacobi_workspace& workspace() {
    return thread_scratch<jacobi_workspace>();
}

using jacobi_detail::fallback;

// A sum known to lie in [low, high]; exact when the two are one value, the plain sum itself.
struct bounded_sum {
    long double low;
    long double high;
    bool exact;
};

bounded_sum exactly(long double value) {
    return {value, value, true};
}

// Whether the plain sum `next` is below `prev`, where their intervals decide it.
std::optional<bool> decrease_of(const bounded_sum& next, const bounded_sum& prev) {
    if (next.high < prev.low) return true;
    if (next.low >= prev.high) return false;
    return std::nullopt;
}

// Entries this large or not numbers go to the plain routine: below it, rotations (which keep
// the sum of all squares) keep every square and sum well inside the range of a double.
constexpr long double largest_fast_entry = 0x1p200L;

fallback entries_in_range(const std::vector<long double>& cells, int n) {
    for (int i = 0; i < n; ++i) {
        if (i % rows_between_polls == 0) poll_stop();
        for (int j = i; j < n; ++j)
            if (!(std::fabs(cells[std::size_t(i) * n + j]) <= largest_fast_entry))
                return fallback::large_entry;
    }
    return fallback::none;
}

#if KAVREL_X87_EXTENDED
// The shadow is searched in blocks of this many cells: a first pass gives the sum, the largest
// magnitude and each block's largest, and only the blocks holding the largest are searched
// again for its first cell.
constexpr std::size_t block_cells = 8;

void prepare(jacobi_workspace& work, int n) {
    if (work.n == n) return;
    work.n = n;
    const std::size_t cells = std::size_t(n) * (n - 1) / 2;
    work.cells = cells;
    work.shadow.assign((cells + block_cells - 1) / block_cells * block_cells, 0);
    work.rest.assign(work.shadow.size(), 0);
    work.diagonal.assign(std::size_t(n), 0);
    work.row_start.assign(std::size_t(n), 0);
    work.shadow_row.assign(cells, 0);
    work.shadow_column.assign(cells, 0);
    work.block_largest.assign(work.shadow.size() / block_cells, 0);
    std::size_t k = 0;
    for (int i = 0; i < n; ++i) {
        work.row_start[std::size_t(i)] = int(k) - (i + 1);
        for (int j = i + 1; j < n; ++j, ++k) {
            work.shadow_row[k] = i;
            work.shadow_column[k] = j;
        }
    }
}

// The stop test compares off-diagonal sums that the plain routine adds up in order in long
// double. Here each sum is first known only as an interval around a quick double sum of the
// shadow; the exact sum is formed only when the interval cannot decide a comparison.
//
// The bound: with m cells x_i, T = sum x_i^2 exactly, u = 2^-53, v = 2^-64, the plain sum S
// (one rounding per square, m - 1 additions) has |S - T| <= gamma_m(v) T. The double sum D of
// the shadow (x_i rounded, squared, added in any order: at most m + 2 roundings a term) has
// |D - T| <= gamma_{m+2}(u) T + m 2^-1070, the last for the cells and squares that fall below
// the normal doubles. So |S - D| <= 2 (m + 2) u T + m 2^-1070 for m < 2^40, and
// T <= 2 D + 2^-1020.
// Taking (m + 3) 2^-50 D + (m + 1) 2^-998, eight times (m + 3) u, covers both and the
// roundings of forming the interval's ends in long double.
bounded_sum around(double quick, std::size_t cells) {
    const long double relative = (long double)(cells + 3) * 0x1p-50L;
    const long double error = relative * quick + (long double)(cells + 1) * 0x1p-998L;
    return {quick - error, quick + error, false};
}

long double cell_value(const jacobi_workspace& work, std::size_t k) {
    return (long double)work.shadow[k] + work.rest[k];
}

void set_cell(jacobi_workspace& work, std::size_t k, long double x) {
    double& nearest = work.shadow[k];
    double& rest = work.rest[k];
    // Straight from the x87 registers: the compiler would pass the double through the stack.
    // The rest is x less the double as stored.
    asm("fstl %0\n\tfsubl %0\n\tfstpl %1" : "=m"(nearest), "=m"(rest) : "t"(x) : "st");
}

// The plain scan's sum: the same squares added in the same order, row by row.
long double ordered_sum(const jacobi_workspace& work) {
    long double sum = 0;
    for (std::size_t k = 0; k < work.cells; ++k) {
        const long double v = cell_value(work, k);
        sum += v * v;
    }
    return sum;
}

// The x87 underflow flag: set by a result too small for its format that was rounded, so by
// any rest that did not fit its double. Clearing it touches only the x87's sticky flags, which
// nothing in the program reads.
void clear_x87_flags() {
    asm volatile("fnclex" ::: "memory");
}

bool x87_underflowed() {
    unsigned short status;
    asm volatile("fnstsw %0" : "=am"(status)::"memory");
    return status & 0x10;
}

// The sum of squares (in any order) and the largest magnitude of d[0, m), m a multiple of
// block_cells; block_largest[b] receives the largest magnitude of block b.
struct shadow_pass {
    double sum;
    double largest;
};

shadow_pass sum_and_largest(const double* d, std::size_t m, double* block_largest) {
    double sum = 0;
    double largest = 0;
#if defined(__SSE2__)
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    __m128d s0 = _mm_setzero_pd(), s1 = _mm_setzero_pd();
    __m128d most = _mm_setzero_pd();
    for (std::size_t k = 0; k < m; k += block_cells) {
        const __m128d x0 = _mm_loadu_pd(d + k);
        const __m128d x1 = _mm_loadu_pd(d + k + 2);
        const __m128d x2 = _mm_loadu_pd(d + k + 4);
        const __m128d x3 = _mm_loadu_pd(d + k + 6);
        s0 = _mm_add_pd(s0, _mm_add_pd(_mm_mul_pd(x0, x0), _mm_mul_pd(x1, x1)));
        s1 = _mm_add_pd(s1, _mm_add_pd(_mm_mul_pd(x2, x2), _mm_mul_pd(x3, x3)));
        const __m128d block =
            _mm_max_pd(_mm_max_pd(_mm_and_pd(x0, magnitude), _mm_and_pd(x1, magnitude)),
                       _mm_max_pd(_mm_and_pd(x2, magnitude), _mm_and_pd(x3, magnitude)));
        most = _mm_max_pd(most, block);
        _mm_store_sd(block_largest + k / block_cells,
                     _mm_max_sd(block, _mm_unpackhi_pd(block, block)));
    }
    double lanes[2];
    _mm_storeu_pd(lanes, _mm_add_pd(s0, s1));
    sum = lanes[0] + lanes[1];
    _mm_storeu_pd(lanes, most);
    largest = std::max(lanes[0], lanes[1]);
#else
    for (std::size_t k = 0; k < m; k += block_cells) {
        double block = 0;
        for (std::size_t j = k; j < k + block_cells; ++j) {
            sum += d[j] * d[j];
            block = std::max(block, std::fabs(d[j]));
        }
        block_largest[k / block_cells] = block;
        largest = std::max(largest, block);
    }
#endif
    return {sum, largest};
}

// Bit j - k set where |d[j]| == value, for the block of cells from k.
unsigned equal_magnitudes(const double* d, std::size_t k, double value) {
#if defined(__SSE2__)
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    const __m128d wanted = _mm_set1_pd(value);
    const auto pair = [&](std::size_t at) {
        const __m128d x = _mm_and_pd(_mm_loadu_pd(d + at), magnitude);
        return unsigned(_mm_movemask_pd(_mm_cmpeq_pd(x, wanted)));
    };
    return pair(k) | pair(k + 2) << 2 | pair(k + 4) << 4 | pair(k + 6) << 6;
#else
    unsigned bits = 0;
    for (std::size_t j = 0; j < block_cells; ++j)
        bits |= unsigned(std::fabs(d[k + j]) == value) << j;
    return bits;
#endif
}

// The first cell of the shadow whose magnitude is `best`, and whether another one has it too.
struct first_largest {
    std::size_t at;
    bool tied;
};

first_largest find_largest(const double* d, std::size_t m, const double* block_largest,
                           double best) {
    first_largest found{m, false};
    for (std::size_t k = 0; k < m; k += block_cells) {
        if (block_largest[k / block_cells] != best) continue;
        if (found.at != m) return {found.at, true};
        const unsigned bits = equal_magnitudes(d, k, best);
        found.at = k + std::size_t(__builtin_ctz(bits));
        if (bits & (bits - 1)) return {found.at, true};
    }
    return found;
}

// The shadow's sum of squares and the plain scan's pivot after a rotation.
struct shadow_scan {
    int p;
    int q;
    double sum;
};

// The places of the cells (p, k) and (q, k) for k other than p and q, in three runs of k so
// that no branch depends on where k lies: f(place of pk, place of qk).
template <class F>
void for_each_turned_pair(const jacobi_workspace& work, int n, int p, int q, F f) {
    const int* start = work.row_start.data();
    for (int k = 0; k < p; ++k) f(std::size_t(start[k] + p), std::size_t(start[k] + q));
    for (int k = p + 1; k < q; ++k) f(std::size_t(start[p] + k), std::size_t(start[k] + q));
    for (int k = q + 1; k < n; ++k) f(std::size_t(start[p] + k), std::size_t(start[q] + k));
}

// The plain rotation in the plane (p, q), p < q 0-based, each value formed by the same
// operations in the same order, then the scan on the shadow. Rounding to double keeps order
// (x < y gives round(x) <= round(y)), so the plain scan's pivot is among the cells whose shadow
// is largest; only a tie there needs the long double cells.
shadow_scan rotate_and_scan(jacobi_workspace& work, int n, int p, int q) {
    long double* diagonal = work.diagonal.data();
    const std::size_t m = work.cells;
    const std::size_t pq = std::size_t(work.row_start[std::size_t(p)] + q);
    const long double bpp = diagonal[p];
    const long double bqq = diagonal[q];
    const long double bpq = cell_value(work, pq);
    const rotation_angle angle = angle_for(bpp, bqq, bpq);
    const long double s = angle.sine;
    const long double co = angle.cosine;
    for_each_turned_pair(work, n, p, q, [&work, co, s](std::size_t pk, std::size_t qk) {
        const long double bpk = cell_value(work, pk);
        const long double bqk = cell_value(work, qk);
        set_cell(work, pk, bpk * co + bqk * s);
        set_cell(work, qk, bqk * co - bpk * s);
    });
    diagonal[p] = bpp * co * co + bqq * s * s + co * (s * (2 * bpq));
    diagonal[q] = bpp * s * s + bqq * co * co - co * (s * (2 * bpq));
    set_cell(work, pq, s * co * (bqq - bpp) + (co * co - s * s) * bpq);

    // The padding is 0: it changes neither the sum nor the largest, and when the largest is 0
    // the first cell is found before any padding.
    const double* shadow = work.shadow.data();
    const std::size_t padded = work.shadow.size();
    const shadow_pass all = sum_and_largest(shadow, padded, work.block_largest.data());
    const double best = all.largest;
    const first_largest found = find_largest(shadow, padded, work.block_largest.data(), best);
    std::size_t pivot = found.at;
    if (found.tied) {
        // The first largest long double cell among them, as the plain scan finds it.
        long double largest = std::fabs(cell_value(work, pivot));
        for (std::size_t j = pivot + 1; j < m; ++j) {
            if (std::fabs(shadow[j]) != best) continue;
            const long double v = std::fabs(cell_value(work, j));
            if (v > largest) {
                largest = v;
                pivot = j;
            }
        }
    }
    return {work.shadow_row[pivot], work.shadow_column[pivot], all.sum};
}

// With entries up to 2^200, the shadow's sums stay below this. Orders whose shadow would add
// much memory to a matrix that takes minutes anyway go to the plain routine.
[[maybe_unused]] constexpr double largest_shadowed_sum = 0x1p900;
constexpr int largest_shadowed_order = 2048;

fallback shadowable(const std::vector<long double>& cells, int n) {
    if (n > largest_shadowed_order) return fallback::large_order;
    return entries_in_range(cells, n);
}

// An interval close to deciding a comparison the wrong way: its exact sum is formed at once,
// because once the matrix has turned again it can only be had by starting over.
bool near_a_decision(const bounded_sum& next, const bounded_sum& prev) {
    constexpr long double close = 1 - 0x1p-20L;
    return next.high > prev.low * close || (next.high > small_sum / 2 && next.low < small_sum * 2);
}

// The plain routine's rotations, pivots and stop, with its scan replaced by the shadow's and
// its sums formed only where a comparison needs them. Leaves the diagonal in work.diagonal and
// returns fallback::none, or returns why the plain routine must take the matrix: entries or an
// order out of range, or a cell too close to the smallest doubles to split.
fallback shadowed_jacobi(const std::vector<long double>& cells, int n, jacobi_workspace& work) {
    if (const fallback range = shadowable(cells, n); range != fallback::none) return range;
    prepare(work, n);
    clear_x87_flags();
    for (std::size_t k = 0; k < work.cells; ++k)
        set_cell(work, k, cells[std::size_t(work.shadow_row[k]) * n + work.shadow_column[k]]);
    for (int i = 0; i < n; ++i) work.diagonal[std::size_t(i)] = cells[std::size_t(i) * n + i];
    const scan_result first = scan(cells.data(), n);
    int p = first.p - 1;
    int q = first.q - 1;
    bounded_sum prev = exactly(first.sum);
    const std::size_t m = work.cells;
    for (;;) {
        poll_stop();
        const shadow_scan next_scan = rotate_and_scan(work, n, p, q);
        assert(next_scan.sum <= largest_shadowed_sum &&
               "rotations keep the sum of all squares, below 2^422 for entries up to 2^200");
        bounded_sum next = around(next_scan.sum, m);
        // The plain stop test: the sum before this rotation below 1e-20, or not decreasing.
        // Either ends the loop with the same cells, so the first to decide is enough.
        assert((prev.high < small_sum || prev.low >= small_sum) &&
               "an exact sum has one end; near_a_decision makes exact every sum near 1e-20");
        if (prev.high < small_sum) break;
        bool decreasing;
        if (const std::optional<bool> apart = decrease_of(next, prev)) {
            decreasing = *apart;
        } else {
            // A rotation takes its pivot's square, at least 1/m of the sum, off the sum, give or
            // take 2^-58 of it. A sum left inexact is above 2e-20, where each interval is within
            // (m + 3) 2^-49 of the exact sum, so the two are apart while (m + 3) 2^-48 < 1/m:
            // up to 2^23 cells, and order 2048 has 2^21.
            assert(prev.exact && "the intervals of a sum left inexact and the next one are apart");
            next = exactly(ordered_sum(work));
            decreasing = next.low < prev.low;
        }
        if (!decreasing) break;
        if (!next.exact && near_a_decision(next, prev)) next = exactly(ordered_sum(work));
        prev = next;
        p = next_scan.p;
        q = next_scan.q;
    }
    // A rest that did not fit its double (or a long double result below the normal range)
    // leaves the rotations in doubt; the plain routine starts over.
    return x87_underflowed() ? fallback::underflow : fallback::none;
}
#endif

// The tracked path: the plain routine's matrix and rotations, with each row's largest cell above
// the diagonal kept up to date instead of found by a scan, and the off-diagonal sum known as an
// interval, so that a rotation costs O(n) and a rescan of each row whose largest cell shrank
// (about one a rotation on a random graph).
//
// The bound, with u = 2^-LDBL_MANT_DIG, m cells above the diagonal and T the exact sum of their
// squares: the plain sum S (a rounding per square, then m - 1 additions) has |S - T| <=
// gamma_m(u) T + m eta, eta bounding a square's rounding below the normal range (the smallest
// normal long double is more than that). T_hat, within e of T, starts as the rows' sums added
// up, every square through at most 2n roundings: e <= gamma_2n(u) T + 2 m eta; each rotation
// changes both as account_rotation argues. While k u is small, gamma_k(u) <= 2 k u and T <=
// 2 T_hat + 4 m eta, so each term of e is taken as at least twice its value; the slack also
// covers the roundings of e and of the interval's ends.
// An interval is made exact by the plain scan itself (its additions in its order) where the
// next comparison may need it; where a comparison finds an inexact sum in doubt, the matrix goes
// to the plain routine.
constexpr long double unit = std::numeric_limits<long double>::epsilon() / 2;
constexpr long double tiniest = std::numeric_limits<long double>::min();

// A rotation takes its pivot's square, at least T / m, off T, give or take 10 u T and the square
// it leaves in its cell; the intervals are within about 8 m u T plus e <= 2^-36 T of T. So a sum
// and the next are apart, but where that square nearly makes up for the pivot's, while
// m (8 m u + 2^-35) stays well below 1: m^2 u <= 2^-10 and m <= 2^27, order 16,384 at a 64-bit
// mantissa, 2,435 at 53 bits.
constexpr int tracked_order_limit() {
    int n = 2;
    for (;;) {
        const long double m = (long double)(n + 1) * n / 2;
        if (m * m * unit > 0x1p-10L || m > 0x1p27L) return n;
        ++n;
    }
}
constexpr int largest_tracked_order = tracked_order_limit();

// Recompute T_hat once e exceeds this much of it: the intervals stay tight as the sum shrinks.
constexpr long double loosest_error = 0x1p-36L;

struct tracked_sum {
    long double estimate;  // T_hat
    long double error;     // e, bounding |T_hat - T|
};

long double twice_gamma(long double k) {
    return 4 * k * unit;
}

// T_hat by rows, then the rows' sums: the last pass's error, without the tiny cells' part, is
// small enough to start from.
tracked_sum squares_by_rows(const long double* a, int n) {
    long double total = 0;
    for (int i = 0; i + 1 < n; ++i) {
        if (i % rows_between_polls == 0) poll_stop();
        const long double* row = a + std::size_t(i) * n;
        long double sum = 0;
        for (int j = i + 1; j < n; ++j) sum += row[j] * row[j];
        total += sum;
    }
    const long double m = (long double)n * (n - 1) / 2;
    return {total, twice_gamma(2 * (long double)n) * total + 4 * m * tiniest};
}

// T after a rotation by `angle` that turned the cell (p, q) from `before` to `after`. The other
// cells change in pairs x = (a_pk, a_qk) by the computed rotation R (cosine c, sine s), and
// exactly |R x|^2 = (c^2 + s^2) |x|^2; each computed value is within gamma_2(u) |x| sqrt(c^2 +
// s^2) of R x, so the pair's squares are within (|c^2 + s^2 - 1| + 6u) |x|^2 of |x|^2, and the
// pairs hold at most T. So T_hat becomes (T_hat - before^2) + after^2, its error growing by
// (|c^2 + s^2 - 1| + 6u) (T_hat + e), doubled, the two squares' roundings and the additions'.
void account_rotation(tracked_sum& t, const rotation_angle& angle, long double before,
                      long double after) {
    const long double c = angle.cosine;
    const long double s = angle.sine;
    const long double off_unit = std::fabs(c * c + s * s - 1) + 4 * unit;
    const long double turned = 2 * (off_unit + 6 * unit) * (t.estimate + t.error);
    const long double removed = before * before;
    const long double added = after * after;
    const long double difference = t.estimate - removed;
    t.estimate = difference + added;
    t.error +=
        turned + 2 * unit * (removed + added + std::fabs(difference) + t.estimate) + 4 * tiniest;
}

// The interval the plain sum lies in.
bounded_sum plain_sum_around(const tracked_sum& t, std::size_t cells) {
    const long double m = (long double)cells;
    const long double relative = twice_gamma(m + 4);
    const long double absolute = 4 * m * tiniest;
    // No sum is below 0, and below 0 the factor would raise the lower end.
    const long double least = std::max(t.estimate - t.error, 0.0L);
    return {least * (1 - relative) - absolute, (t.estimate + t.error) * (1 + relative) + absolute,
            false};
}

row_largest largest_in_row(const long double* a, int n, int i) {
    const long double* row = a + std::size_t(i) * n;
    row_largest r{-1, i + 1};
    for (int j = i + 1; j < n; ++j) {
        const long double m = std::fabs(row[j]);
        if (m > r.magnitude) r = {m, j};
    }
    return r;
}

// Row k after a rotation changed its cells in the columns c1 and c2 (c1 == c2 where only one
// changed). The kept largest stays right unless it was one of them and shrank; a changed cell
// takes its place if larger, or equal and earlier, as the plain scan's strict > picks the first.
// Out of line: the refresh below runs for every row above q, the rescan about once a rotation.
[[gnu::noinline]] void rescan_row(const long double* a, int n, int k, row_largest& kept) {
    // Many rows may shrink in one rotation: O(n^2) at worst.
    poll_stop();
    kept = largest_in_row(a, n, k);
}

inline void offer_cell(const long double* row, int c, row_largest& kept) {
    const long double m = std::fabs(row[c]);
    if (m > kept.magnitude || (m == kept.magnitude && c < kept.column)) kept = {m, c};
}

inline void refresh_row(const long double* a, int n, int k, int c1, int c2, row_largest& kept) {
    const long double* row = a + std::size_t(k) * n;
    if (kept.column == c1 || kept.column == c2) {
        const long double now = std::fabs(row[kept.column]);
        if (now < kept.magnitude) return rescan_row(a, n, k, kept);
        kept.magnitude = now;
    }
    offer_cell(row, c1, kept);
    if (c2 != c1) offer_cell(row, c2, kept);
}

// The plain scan's pivot from the rows' largest cells: the first row holding the largest.
std::pair<int, int> tracked_pivot(const std::vector<row_largest>& rows) {
    long double best = -1;
    std::size_t at = 0;
    for (std::size_t i = 0; i + 1 < rows.size(); ++i)
        if (rows[i].magnitude > best) {
            best = rows[i].magnitude;
            at = i;
        }
    return {int(at), rows[at].column};
}

// The plain routine's rotation in (p, q), 0-based, then the rows' largest cells and T after it.
void tracked_rotation(long double* a, int n, int p, int q, std::vector<row_largest>& rows,
                      tracked_sum& t) {
    const long double bpq = a[std::size_t(p) * n + q];
    const rotation_angle angle =
        angle_for(a[std::size_t(p) * n + p], a[std::size_t(q) * n + q], bpq);
    rotate(a, n, p + 1, q + 1);
    account_rotation(t, angle, bpq, a[std::size_t(p) * n + q]);
    for (int k = 0; k < p; ++k) refresh_row(a, n, k, p, q, rows[std::size_t(k)]);
    for (int k = p + 1; k < q; ++k) refresh_row(a, n, k, q, q, rows[std::size_t(k)]);
    rows[std::size_t(p)] = largest_in_row(a, n, p);
    rows[std::size_t(q)] = largest_in_row(a, n, q);
}

// Whether the next comparison may need this sum exactly: its interval holds 1e-20, or the next
// pivot's square, less what the next rotation may leave in its cell and the roundings of the
// rotated cells, is not far above the width of the intervals. The residue's bound is a generous
// guess (the angle's cosine is good to about sqrt(u) where the two diagonal cells nearly agree); an
// exact sum more or less changes no bit, and a guess too small can only cost a fallback.
bool tracked_near_a_decision(const bounded_sum& next, const long double* a, int n, int p, int q) {
    if (next.low < small_sum && next.high >= small_sum) return true;
    static const long double root_unit = std::sqrt(unit);
    const long double app = a[std::size_t(p) * n + p];
    const long double aqq = a[std::size_t(q) * n + q];
    const long double apq = std::fabs(a[std::size_t(p) * n + q]);
    const long double residue =
        16 * (root_unit * apq + unit * (std::fabs(app) + std::fabs(aqq) + apq));
    const long double width = next.high - next.low;
    return apq * apq - residue * residue - 16 * unit * next.high <= 16 * width;
}

fallback trackable(const std::vector<long double>& cells, int n) {
    if (n > largest_tracked_order) return fallback::large_order;
    return entries_in_range(cells, n);
}

// The cells copied into the plain routine's matrix, with each row's largest cell.
void start_tracking(const std::vector<long double>& cells, int n, std::vector<long double>& a,
                    std::vector<row_largest>& rows) {
    copy_cells(cells, n, a);
    rows.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        if (i % rows_between_polls == 0) poll_stop();
        rows[std::size_t(i)] = largest_in_row(a.data(), n, i);
    }
}

// The plain routine's rotations, pivots and stop, on its own matrix, with its scans replaced by
// the rows' largest cells and the tracked sum. Leaves the matrix in work.a and returns
// fallback::none, or why the plain routine must take the matrix.
fallback tracked_jacobi(const std::vector<long double>& cells, int n, jacobi_workspace& work) {
    if (const fallback range = trackable(cells, n); range != fallback::none) return range;
    start_tracking(cells, n, work.a, work.rows);
    long double* a = work.a.data();
    const std::size_t m = std::size_t(n) * (n - 1) / 2;
    tracked_sum t = squares_by_rows(a, n);
    const scan_result first = scan(a, n);
    int p = first.p - 1;
    int q = first.q - 1;
    bounded_sum prev = exactly(first.sum);
    for (;;) {
        poll_stop();
        tracked_rotation(a, n, p, q, work.rows, t);
        if (t.error > loosest_error * t.estimate + 8 * (long double)m * tiniest)
            t = squares_by_rows(a, n);
        const auto [next_p, next_q] = tracked_pivot(work.rows);
        bounded_sum next = plain_sum_around(t, m);
        // The plain stop test, as on the shadowed path, but a doubt about an inexact sum is not
        // argued away: the plain routine starts over.
        if (prev.high < small_sum) break;
        if (prev.low < small_sum) return fallback::undecided;
        bool decreasing;
        if (const std::optional<bool> apart = decrease_of(next, prev)) {
            decreasing = *apart;
        } else {
            if (!prev.exact) return fallback::undecided;
            const scan_result exact = scan(a, n);
            assert(exact.p == next_p + 1 && exact.q == next_q + 1 &&
                   "the kept rows give the pivot");
            next = exactly(exact.sum);
            decreasing = next.low < prev.low;
        }
        if (!decreasing) break;
        if (!next.exact && tracked_near_a_decision(next, a, n, next_p, next_q))
            next = exactly(scan(a, n).sum);
        prev = next;
        p = next_p;
        q = next_q;
    }
    return fallback::none;
}

std::atomic<std::size_t> fallback_counts[jacobi_detail::fallback_reasons];

// A stop leaves the thread's matrix behind; the thread gives it back when it ends, which at
// large orders takes longer than a stop may.
template <class F>
void releasing_on_stop(jacobi_workspace& work, F f) {
    try {
        f();
    } catch (...) {
        release_in_background(std::move(work.a));
        throw;
    }
}

// The plain routine's diagonal, from the thread's working copy.
void plain_diagonal(const std::vector<long double>& cells, int n, jacobi_workspace& work,
                    std::vector<long double>& diagonal) {
    releasing_on_stop(work, [&] { plain_jacobi(cells, n, work.a); });
    for (int i = 0; i < n; ++i) diagonal.push_back(work.a[std::size_t(i) * n + i]);
}

// The tracked path's diagonal, or the reason it leaves the matrix (diagonal then empty).
fallback tracked_diagonal(const std::vector<long double>& cells, int n, jacobi_workspace& work,
                          std::vector<long double>& diagonal) {
    fallback reason = fallback::none;
    releasing_on_stop(work, [&] { reason = tracked_jacobi(cells, n, work); });
    if (reason == fallback::none)
        for (int i = 0; i < n; ++i) diagonal.push_back(work.a[std::size_t(i) * n + i]);
    return reason;
}

// The diagonal that `way` alone leaves, or why it would leave the matrix to the plain routine.
fallback run_fast_path(jacobi_detail::path way, const std::vector<long double>& cells, int n,
                       jacobi_workspace& work, std::vector<long double>& diagonal) {
    if (way == jacobi_detail::path::tracked) return tracked_diagonal(cells, n, work, diagonal);
#if KAVREL_X87_EXTENDED
    const fallback reason = shadowed_jacobi(cells, n, work);
    if (reason == fallback::none) diagonal.assign(work.diagonal.begin(), work.diagonal.end());
    return reason;
#else
    assert(!"the shadowed path is not built");
    return fallback::none;
#endif
}

}  // namespace

void jacobi_diagonal(const std::vector<long double>& cells, int n,
                     std::vector<long double>& diagonal) {
    jacobi_workspace& work = workspace();
    diagonal.clear();
    const jacobi_detail::path first = jacobi_detail::first_path(n);
    if (first != jacobi_detail::path::plain) {
        const fallback reason = run_fast_path(first, cells, n, work, diagonal);
        if (reason == fallback::none) return;
        fallback_counts[int(reason)].fetch_add(1, std::memory_order_relaxed);
    }
    plain_diagonal(cells, n, work, diagonal);
}

namespace jacobi_detail {
fallback run_path(path way, const std::vector<long double>& cells, int n,
                  std::vector<long double>& diagonal) {
    jacobi_workspace& work = workspace();
    diagonal.clear();
    if (way == path::plain) {
        plain_diagonal(cells, n, work, diagonal);
        return fallback::none;
    }
    return run_fast_path(way, cells, n, work, diagonal);
}

std::size_t fallbacks(fallback reason) {
    return fallback_counts[int(reason)].load(std::memory_order_relaxed);
}
}  // namespace jacobi_detail
