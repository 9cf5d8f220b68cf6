#include "matrices/real_matrix.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/stop.h"
#include "matrices/jacobi.h"

namespace {
constexpr long double exact_power_of_ten_12() {
    long double p = 10;  // 10
    p = p * p;           // 10^2
    p = p * p;           // 10^4
    const long double p4 = p;
    p = p * p;  // 10^8
    return p4 * p;
}

// Ascending with NaN last, so that a spectrum of overflowed entries still sorts safely.
bool ascending(long double a, long double b) {
    return a < b || (!std::isnan(a) && std::isnan(b));
}

// std::floor's value without the library call where the integer part fits 63 bits: truncation
// toward zero, one less where that went up.
long double floor_of(long double y) {
    if (!(std::fabs(y) < 0x1p62L)) return std::floor(y);
    const long double truncated = static_cast<long double>(static_cast<std::int64_t>(y));
    return truncated > y ? truncated - 1 : truncated;
}
}  // namespace

const long double rounding_scale = exact_power_of_ten_12();

long double round_to_12_decimals(long double x) {
    return floor_of(x * rounding_scale + 0.5L) / rounding_scale;
}

real_matrix::real_matrix(int n, long double d) : n_(n), cells_(std::size_t(n) * n, 0.0L) {
    for (int i = 1; i <= n; ++i) element(i, i) = d;
}

real_matrix real_matrix::zeros_until_stopped(int n) {
    constexpr std::size_t rows_between_polls = 16;
    real_matrix m;
    m.n_ = n;
    const std::size_t cells = std::size_t(n) * n;
    m.cells_.reserve(cells);
    // No poll before the first rows: a matrix of a few rows polls nowhere, so a stop shows only at
    // its callers' own polls.
    for (bool first = true; m.cells_.size() < cells; first = false) {
        if (!first) poll_stop();
        m.cells_.resize(std::min(cells, m.cells_.size() + rows_between_polls * std::size_t(n)));
    }
    return m;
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
    jacobi_diagonal(cells_, n_, result);
    for (long double& value : result) value = round_to_12_decimals(value);
    // Insertion, which is stable, moves a value only past larger ones: the order std::stable_sort
    // gives, without the buffer it takes.
    if (result.size() > 64) {
        std::stable_sort(result.begin(), result.end(), ascending);
        return result;
    }
    for (std::size_t k = 1; k < result.size(); ++k) {
        const long double value = result[k];
        std::size_t to = k;
        for (; to > 0 && ascending(value, result[to - 1]); --to) result[to] = result[to - 1];
        result[to] = value;
    }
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
