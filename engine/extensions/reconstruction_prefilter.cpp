#include "extensions/reconstruction_prefilter.h"

#include <cfloat>
#include <cmath>

// Why a rejection is safe.
//
// 1. The routine. It returns the diagonal d of a last matrix A' = Q'(A + E)Q (Q orthogonal, E
//    the rounding of all its rotations) and accepts mu when a rounded d_i lies within 1e-12 of
//    mu, that is |d_i - mu| < 1.5e-12 + 1e-18 (rounding to 12 decimals moves a value by at
//    most 5e-13). By Weyl's inequality the sorted d lie one for one within
//    ||off(A')||_2 + ||E||_2 of the sorted eigenvalues of A. The loop ends after a rotation
//    from an off-diagonal sum V below 1e-20, so ||off(A')||_F <= sqrt(2e-20) < 1.5e-10, or
//    when V stops decreasing. In exact arithmetic a rotation lowers V by the square of the
//    largest cell, at least V/N (N = n(n-1)/2 cells); a rotation's rounding is a perturbation
//    of at most c u ||A||_F (u = 2^-64, c = 10 generously), so V can stop decreasing only when
//    sqrt(V) <= 2 c N u ||A||_F, below 3e-12 for n <= 64 and ||A||_F <= 1100. The same rate
//    bounds the rotations by N ln(||A||_F^2 / 1e-20) <= 61 N, so ||E||_2 <= 61 N c u ||A||_F
//    < 1e-10. An accepted vector therefore has an eigenvalue of A within tau = 3e-10 of mu,
//    and a compatible pair two of them, counted with multiplicity.
// 2. The Schur complement. For lambda outside spec H, with B the t x s block of the new
//    columns (s = 1 or 2) and C the s x s block between the new vertices,
//    S(lambda) = lambda I - C - B'(lambda I - H)^-1 B, and Haynsworth's inertia formula gives
//    #{eigenvalues of A below lambda} = #{eigenvalues of H below lambda}
//                                       + #{positive eigenvalues of S(lambda)}.
//    Let g = dist(mu, spec H). On [mu - g/2, mu + g/2] the derivative
//    S'(lambda) = I + B'(lambda I - H)^-2 B lies between I and L I, L = 1 + 4 ||B||_2^2 / g^2,
//    so S(mu + x) - S(mu) lies between x I and x L I. If A has s eigenvalues (counted with
//    multiplicity) within delta < g/2 of mu, the formula at mu - delta' and mu + delta',
//    delta < delta' <= g/2, gives S(mu - delta') <= 0 and S(mu + delta') > 0, hence
//    -delta' L I < S(mu) <= delta' L I and ||S(mu)||_2 <= delta L. For s = 1,
//    S(mu) = mu - b'Mb; for s = 2 its off-diagonal entry is -(b'Mc + m).
// 3. The test. Take eta = 1e-6, over 3000 times tau, and ||B||_2^2 <= w, the number of ones
//    of b (plus those of c). A computed value of magnitude above
//    eta (1 + 4 w nu^2) + (its rounding) + sqrt(w_b w_c) ||M - M~||_2,   nu >= 1/g,
//    proves ||S(mu)||_2 > eta L, so fewer than s eigenvalues lie within eta > tau of mu and
//    the routine rejects. This needs eta < g/2, checked as 2 eta nu <= 1 (nu is raised, so
//    nu > 1/g). M~ is the computed
//    inverse; with the residual R = I - (mu I - H) M~, ||M|| <= ||M~|| / (1 - ||R||) and
//    ||M - M~|| <= ||M~|| ||R|| / (1 - ||R||). Every computed norm is raised by 1 per cent to
//    cover its own rounding.

namespace {
constexpr long double eta = 1e-6L;
constexpr long double unit_roundoff = LDBL_EPSILON / 2;
// Bounds of the argument above: ||H||_F and |mu| at most this, t at most 62 for the rotation
// count; the residual of the inverse at most 1e-3.
constexpr long double largest_norm = 1000;
constexpr int largest_order = 62;
constexpr long double largest_residual = 1e-3L;
constexpr long double raised = 1.01L;

// Gauss-Jordan with partial pivoting; false when a pivot is 0.
bool invert(std::vector<long double> a, int t, std::vector<long double>& inverse) {
    const auto at = [t](std::vector<long double>& m, int i, int j) -> long double& {
        return m[std::size_t(i) * std::size_t(t) + j];
    };
    inverse.assign(std::size_t(t) * std::size_t(t), 0.0L);
    for (int i = 0; i < t; ++i) at(inverse, i, i) = 1;
    for (int col = 0; col < t; ++col) {
        int pivot = col;
        for (int r = col + 1; r < t; ++r)
            if (std::fabs(at(a, r, col)) > std::fabs(at(a, pivot, col))) pivot = r;
        if (at(a, pivot, col) == 0) return false;
        if (pivot != col)
            for (int j = 0; j < t; ++j) {
                std::swap(at(a, pivot, j), at(a, col, j));
                std::swap(at(inverse, pivot, j), at(inverse, col, j));
            }
        const long double p = at(a, col, col);
        for (int j = 0; j < t; ++j) {
            at(a, col, j) /= p;
            at(inverse, col, j) /= p;
        }
        for (int r = 0; r < t; ++r) {
            if (r == col) continue;
            const long double f = at(a, r, col);
            if (f == 0) continue;
            for (int j = 0; j < t; ++j) {
                at(a, r, j) -= f * at(a, col, j);
                at(inverse, r, j) -= f * at(inverse, col, j);
            }
        }
    }
    return true;
}
}  // namespace

reconstruction_prefilter::reconstruction_prefilter(const real_matrix& h, long double mu)
    : t_(h.order()), mu_(mu) {
    const int t = t_;
    if (t < 1 || t > largest_order || !std::isfinite(mu) || std::fabs(mu) > largest_norm) return;
    std::vector<long double> shifted(std::size_t(t) * std::size_t(t));
    long double h_norm = 0;
    long double shifted_norm = 0;
    for (int i = 0; i < t; ++i)
        for (int j = 0; j < t; ++j) {
            const long double v = i == j ? 0 : h.element(i + 1, j + 1);
            if (!std::isfinite(v)) return;
            h_norm += v * v;
            const long double s = (i == j ? mu : 0) - v;
            shifted[std::size_t(i) * t + j] = s;
            shifted_norm += s * s;
        }
    h_norm = std::sqrt(h_norm) * raised;
    shifted_norm = std::sqrt(shifted_norm) * raised;
    if (h_norm > largest_norm) return;

    std::vector<long double> inverse;
    if (!invert(shifted, t, inverse)) return;
    long double inverse_norm = 0;
    for (const long double v : inverse) {
        if (!std::isfinite(v)) return;
        inverse_norm += v * v;
    }
    inverse_norm = std::sqrt(inverse_norm) * raised;

    // The residual as computed, plus the rounding of its t-term sums:
    // gamma_{t+1} (sqrt(t) + ||mu I - H||_F ||M~||_F).
    long double residual = 0;
    for (int i = 0; i < t; ++i)
        for (int j = 0; j < t; ++j) {
            long double sum = i == j ? 1 : 0;
            for (int l = 0; l < t; ++l)
                sum -= shifted[std::size_t(i) * t + l] * inverse[std::size_t(l) * t + j];
            residual += sum * sum;
        }
    const long double gamma = 2 * (t + 1) * unit_roundoff;
    residual =
        std::sqrt(residual) * raised +
        gamma * (std::sqrt(static_cast<long double>(t)) + shifted_norm * inverse_norm) * raised;
    if (!(residual <= largest_residual)) return;

    // The symmetric part is no farther from the symmetric M than M~ is.
    m_.assign(std::size_t(t) * std::size_t(t), 0.0L);
    long double abs_sum = 0;
    for (int i = 0; i < t; ++i)
        for (int j = 0; j < t; ++j) {
            const long double v =
                (inverse[std::size_t(i) * t + j] + inverse[std::size_t(j) * t + i]) / 2;
            m_[std::size_t(i) * t + j] = v;
            abs_sum += std::fabs(v);
        }
    abs_sum = abs_sum * raised * raised;

    norm_bound_ = inverse_norm / (1 - residual) * raised;
    inverse_error_ =
        inverse_norm * residual / (1 - residual) * raised + 4 * unit_roundoff * abs_sum;
    // A walk of L steps from a fresh evaluation: every entry of v = M b is off by at most
    // (t + L) u S and every step adds at most 8 u S + 2 (t + L) u S to the form, S the sum of
    // |M~_ij| (each |v_i| and |b'Mb| is at most S); doubled, and |mu| added for mu - b'Mb.
    const long double walk = reconstruction_prefilter::walk_length;
    rounding_error_ = 2 * (2 * t + 8 * walk + 2 * walk * (t + walk)) * unit_roundoff *
                      (abs_sum + std::fabs(mu) + 1);
    if (!(2 * eta * norm_bound_ <= 1)) return;
    active_ = true;
}

long double reconstruction_prefilter::margin(int weight_b, int weight_c, int weight_sum) const {
    return eta * (1 + 4 * weight_sum * norm_bound_ * norm_bound_) + rounding_error_ +
           std::sqrt(static_cast<long double>(weight_b) * weight_c) * inverse_error_;
}

bool reconstruction_prefilter::rules_out_vector(long double form, int weight) const {
    return active_ && std::fabs(mu_ - form) > margin(weight, weight, weight);
}

bool reconstruction_prefilter::rules_out_pair(long double cross_plus_m, int weight_b,
                                              int weight_c) const {
    return active_ && std::fabs(cross_plus_m) > margin(weight_b, weight_c, weight_b + weight_c);
}
