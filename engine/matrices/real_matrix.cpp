#include "matrices/real_matrix.h"

#include <algorithm>
#include <cmath>

#include "core/stop.h"

namespace {
constexpr long double exact_power_of_ten_12() {
    long double p = 10;  // 10
    p = p * p;           // 10^2
    p = p * p;           // 10^4
    const long double p4 = p;
    p = p * p;  // 10^8
    return p4 * p;
}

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

scan_result scan(const long double* a, int n) {
    scan_result r{1, 2, 0};
    long double best = -1;
    for (int p = 0; p + 1 < n; ++p) {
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
    const long double e = bpq;
    const long double c = (bqq - bpp) * 0.5L;
    const long double r = std::sqrt(c * c + e * e);
    long double s;
    long double co;
    if (r == 0) {
        s = 0;
        co = 1;
    } else {
        const long double g = c < 0 ? e / r : -e / r;
        const long double h = std::sqrt(1 - g * g);
        s = g / std::sqrt(2 * (1 + h));
        co = std::sqrt(1 - s * s);
    }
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

// Ascending with NaN last, so that a spectrum of overflowed entries still sorts safely.
bool ascending(long double a, long double b) {
    return a < b || (!std::isnan(a) && std::isnan(b));
}
}  // namespace

const long double rounding_scale = exact_power_of_ten_12();

long double round_to_12_decimals(long double x) {
    return std::floor(x * rounding_scale + 0.5L) / rounding_scale;
}

real_matrix::real_matrix(int n, long double d) : n_(n), cells_(std::size_t(n) * n, 0.0L) {
    for (int i = 1; i <= n; ++i) element(i, i) = d;
}

long double real_matrix::off_diagonal_sum() const {
    long double sum = 0;
    for (int i = 1; i < n_; ++i)
        for (int j = i + 1; j <= n_; ++j) sum += element(i, j) * element(i, j);
    return sum;
}

std::vector<long double> real_matrix::eigenvalues() const {
    std::vector<long double> result;
    if (n_ == 0) return result;
    result.reserve(n_);
    if (n_ == 1) {
        result.push_back(round_to_12_decimals(element(1, 1)));
        return result;
    }
    std::vector<long double> a = cells_;
    scan_result current = scan(a.data(), n_);
    long double prev = current.sum;
    for (;;) {
        // A large matrix takes seconds; the poll reads the flag only, so no bit changes.
        poll_stop();
        rotate(a.data(), n_, current.p, current.q);
        // The scan after a rotation gives both the stop test's sum and the next pivot.
        const scan_result next = scan(a.data(), n_);
        // Written as "not decreasing" so that a sum that is not a number also ends the loop.
        if (!(next.sum < prev) || prev < small_sum) break;
        prev = next.sum;
        current = next;
    }
    for (int i = 0; i < n_; ++i) result.push_back(round_to_12_decimals(a[std::size_t(i) * n_ + i]));
    std::stable_sort(result.begin(), result.end(), ascending);
    return result;
}

bool real_matrix::operator==(const real_matrix& other) const {
    if (n_ != other.n_) return false;
    for (std::size_t k = 0; k < cells_.size(); ++k)
        if (!(cells_[k] == other.cells_[k])) return false;
    return true;
}

std::ostream& write_real_matrix(std::ostream& out, const real_matrix& m) {
    const int n = m.order();
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) out << m.element(i, j) << '\t';
        out << '\n';
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const real_matrix& m) {
    return write_real_matrix(out, m);
}
