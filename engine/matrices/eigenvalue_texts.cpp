#include "matrices/eigenvalue_texts.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "core/pages.h"
#include "core/parallel.h"
#include "core/real_format.h"
#include "core/stop.h"
#include "core/thread_scratch.h"

namespace {

// Where the printed texts come from, and why they are the Jacobi routine's.
//
// The Jacobi routine's text of the j-th value is t(d_j) with t(x) =
// format_real(round_to_12_decimals(x)) and d_1 <= ... <= d_n its diagonal, sorted (rounding
// keeps order, so sorting before or after it is the same). t is a non-decreasing step function,
// so if lo_j <= d_j <= hi_j and t(lo_j) == t(hi_j), the text is t(lo_j). The interval is
// mu_j -+ (new + jacobi), lambda_j the j-th eigenvalue of A, mu_j the j-th value of a
// decomposition in double (LAPACK's, or up to order 40 Householder's and QL's; any will do, as
// only its residual counts), with these two bounds, each for the sorted values (Weyl's theorem
// pairs sorted with sorted, so multiple and near-equal values need nothing more). Up to order
// 256 mu_j and new come first from a tridiagonal matrix, without vectors (see
// tridiagonal_reduction), and from the vectors where that leaves a text open. From order
// 1,000, where the routine is not waited for, a text its interval leaves open is t(lambda_j)
// where mu_j -+ new settles it.
//
// |mu_j - lambda_j| <= new. With V the decomposition's vectors, R = AV - VL and E = V^T V - I
// exactly, eta = ||E||_2 <= 1/2: V^T A V = L + EL + V^T R, so by Weyl its j-th eigenvalue is within
// eta max|mu| + sqrt(1 + eta) ||R||_2 of mu_j, and by Ostrowski it is theta_j lambda_j
// with |theta_j - 1| <= eta. So new = eta (max|mu| + N) + sqrt(1 + eta) ||R||_F, N the
// largest absolute row sum of A (>= ||A||_2). AV and V^T V are summed in long double up to
// order 128; above, AV by dgemm (from order 1,000 in two parts that keep the accuracy of long
// double, see split_step), and V^T V by dgemm in double, only needed where values meet. A sum of n
// products in any order, fused or not, errs by at most gamma_n |A||V| (gamma_n = nu / (1 - nu),
// with u = 2^-53 for double and v = 2^-64 for long double), of Frobenius norm at most gamma_n N
// ||V||_F; the error of V^T V, which eta multiplies by the largest values, has Frobenius norm at
// most gamma_n ||V||_F^2. The rest is summed in long double, whose few roundings are covered by a
// factor 1 + 2^-30 and terms 2v (N + max|mu|) ||V||_F.
//
// A value does better where the intervals mu_j -+ delta_j, delta_j = ||A v_j - mu_j v_j|| /
// ||v_j|| (bounded as above, column by column), are apart: each holds an eigenvalue of A, since
// delta_j bounds the distance from mu_j to the nearest, so n disjoint ones hold one each, in
// rank order, and new is delta_j for the j-th; E is then not needed, and not formed.
//
// |d_j - lambda_j| <= jacobi, from the routine's arithmetic and stopping rule. Whatever error
// the computed angle has (at most about 2^-31 relative, where h = sqrt(1 - g^2) cancels), s and
// c = sqrt(1 - s^2) make a rotation scaled by 1 + O(v); so the computed matrix after it is
// J^T A_k J + F_k, J orthogonal, and the angle's error leaves at most 2^-28 |a_pq| in the cell
// (p, q). F_k holds the roundings of rows p and q: on the cells (p, p) and (q, q) a few
// operations on cells no larger than N' = 1.01 L, L >= ||A||_2 the smaller of N and the largest
// magnitude the decomposition's intervals allow an eigenvalue (the bound the sums below keep for
// every ||A_k||_2), and on |a_pq|, on the others a few operations on the off-diagonal cells of
// rows p and q. So ||F_k||_2 <= 10 v N' + 40 v sqrt(S_k), S_k the exact off-diagonal sum (the
// squares above the diagonal). That sum, exact or as the routine sums it (m = n(n-1)/2 squares,
// relative error below (m + 1) v), is at most (1 - (1 - 2^-40) / m + 32 v) times the one
// before: the pivot's square is at least 1/m of it, and the other cells of rows p and q keep
// their sum of squares up to a few v. With m^2 v <= 2^-12 the routine's sums thus fall by at
// least a factor 1 - 0.99 / m each rotation, so they never stop decreasing before one falls
// below 1e-20: then one more rotation, and K <= 2 + 1.02 m ln(S_0 / 1e-20) rotations from the
// first sum S_0, and sum_k sqrt(S_k) <= 2.03 m sqrt(S_0). The last matrix has off-diagonal sum
// below 1.0001e-20, so by Weyl its sorted diagonal is within sqrt(2.0002e-20) of its
// eigenvalues, which lie within sum_k ||F_k||_2 of A's. Results below the normal long doubles
// err by 2^-16445 at most, far below the 1e-300 added for them.
// So jacobi = 1.41429e-10 + 10 v N' K + 81.2 v m sqrt(S_0) + 1e-300.
//
// A value apart from the others does better. With eps = 1.41429e-10 >= ||E||_2, E the last
// matrix's off-diagonal part, and d_j at least G from every other d_i (known from the crude
// intervals above), the matrix without row and column j has its eigenvalues within eps of those
// d_i, so at least G - eps from d_j, and no d_i crosses d_j in the sorted order when G > 2 eps.
// The quadratic residual bound for the split of d_j from the rest (Mathias; Li and Li) then puts
// the eigenvalue of d_j's rank within eps^2 / (G - eps) of d_j: the eps term above becomes that.
// A run of values of ranks a to b, close together (a multiple eigenvalue) but at least G from
// the others, does as well as a whole: its cells I of the last matrix M span a block C whose
// eigenvalues lie within eps of the d_i of I, as the rest's block D's lie within eps of theirs,
// so the two spectra are at least eta = G - 2 eps apart and C's hold the ranks a to b. The same
// bound puts C's eigenvalues within eps^2 / eta of M's of those ranks, and the diagonal of C lies
// between its least and its largest eigenvalue: every d_i of the run lies from lambda_a to
// lambda_b, widened by eps^2 / eta and the rotations' part, and where that window prints one
// text, it is the text of them all.
//
// The matrices covered: integer cells of magnitude at most 2^20 (exact in double, as every
// adjacency matrix), 2 <= n with m^2 v <= 2^-12.
constexpr double u = 0x1p-53;
// The bound's arithmetic is that of long double with a 64-bit significand; elsewhere every
// spectrum is the Jacobi routine's.
constexpr bool bound_holds = LDBL_MANT_DIG == 64;
constexpr long double v = 0x1p-64L;
constexpr long double off_diagonal_part = 1.41429e-10L;
constexpr int rows_between_polls = 16;
// Columns of V a product takes between two polls: about 10^9 operations at most.
int columns_a_block(int n) {
    return int(std::clamp(1000000000LL / (2LL * n * n), 1LL, 64LL));
}
constexpr int largest_kept_order = 256;
// Orders whose decomposition runs on a thread of its own (see large_decomposition).
constexpr int smallest_order_apart = largest_kept_order + 1;
// Orders from which the Jacobi routine would take hours to days (its O(n^4) is about 8 minutes
// at order 1,000 and 80 hours at 5,000): a value its own bound leaves open is printed from the
// eigenvalue itself, where the decomposition's bound alone settles that text.
constexpr int smallest_order_not_waited_for = 1000;
constexpr int largest_extended_product = 128;
// Orders whose decomposition is Householder's and QL's below rather than LAPACK's.
constexpr int largest_small_order = 40;

std::atomic<std::size_t> fallbacks{0};

struct spectrum_workspace {
    std::vector<double> a;  // column-major, the whole matrix
    std::vector<double> vectors;
    std::vector<double> values;
    std::vector<double> block;                 // n x columns_a_block(n)
    std::vector<long double> column_residual;  // ||A v_j - mu_j v_j||^2 as summed
    std::vector<long double> column_error;     // of its square root, from the product
    std::vector<long double> column_length;    // ||v_j||^2
    std::vector<long double> own_bound;
    std::vector<double> work;
    std::vector<int> iwork;
    // dsytrd's T: its diagonal, the cells beside it and their squares, and the reflectors' tau.
    std::vector<double> diagonal;
    std::vector<double> off;
    std::vector<double> off_square;
    std::vector<double> tau;
    long double row_sum = 0;  // T's largest absolute row sum, widened
    std::vector<double> shifts;
    std::vector<int> below;
    std::vector<long double> bound;  // each value's, with the reduction's
};

using dsyevd_call = void(const char* jobz, const char* uplo, const int* n, double* a,
                         const int* lda, double* w, double* work, const int* lwork, int* iwork,
                         const int* liwork, int* info, std::size_t, std::size_t);
using dgemm_call = void(const char* transa, const char* transb, const int* m, const int* n,
                        const int* k, const double* alpha, const double* a, const int* lda,
                        const double* b, const int* ldb, const double* beta, double* c,
                        const int* ldc, std::size_t, std::size_t);

using dsytrd_call = void(const char* uplo, const int* n, double* a, const int* lda, double* d,
                         double* e, double* tau, double* work, const int* lwork, int* info,
                         std::size_t);
using dstemr_call = void(const char* jobz, const char* range, const int* n, double* d, double* e,
                         const double* vl, const double* vu, const int* il, const int* iu, int* m,
                         double* w, double* z, const int* ldz, const int* nzc, int* isuppz,
                         int* tryrac, double* work, const int* lwork, int* iwork, const int* liwork,
                         int* info, std::size_t, std::size_t);
using dormtr_call = void(const char* side, const char* uplo, const char* trans, const int* m,
                         const int* n, const double* a, const int* lda, const double* tau,
                         double* c, const int* ldc, double* work, const int* lwork, int* info,
                         std::size_t, std::size_t, std::size_t);
using dorgtr_call = void(const char* uplo, const int* n, double* a, const int* lda,
                         const double* tau, double* work, const int* lwork, int* info, std::size_t);
using dlarfg_call = void(const int* n, double* alpha, double* x, const int* incx, double* tau);
using dsyr2k_call = void(const char* uplo, const char* trans, const int* n, const int* k,
                         const double* alpha, const double* a, const int* lda, const double* b,
                         const int* ldb, const double* beta, double* c, const int* ldc, std::size_t,
                         std::size_t);
using dsyrk_call = void(const char* uplo, const char* trans, const int* n, const int* k,
                        const double* alpha, const double* a, const int* lda, const double* beta,
                        double* c, const int* ldc, std::size_t, std::size_t);

struct lapack_calls {
    dsyevd_call* dsyevd = nullptr;
    dgemm_call* dgemm = nullptr;
    // The steps of dsyevr, for the large orders, where dsyevd's workspace would be twice the
    // matrix: a stop is seen between them.
    dsytrd_call* dsytrd = nullptr;
    dstemr_call* dstemr = nullptr;
    dormtr_call* dormtr = nullptr;
    // The tridiagonal matrix's reflectors' Q, for the middle orders.
    dorgtr_call* dorgtr = nullptr;
    dsyrk_call* dsyrk = nullptr;
    dlarfg_call* dlarfg = nullptr;
    dsyr2k_call* dsyr2k = nullptr;
};

// LAPACK, loaded at the first spectrum that asks for it; none where it cannot be loaded, and
// then every spectrum is the Jacobi routine's. Not linked: OpenBLAS, which Debian's LAPACK may
// be, starts a thread per core as it loads, and ends the process where a process limit refuses
// one. On one thread it starts none, and one is all the spectra want, each on its own worker.
const lapack_calls& lapack() {
    static const lapack_calls calls = [] {
        lapack_calls found;
        setenv("OPENBLAS_NUM_THREADS", "1", 1);
        void* library = dlopen("liblapack.so.3", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return found;
        found.dsyevd = reinterpret_cast<dsyevd_call*>(dlsym(library, "dsyevd_"));
        found.dgemm = reinterpret_cast<dgemm_call*>(dlsym(library, "dgemm_"));
        found.dsytrd = reinterpret_cast<dsytrd_call*>(dlsym(library, "dsytrd_"));
        found.dstemr = reinterpret_cast<dstemr_call*>(dlsym(library, "dstemr_"));
        found.dormtr = reinterpret_cast<dormtr_call*>(dlsym(library, "dormtr_"));
        found.dorgtr = reinterpret_cast<dorgtr_call*>(dlsym(library, "dorgtr_"));
        found.dsyrk = reinterpret_cast<dsyrk_call*>(dlsym(library, "dsyrk_"));
        found.dlarfg = reinterpret_cast<dlarfg_call*>(dlsym(library, "dlarfg_"));
        found.dsyr2k = reinterpret_cast<dsyr2k_call*>(dlsym(library, "dsyr2k_"));
        if (found.dsyevd == nullptr || found.dgemm == nullptr) return lapack_calls{};
        using set_threads_call = void(int);
        if (auto* set_threads =
                reinterpret_cast<set_threads_call*>(dlsym(library, "openblas_set_num_threads")))
            set_threads(1);
        return found;
    }();
    return calls;
}

// LAPACK's info where it cannot be loaded.
constexpr int no_lapack = -1000;

// dsyevd on a copy of work.a, all values and vectors; LAPACK's info. Divide and conquer is a
// tenth faster here than dsyevr, and work.a is left as it is for the residual.
int eigen_decomposition(spectrum_workspace& work, int n) {
    const lapack_calls& calls = lapack();
    if (calls.dsyevd == nullptr) return no_lapack;
    work.vectors = work.a;
    work.values.resize(std::size_t(n));
    int info = 0;
    int lwork = -1;
    int liwork = -1;
    double work_size = 0;
    int iwork_size = 0;
    calls.dsyevd("V", "U", &n, work.vectors.data(), &n, work.values.data(), &work_size, &lwork,
                 &iwork_size, &liwork, &info, 1, 1);
    if (info != 0) return info;
    lwork = int(work_size);
    liwork = iwork_size;
    work.work.resize(std::size_t(std::max(1, lwork)));
    work.iwork.resize(std::size_t(std::max(1, liwork)));
    calls.dsyevd("V", "U", &n, work.vectors.data(), &n, work.values.data(), work.work.data(),
                 &lwork, work.iwork.data(), &liwork, &info, 1, 1);
    return info;
}

// What a large decomposition works on: shared by the thread that runs it and the one that waits,
// as a stop may leave it to end on its own.
struct large_run {
    int n = 0;
    std::vector<double> a;  // A, then dsytrd's reflectors
    std::vector<double> tau;
    std::vector<double> values;
    std::vector<double> vectors;
    bool settled = false;
};

// dsyevr's steps, each on the whole matrix, ending early between them once left behind.
void decompose_large(large_run& run, const std::atomic<bool>& left_behind) {
    const lapack_calls& calls = lapack();
    int n = run.n;
    if (!calls.dsytrd || !calls.dstemr || !calls.dormtr) return;
    std::vector<double> diagonal(static_cast<std::size_t>(n));
    std::vector<double> off(static_cast<std::size_t>(n));
    run.tau.resize(std::size_t(n));
    int info = 0;
    int lwork = -1;
    double size = 0;
    calls.dsytrd("U", &n, run.a.data(), &n, diagonal.data(), off.data(), run.tau.data(), &size,
                 &lwork, &info, 1);
    if (info != 0) return;
    lwork = int(size);
    std::vector<double> work(std::size_t(std::max(1, lwork)));
    calls.dsytrd("U", &n, run.a.data(), &n, diagonal.data(), off.data(), run.tau.data(),
                 work.data(), &lwork, &info, 1);
    if (info != 0 || left_behind) return;

    run.values.resize(std::size_t(n));
    run.vectors.resize(std::size_t(n) * n);
    std::vector<int> support(2 * std::size_t(n));
    int tryrac = 1;
    int found = 0;
    const double none = 0;
    const int none_index = 0;
    int iwork_size = 0;
    int liwork = -1;
    lwork = -1;
    calls.dstemr("V", "A", &n, diagonal.data(), off.data(), &none, &none, &none_index, &none_index,
                 &found, run.values.data(), run.vectors.data(), &n, &n, support.data(), &tryrac,
                 &size, &lwork, &iwork_size, &liwork, &info, 1, 1);
    if (info != 0) return;
    lwork = int(size);
    liwork = iwork_size;
    work.assign(std::size_t(std::max(1, lwork)), 0);
    std::vector<int> iwork(std::size_t(std::max(1, liwork)));
    calls.dstemr("V", "A", &n, diagonal.data(), off.data(), &none, &none, &none_index, &none_index,
                 &found, run.values.data(), run.vectors.data(), &n, &n, support.data(), &tryrac,
                 work.data(), &lwork, iwork.data(), &liwork, &info, 1, 1);
    if (info != 0 || found != n || left_behind) return;

    // One call: dormtr's calls on separate columns of one matrix may not run at once (their
    // vectors come out wrong), though they seem only to read the reflectors.
    lwork = -1;
    calls.dormtr("L", "U", "N", &n, &n, run.a.data(), &n, run.tau.data(), run.vectors.data(), &n,
                 &size, &lwork, &info, 1, 1, 1);
    if (info != 0) return;
    lwork = int(size);
    work.assign(std::size_t(std::max(1, lwork)), 0);
    calls.dormtr("L", "U", "N", &n, &n, run.a.data(), &n, run.tau.data(), run.vectors.data(), &n,
                 work.data(), &lwork, &info, 1, 1, 1);
    run.settled = info == 0 && !left_behind;
}

// The decomposition of work.a for a large order, on a thread of its own, so that a stop need not
// wait for a LAPACK call of seconds. work.a is taken, and work.values and work.vectors are given.
bool large_decomposition(spectrum_workspace& work, int n) {
    auto run = std::make_shared<large_run>();
    run->n = n;
    run->a = std::move(work.a);
    run_apart([run](const std::atomic<bool>& left_behind) { decompose_large(*run, left_behind); },
              [run] {
                  // Nobody takes these: given back a step at a time, as a stop's memory is.
                  give_back_pages_of(run->a, 0);
                  give_back_pages_of(run->vectors, 0);
              });
    work.a = std::move(run->a);
    work.values = std::move(run->values);
    work.vectors = std::move(run->vectors);
    return run->settled;
}

// Householder's reduction of work.a in double, as EISPACK's tred2: T's diagonal in d, the cells
// beside it in e (e[i] beside (i, i + 1), e[n - 1] = 0; e filled with 0 first), the
// transformation's columns in work.vectors.
void householder_reduction(spectrum_workspace& work, int n, double* d, double* e) {
    std::vector<double>& z = work.vectors;
    z = work.a;  // symmetric, so rows and columns alike
    const auto V = [&z, n](int row, int column) -> double& {
        return z[std::size_t(column) * n + row];
    };
    for (int j = 0; j < n; ++j) d[j] = V(n - 1, j);
    for (int i = n - 1; i > 0; --i) {
        double scale = 0;
        double h = 0;
        for (int k = 0; k < i; ++k) scale += std::fabs(d[k]);
        if (scale == 0) {
            e[i] = d[i - 1];
            for (int j = 0; j < i; ++j) {
                d[j] = V(i - 1, j);
                V(i, j) = 0;
                V(j, i) = 0;
            }
        } else {
            const double inverse_scale = 1 / scale;
            for (int k = 0; k < i; ++k) {
                d[k] *= inverse_scale;
                h += d[k] * d[k];
            }
            double f = d[i - 1];
            double g = std::sqrt(h);
            if (f > 0) g = -g;
            e[i] = scale * g;
            h -= f * g;
            d[i - 1] = f - g;
            for (int j = 0; j < i; ++j) e[j] = 0;
            for (int j = 0; j < i; ++j) {
                f = d[j];
                V(j, i) = f;
                g = e[j] + V(j, j) * f;
                for (int k = j + 1; k <= i - 1; ++k) {
                    g += V(k, j) * d[k];
                    e[k] += V(k, j) * f;
                }
                e[j] = g;
            }
            f = 0;
            const double inverse_h = 1 / h;
            for (int j = 0; j < i; ++j) {
                e[j] *= inverse_h;
                f += e[j] * d[j];
            }
            const double hh = f / (h + h);
            for (int j = 0; j < i; ++j) e[j] -= hh * d[j];
            for (int j = 0; j < i; ++j) {
                f = d[j];
                g = e[j];
                for (int k = j; k <= i - 1; ++k) V(k, j) -= f * e[k] + g * d[k];
                d[j] = V(i - 1, j);
                V(i, j) = 0;
            }
        }
        d[i] = h;
    }
    for (int i = 0; i < n - 1; ++i) {
        V(n - 1, i) = V(i, i);
        V(i, i) = 1;
        const double h = d[i + 1];
        if (h != 0) {
            for (int k = 0; k <= i; ++k) d[k] = V(k, i + 1) / h;
            for (int j = 0; j <= i; ++j) {
                double g = 0;
                for (int k = 0; k <= i; ++k) g += V(k, i + 1) * V(k, j);
                for (int k = 0; k <= i; ++k) V(k, j) -= g * d[k];
            }
        }
        for (int k = 0; k <= i; ++k) V(k, i + 1) = 0;
    }
    for (int j = 0; j < n; ++j) {
        d[j] = V(n - 1, j);
        V(n - 1, j) = 0;
    }
    V(n - 1, n - 1) = 1;
    e[0] = 0;

    for (int i = 1; i < n; ++i) e[i - 1] = e[i];
    e[n - 1] = 0;
}

// The implicit QL method in double on T (d and e as householder_reduction leaves them), as
// EISPACK's tql2, turning work.vectors along; d ends ascending, each vector moved with its
// value. False where it does not settle.
bool ql_method(spectrum_workspace& work, int n, double* d, double* e) {
    std::vector<double>& z = work.vectors;
    const auto V = [&z, n](int row, int column) -> double& {
        return z[std::size_t(column) * n + row];
    };
    double f = 0;
    double largest = 0;
    constexpr double epsilon = 0x1p-52;
    constexpr int most_iterations = 64;
    for (int l = 0; l < n; ++l) {
        largest = std::max(largest, std::fabs(d[l]) + std::fabs(e[l]));
        int m = l;
        while (m < n && !(std::fabs(e[m]) <= epsilon * largest)) ++m;
        if (m == n) return false;  // not a number on the way
        if (m > l) {
            int iterations = 0;
            do {
                if (++iterations > most_iterations) return false;
                double g = d[l];
                double p = (d[l + 1] - g) / (2 * e[l]);
                double r = std::sqrt(p * p + 1);
                if (p < 0) r = -r;
                d[l] = e[l] / (p + r);
                d[l + 1] = e[l] * (p + r);
                const double dl1 = d[l + 1];
                double h = g - d[l];
                for (int i = l + 2; i < n; ++i) d[i] -= h;
                f += h;
                p = d[m];
                double c = 1;
                double c2 = c;
                double c3 = c;
                const double el1 = e[l + 1];
                double s = 0;
                double s2 = 0;
                for (int i = m - 1; i >= l; --i) {
                    c3 = c2;
                    c2 = c;
                    s2 = s;
                    g = c * e[i];
                    h = c * p;
                    r = std::sqrt(p * p + e[i] * e[i]);
                    e[i + 1] = s * r;
                    const double inverse = 1 / r;
                    s = e[i] * inverse;
                    c = p * inverse;
                    p = c * d[i] - s * g;
                    d[i + 1] = h + s * (c * g + s * d[i]);
                    double* left = &V(0, i);
                    double* right = &V(0, i + 1);
                    for (int k = 0; k < n; ++k) {
                        const double x = right[k];
                        right[k] = s * left[k] + c * x;
                        left[k] = c * left[k] - s * x;
                    }
                }
                p = -s * s2 * c3 * el1 * e[l] / dl1;
                e[l] = s * p;
                d[l] = c * p;
            } while (!(std::fabs(e[l]) <= epsilon * largest) && std::isfinite(e[l]));
            if (!std::isfinite(e[l])) return false;
        }
        d[l] += f;
        e[l] = 0;
    }
    // Ascending, each vector moved with its value.
    for (int i = 0; i + 1 < n; ++i) {
        int k = i;
        double p = d[i];
        for (int j = i + 1; j < n; ++j)
            if (d[j] < p) {
                k = j;
                p = d[j];
            }
        if (k != i) {
            d[k] = d[i];
            d[i] = p;
            std::swap_ranges(&V(0, i), &V(0, i) + n, &V(0, k));
        }
    }
    return true;
}

// The eigenvalues of a 2 x 2 block [a b; b c], as LAPACK's dlae2: first the larger in magnitude.
void two_by_two_values(double a, double b, double c, double& first, double& second) {
    const double sum = a + c;
    const double apart = std::fabs(a - c);
    const double twice_b = std::fabs(b + b);
    const double larger = std::fabs(a) > std::fabs(c) ? a : c;
    const double smaller = std::fabs(a) > std::fabs(c) ? c : a;
    double root;
    if (apart > twice_b)
        root = apart * std::sqrt(1 + (twice_b / apart) * (twice_b / apart));
    else if (apart < twice_b)
        root = twice_b * std::sqrt(1 + (apart / twice_b) * (apart / twice_b));
    else
        root = twice_b * std::sqrt(2.0);
    if (sum == 0) {
        first = 0.5 * root;
        second = -0.5 * root;
        return;
    }
    first = 0.5 * (sum < 0 ? sum - root : sum + root);
    second = (larger / first) * smaller - (b / first) * b;
}

// T's values (d, and e[i] coupling i and i + 1), ascending in d, by the root-free QL and QR
// method of Pal, Walker and Kahan as LAPACK's dsterf runs it, without its scaling, which the
// matrices here, of integer cells up to 2^20, do not need. False where it does not settle.
// dsterf's step waits on two divisions in turn, c = p / r and then p = gamma^2 / c; here the
// second is gamma^2 (r / p), whose quotient is formed beside 1 / r, so a step waits on one. The
// values differ from dsterf's in their last bits only, and the counts below prove them anyway.
bool root_free_values(int n, double* d, double* e) {
    constexpr double eps = 0x1p-53;
    constexpr double eps2 = eps * eps;
    const int most_iterations = 30 * n;
    int iterations = 0;
    // The shift from the 2 x 2 block of d[l], d[beside] and their squared coupling.
    const auto shift = [d](int l, int beside, double coupling_square) {
        const double rte = std::sqrt(coupling_square);
        const double sigma = (d[beside] - d[l]) / (2 * rte);
        const double w = std::max(std::fabs(sigma), 1.0);
        const double z = std::min(std::fabs(sigma), 1.0);
        return d[l] - rte / (sigma + std::copysign(w * std::sqrt(1 + (z / w) * (z / w)), sigma));
    };
    // One turn of the step: the cell d[from] into d[to] with the squared coupling bb.
    struct turning {
        double c = 1;
        double s = 0;
        double gamma;
        double p;
    };
    const auto turn = [d](turning& t, double bb, double sigma, int from, int to) {
        const double r = t.p + bb;
        const double old_c = t.c;
        const double inverse = 1 / r;
        const double ratio = r / t.p;
        t.c = t.p * inverse;
        t.s = bb * inverse;
        const double old_gamma = t.gamma;
        const double alpha = d[from];
        t.gamma = t.c * (alpha - sigma) - t.s * old_gamma;
        d[to] = old_gamma + (alpha - t.gamma);
        t.p = t.c != 0 ? (t.gamma * t.gamma) * ratio : old_c * bb;
        return r;
    };
    for (int first = 0; first < n;) {
        if (first > 0) e[first - 1] = 0;
        int last = first;
        for (; last < n - 1; ++last)
            if (std::fabs(e[last]) <=
                std::sqrt(std::fabs(d[last])) * std::sqrt(std::fabs(d[last + 1])) * eps) {
                e[last] = 0;
                break;
            }
        int l = first;
        int end = last;
        first = last + 1;
        if (end == l) continue;
        for (int i = l; i < end; ++i) e[i] *= e[i];
        // QL from the end of smaller magnitude, QR from the other.
        if (std::fabs(d[end]) < std::fabs(d[l])) std::swap(l, end);
        if (end >= l) {
            while (l <= end) {
                int m = l;
                while (m < end && !(std::fabs(e[m]) <= eps2 * std::fabs(d[m] * d[m + 1]))) ++m;
                if (m < end) e[m] = 0;
                if (m == l) {
                    ++l;
                } else if (m == l + 1) {
                    two_by_two_values(d[l], std::sqrt(e[l]), d[l + 1], d[l], d[l + 1]);
                    e[l] = 0;
                    l += 2;
                } else {
                    if (++iterations > most_iterations) return false;
                    const double sigma = shift(l, l + 1, e[l]);
                    turning t;
                    t.gamma = d[m] - sigma;
                    t.p = t.gamma * t.gamma;
                    for (int i = m - 1; i >= l; --i) {
                        const double s = t.s;
                        const double r = turn(t, e[i], sigma, i, i + 1);
                        if (i != m - 1) e[i + 1] = s * r;
                    }
                    e[l] = t.s * t.p;
                    d[l] = sigma + t.gamma;
                }
            }
        } else {
            while (l >= end) {
                int m = l;
                while (m > end && !(std::fabs(e[m - 1]) <= eps2 * std::fabs(d[m] * d[m - 1]))) --m;
                if (m > end) e[m - 1] = 0;
                if (m == l) {
                    --l;
                } else if (m == l - 1) {
                    two_by_two_values(d[l], std::sqrt(e[l - 1]), d[l - 1], d[l], d[l - 1]);
                    e[l - 1] = 0;
                    l -= 2;
                } else {
                    if (++iterations > most_iterations) return false;
                    const double sigma = shift(l, l - 1, e[l - 1]);
                    turning t;
                    t.gamma = d[m] - sigma;
                    t.p = t.gamma * t.gamma;
                    for (int i = m; i <= l - 1; ++i) {
                        const double s = t.s;
                        const double r = turn(t, e[i], sigma, i + 1, i);
                        if (i != m) e[i - 1] = s * r;
                    }
                    e[l - 1] = t.s * t.p;
                    d[l] = sigma + t.gamma;
                }
            }
        }
    }
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(d[i])) return false;
    std::sort(d, d + n);
    return true;
}

// Householder's reduction and the implicit QL method in double on work.a, all values (ascending)
// and vectors, for the small orders where a LAPACK call costs more than the work itself; false
// where it does not settle. Only the bound below decides what is printed, so the method's own
// accuracy is not relied on.
bool small_decomposition(spectrum_workspace& work, int n) {
    work.values.resize(std::size_t(n));
    work.block.assign(std::size_t(n), 0);
    householder_reduction(work, n, work.values.data(), work.block.data());
    return ql_method(work, n, work.values.data(), work.block.data());
}

// The sum of x[k] y[k] in long double, in four running sums so that the additions need not
// wait for each other; the bound holds for any order of the sum.
long double extended_dot(const double* x, const double* y, int n) {
    long double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        s0 += (long double)x[k] * y[k];
        s1 += (long double)x[k + 1] * y[k + 1];
        s2 += (long double)x[k + 2] * y[k + 2];
        s3 += (long double)x[k + 3] * y[k + 3];
    }
    for (; k < n; ++k) s0 += (long double)x[k] * y[k];
    return (s0 + s1) + (s2 + s3);
}

// From order 1,000 the residual's products are formed by dgemm in two parts. Each column v is
// split as v1 + v2, v1 a multiple of q with |v1| <= 2^b q, where b keeps |a| n 2^b <= 2^53 (|a|
// the largest cell): every partial sum of A v1 is then a multiple of q below 2^53 q, exact in
// double in any order, fused or not. v2 = v - v1 is exact and at most q/2, so dgemm's A v2 errs
// by at most gamma_n N q/2 a cell. The rest, p1 + p2 - mu v in long double, errs by at most
// 2.05 v (N + |mu|) ||v||. So the residual has the accuracy of long double where dgemm alone
// would have gamma_n N ||v||.
double split_step(const double* vector, int n, int bits) {
    double largest = 0;
    for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(vector[i]));
    // Too small a column to split within the doubles: none is, of a vector of length near 1.
    if (!(largest >= 0x1p-900)) return 0;
    return std::ldexp(1.0, std::ilogb(largest) + 1 - bits);
}

// Columns [0, width) of vectors, n cells each, split as split_step says into high and low; false
// where a column cannot be split.
bool split_columns(const double* vectors, int n, int width, int bits, double* high, double* low) {
    for (int c = 0; c < width; ++c) {
        const double* vector = vectors + std::size_t(c) * n;
        const double q = split_step(vector, n, bits);
        if (q == 0) return false;
        double* high_part = high + std::size_t(c) * n;
        double* low_part = low + std::size_t(c) * n;
        for (int i = 0; i < n; ++i) {
            high_part[i] = std::nearbyint(vector[i] / q) * q;
            low_part[i] = vector[i] - high_part[i];
        }
    }
    return true;
}

struct residual_buffers {
    std::vector<double> high, low, high_product, low_product;
};

// The squares of rows [row_from, row_from + rows) of A V - V L, summed column by column into
// sums, for the columns [from, from + width), the products split into parts of `bits` bits or,
// with bits 0, formed in one; false where a column cannot be split.
bool residual_block(const spectrum_workspace& work, int n, int row_from, int rows, int from,
                    int width, int bits, residual_buffers& buffers, long double* sums) {
    const double one = 1;
    const double zero = 0;
    const double* a_rows = work.a.data() + row_from;  // column-major: rows of A from row_from
    const double* v_block = work.vectors.data() + std::size_t(from) * n;
    buffers.high_product.resize(std::size_t(rows) * width);
    if (bits == 0) {
        lapack().dgemm("N", "N", &rows, &width, &n, &one, a_rows, &n, v_block, &n, &zero,
                       buffers.high_product.data(), &rows, 1, 1);
        for (int c = 0; c < width; ++c) {
            const long double lambda = work.values[std::size_t(from + c)];
            const double* p = buffers.high_product.data() + std::size_t(c) * rows;
            const double* vector = v_block + std::size_t(c) * n + row_from;
            long double column = 0;
            for (int i = 0; i < rows; ++i) {
                const long double r = (long double)p[i] - lambda * vector[i];
                column += r * r;
            }
            sums[c] += column;
        }
        return true;
    }
    const std::size_t cells = std::size_t(n) * width;
    buffers.high.resize(cells);
    buffers.low.resize(cells);
    buffers.low_product.resize(std::size_t(rows) * width);
    if (!split_columns(v_block, n, width, bits, buffers.high.data(), buffers.low.data()))
        return false;
    lapack().dgemm("N", "N", &rows, &width, &n, &one, a_rows, &n, buffers.high.data(), &n, &zero,
                   buffers.high_product.data(), &rows, 1, 1);
    lapack().dgemm("N", "N", &rows, &width, &n, &one, a_rows, &n, buffers.low.data(), &n, &zero,
                   buffers.low_product.data(), &rows, 1, 1);
    for (int c = 0; c < width; ++c) {
        const long double lambda = work.values[std::size_t(from + c)];
        const double* p1 = buffers.high_product.data() + std::size_t(c) * rows;
        const double* p2 = buffers.low_product.data() + std::size_t(c) * rows;
        const double* vector = v_block + std::size_t(c) * n + row_from;
        long double column = 0;
        for (int i = 0; i < rows; ++i) {
            const long double r = ((long double)p1[i] + p2[i]) - lambda * vector[i];
            column += r * r;
        }
        sums[c] += column;
    }
    return true;
}

// A matrix the spectra are asked for: cell by cell, or row by row where the caller has rows.
struct matrix_source {
    const matrix_cells* cells = nullptr;
    const matrix_rows* rows = nullptr;

    // Cell (i, j), 1 <= i <= j <= n, for the Jacobi routine, with row the caller's row buffer.
    template <class F>
    void for_each_upper_cell(int n, std::vector<double>& row, F f) const {
        for (int i = 1; i <= n; ++i) {
            if (i % rows_between_polls == 0) poll_stop();
            if (rows) {
                row.resize(std::size_t(n));
                (*rows)(i, row.data());
            }
            for (int j = i; j <= n; ++j) f(i, j, rows ? row[std::size_t(j - 1)] : (*cells)(i, j));
        }
    }
};

// A's cells as doubles, or false where a cell is not covered. Rows are taken as they come and
// then checked: the Jacobi routine reads the upper triangle alone.
bool fill(int n, const matrix_source& source, std::vector<double>& a) {
    a.resize(std::size_t(n) * n);
    if (!source.rows) {
        const matrix_cells& cell = *source.cells;
        for (int i = 1; i <= n; ++i) {
            if (i % rows_between_polls == 0) poll_stop();
            for (int j = i; j <= n; ++j) {
                const long double x = cell(i, j);
                if (!(std::fabs(x) <= 0x1p20L) || x != std::floor(x)) return false;
                a[std::size_t(j - 1) * n + (i - 1)] = double(x);
                a[std::size_t(i - 1) * n + (j - 1)] = double(x);
            }
        }
        return true;
    }
    // Row i as column i, which symmetry makes the same.
    for (int i = 1; i <= n; ++i) {
        if (i % rows_between_polls == 0) poll_stop();
        (*source.rows)(i, a.data() + std::size_t(i - 1) * n);
    }
    bool covered = true;
    for (int i = 0; i < n; ++i) {
        if (i % rows_between_polls == 0) poll_stop();
        const double* row = a.data() + std::size_t(i) * n;
        for (int j = i; j < n; ++j) {
            const double x = row[j];
            // Within 2^20 the conversion is exact, so it tells an integer without a call to floor.
            covered = covered && std::fabs(x) <= 0x1p20 && x == double(std::int32_t(x)) &&
                      x == a[std::size_t(j) * n + i];
        }
    }
    return covered;
}

std::string text_of(long double x) {
    return format_real(round_to_12_decimals(x));
}

// Up to order 256 the values are those of a tridiagonal T similar to A, found with no vectors
// (dsytrd's T, or up to order 40 Householder's, and the root-free QL method's values), each
// proven by counting the negative pivots of T - xI at two shifts around it.
//
// T to A. With X the explicit transformation of the reduction (dorgtr's Q, or tred2's), R = AX - XT
// and E = X^T X - I exactly, eta = ||E||_2 <= 1/2: X^T A X = T + ET + X^T R, so as for the vectors
// above (with T for L) |lambda_j(T) - lambda_j(A)| <= eta (t + N) + sqrt(1 + eta) ||R||_F, t >=
// ||T||_2 T's largest absolute row sum. First AX and X^T X are formed by dgemm and dsyrk in double,
// which err by at most gamma_n N ||X||_F and gamma_n ||X||_F^2 in Frobenius norm: a bound of about
// n^2 u (t + N), wide but enough for most spectra. Where it leaves a text open, each column of X
// is split as x1 + x2 (split_step) with b bits, b small enough that A X1 and X1^T X1 are exact in
// double in any order (n |a| 2^b <= 2^53 and n 2^2b <= 2^53); then dgemm's A X2 errs by at most
// gamma_n N ||X2||_F, X1^T X2 by gamma_n ||X1||_F ||X2||_F (twice in E, for it and its
// transpose) and X2^T X2 by gamma_n ||X2||_F^2, so the bound is that of X's own orthogonality
// and residual. The cells of R (from the products and XT's three terms) and of E are formed in
// long double where split, in double where not, each term through at most four roundings: 5 v
// or 5 u times the norms of the terms covers them, and the sums of their n^2 squares err by a
// factor below 1 + 2^-30.
//
// The counts. In double, p_1 = d_1 - x and p_i = (d_i - x) - e_{i-1}^2 / p_{i-1}, with e^2, the
// difference, the quotient and the subtraction each rounded. Dividing each p_i by the factors of
// its difference and subtraction turns the recurrence into the exact one of the LDL^T of T' - xI,
// where T' is T with each cell beside the diagonal multiplied by a factor within 2.6 u of 1
// (Kahan), as long as nothing falls out of the normal doubles. So the negative p_i count the
// eigenvalues of T' below x, and ||T' - T||_2 <= 5.2 u max|e| <= rho. A count of at most j
// (0-based) at x puts lambda_j(T) at or above x - rho, and a count of at least j + 1 at y puts it
// below y + rho. Pivots and cells beside the diagonal outside the range kept below are not taken.
constexpr double smallest_pivot = 0x1p-500;
constexpr double largest_pivot = 0x1p500;
constexpr double smallest_coupling = 0x1p-200;
constexpr double largest_coupling = 0x1p200;

// dsytrd's blocked reduction of the upper triangle, step for step, with the symmetric products
// and rank-2 updates (dsymv, dsyr2) done here: OpenBLAS's take a lock at every call, which
// workers computing spectra side by side would wait on. The rest is LAPACK's and BLAS's own,
// and the reflectors are stored as dsytrd stores them, for dorgtr.
// On x86 a second copy of each kernel uses FMA, chosen at run time where the CPU has it.
#if defined(__x86_64__) || defined(__i386__)
#define KAVREL_WITH_FMA_WHERE_THERE [[gnu::target_clones("fma", "default")]]
#else
#define KAVREL_WITH_FMA_WHERE_THERE
#endif

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
using four_doubles = double __attribute__((vector_size(32)));

[[gnu::always_inline]] inline four_doubles load(const double* x) {
    four_doubles a;
    __builtin_memcpy(&a, x, sizeof a);
    return a;
}

[[gnu::always_inline]] inline void store(double* x, four_doubles a) {
    __builtin_memcpy(x, &a, sizeof a);
}

// y = alpha A x for the symmetric A (m x m) of which the upper triangle is read, column-major
// with leading dimension lda. Four columns at a time, so that y passes through once for them.
KAVREL_WITH_FMA_WHERE_THERE void symmetric_product(int m, double alpha, const double* a, int lda,
                                                   const double* x, double* y) {
    for (int i = 0; i < m; ++i) y[i] = 0;
    int j = 0;
    for (; j + 4 <= m; j += 4) {
        const double* c0 = a + std::size_t(j) * lda;
        const double* c1 = c0 + lda;
        const double* c2 = c1 + lda;
        const double* c3 = c2 + lda;
        const double f0 = alpha * x[j], f1 = alpha * x[j + 1], f2 = alpha * x[j + 2],
                     f3 = alpha * x[j + 3];
        const four_doubles g0 = {f0, f0, f0, f0}, g1 = {f1, f1, f1, f1}, g2 = {f2, f2, f2, f2},
                           g3 = {f3, f3, f3, f3};
        four_doubles s0 = {0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0;
        int i = 0;
        for (; i + 4 <= j; i += 4) {
            const four_doubles a0 = load(c0 + i), a1 = load(c1 + i), a2 = load(c2 + i),
                               a3 = load(c3 + i);
            const four_doubles xi = load(x + i);
            store(y + i, load(y + i) + a0 * g0 + a1 * g1 + a2 * g2 + a3 * g3);
            s0 += a0 * xi;
            s1 += a1 * xi;
            s2 += a2 * xi;
            s3 += a3 * xi;
        }
        double r0 = (s0[0] + s0[1]) + (s0[2] + s0[3]);
        double r1 = (s1[0] + s1[1]) + (s1[2] + s1[3]);
        double r2 = (s2[0] + s2[1]) + (s2[2] + s2[3]);
        double r3 = (s3[0] + s3[1]) + (s3[2] + s3[3]);
        for (; i < j; ++i) {
            y[i] += c0[i] * f0 + c1[i] * f1 + c2[i] * f2 + c3[i] * f3;
            r0 += c0[i] * x[i];
            r1 += c1[i] * x[i];
            r2 += c2[i] * x[i];
            r3 += c3[i] * x[i];
        }
        // The 4 x 4 block on the diagonal, its upper triangle read.
        const double* c[4] = {c0, c1, c2, c3};
        const double f[4] = {f0, f1, f2, f3};
        double r[4] = {r0, r1, r2, r3};
        for (int q = 0; q < 4; ++q) {
            for (int p = 0; p < q; ++p) {
                y[j + p] += c[q][j + p] * f[q];
                r[q] += c[q][j + p] * x[j + p];
            }
            y[j + q] += f[q] * c[q][j + q];
        }
        for (int q = 0; q < 4; ++q) y[j + q] += alpha * r[q];
    }
    for (; j < m; ++j) {
        const double* column = a + std::size_t(j) * lda;
        const double f = alpha * x[j];
        double rest = 0;
        for (int i = 0; i < j; ++i) {
            y[i] += column[i] * f;
            rest += column[i] * x[i];
        }
        y[j] += f * column[j] + alpha * rest;
    }
}

// y -= A x for A (m x n), column-major with leading dimension lda, and x with stride incx: the
// panel's products, too small for a BLAS call to pay for itself.
KAVREL_WITH_FMA_WHERE_THERE void subtract_matrix_vector(int m, int n, const double* a, int lda,
                                                        const double* x, int incx, double* y) {
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        const double* c0 = a + std::size_t(j) * lda;
        const double* c1 = c0 + lda;
        const double* c2 = c1 + lda;
        const double* c3 = c2 + lda;
        const double f0 = x[std::size_t(j) * incx], f1 = x[std::size_t(j + 1) * incx],
                     f2 = x[std::size_t(j + 2) * incx], f3 = x[std::size_t(j + 3) * incx];
        const four_doubles g0 = {f0, f0, f0, f0}, g1 = {f1, f1, f1, f1}, g2 = {f2, f2, f2, f2},
                           g3 = {f3, f3, f3, f3};
        int i = 0;
        for (; i + 4 <= m; i += 4)
            store(y + i,
                  load(y + i) - (((load(c0 + i) * g0 + load(c1 + i) * g1) + load(c2 + i) * g2) +
                                 load(c3 + i) * g3));
        for (; i < m; ++i) y[i] -= ((c0[i] * f0 + c1[i] * f1) + c2[i] * f2) + c3[i] * f3;
    }
    for (; j < n; ++j) {
        const double* column = a + std::size_t(j) * lda;
        const double f = x[std::size_t(j) * incx];
        for (int i = 0; i < m; ++i) y[i] -= column[i] * f;
    }
}

// y = A^T x for A (m x n), column-major with leading dimension lda.
KAVREL_WITH_FMA_WHERE_THERE void transposed_matrix_vector(int m, int n, const double* a, int lda,
                                                          const double* x, double* y) {
    for (int j = 0; j < n; ++j) {
        const double* column = a + std::size_t(j) * lda;
        four_doubles s0 = {0, 0, 0, 0}, s1 = s0;
        int i = 0;
        for (; i + 8 <= m; i += 8) {
            s0 += load(column + i) * load(x + i);
            s1 += load(column + i + 4) * load(x + i + 4);
        }
        const four_doubles both = s0 + s1;
        double sum = (both[0] + both[1]) + (both[2] + both[3]);
        for (; i < m; ++i) sum += column[i] * x[i];
        y[j] = sum;
    }
}

// A -= x y^T + y x^T on the upper triangle of A (m x m).
KAVREL_WITH_FMA_WHERE_THERE void symmetric_rank_2_update(int m, const double* x, const double* y,
                                                         double* a, int lda) {
    for (int j = 0; j < m; ++j) {
        double* column = a + std::size_t(j) * lda;
        const four_doubles f = {-y[j], -y[j], -y[j], -y[j]};
        const four_doubles g = {-x[j], -x[j], -x[j], -x[j]};
        int i = 0;
        for (; i + 4 <= j + 1; i += 4)
            store(column + i, load(column + i) + load(x + i) * f + load(y + i) * g);
        for (; i <= j; ++i) column[i] -= x[i] * y[j] + y[i] * x[j];
    }
}
#pragma GCC diagnostic pop

constexpr int reduction_block = 32;

// w = p - (tau / 2)(p^T v) v for p = tau A v in w: the vector whose rank-2 update with v applies
// the reflector I - tau v v^T on both sides.
void take_reflector_from_product(double* w, const double* v, int m, double tau) {
    double product = 0;
    for (int k = 0; k < m; ++k) product += w[k] * v[k];
    const double alpha = -0.5 * tau * product;
    for (int k = 0; k < m; ++k) w[k] += alpha * v[k];
}

// dlatrd for the upper triangle: the last nb columns of the leading n x n part of a reduced, w
// (ldw x nb) the matrix for the update of the rest.
void reduce_panel(const lapack_calls& calls, int n, int nb, double* a, int lda, double* e,
                  double* tau, double* w, int ldw) {
    const int step = 1;
    const auto A = [a, lda](int i, int j) { return a + std::size_t(j - 1) * lda + (i - 1); };
    const auto W = [w, ldw](int i, int j) { return w + std::size_t(j - 1) * ldw + (i - 1); };
    for (int i = n; i >= n - nb + 1; --i) {
        const int iw = i - n + nb;
        int rest = n - i;
        if (i < n) {
            subtract_matrix_vector(i, rest, A(1, i + 1), lda, W(i, iw + 1), ldw, A(1, i));
            subtract_matrix_vector(i, rest, W(1, iw + 1), ldw, A(i, i + 1), lda, A(1, i));
        }
        if (i > 1) {
            int above = i - 1;
            calls.dlarfg(&above, A(i - 1, i), A(1, i), &step, &tau[i - 2]);
            e[i - 2] = *A(i - 1, i);
            *A(i - 1, i) = 1;
            symmetric_product(above, 1, a, lda, A(1, i), W(1, iw));
            if (i < n) {
                transposed_matrix_vector(above, rest, W(1, iw + 1), ldw, A(1, i), W(i + 1, iw));
                subtract_matrix_vector(above, rest, A(1, i + 1), lda, W(i + 1, iw), 1, W(1, iw));
                transposed_matrix_vector(above, rest, A(1, i + 1), lda, A(1, i), W(i + 1, iw));
                subtract_matrix_vector(above, rest, W(1, iw + 1), ldw, W(i + 1, iw), 1, W(1, iw));
            }
            double* wi = W(1, iw);
            for (int k = 0; k < above; ++k) wi[k] *= tau[i - 2];
            take_reflector_from_product(wi, A(1, i), above, tau[i - 2]);
        }
    }
}

// dsytd2 for the upper triangle of the leading n x n part; work holds n.
void reduce_unblocked(const lapack_calls& calls, int n, double* a, int lda, double* d, double* e,
                      double* tau, double* work) {
    const int step = 1;
    const auto A = [a, lda](int i, int j) { return a + std::size_t(j - 1) * lda + (i - 1); };
    for (int i = n - 1; i >= 1; --i) {
        double t = 0;
        calls.dlarfg(&i, A(i, i + 1), A(1, i + 1), &step, &t);
        e[i - 1] = *A(i, i + 1);
        if (t != 0) {
            *A(i, i + 1) = 1;
            const double* v = A(1, i + 1);
            symmetric_product(i, t, a, lda, v, work);
            take_reflector_from_product(work, v, i, t);
            symmetric_rank_2_update(i, v, work, a, lda);
            *A(i, i + 1) = e[i - 1];
        }
        d[i] = *A(i + 1, i + 1);
        tau[i - 1] = t;
    }
    d[0] = *A(1, 1);
}

// dsytrd ("U") on the n x n a: d, e, tau and the reflectors as it leaves them; work holds
// n x reduction_block.
void reduce_to_tridiagonal(const lapack_calls& calls, int n, double* a, double* d, double* e,
                           double* tau, double* work) {
    const int nb = reduction_block;
    const int lda = n;
    int kk = n;
    if (n > nb) {
        kk = n - ((n - nb + nb - 1) / nb) * nb;
        const double one = 1;
        const double minus_one = -1;
        for (int i = n - nb + 1; i >= kk + 1; i -= nb) {
            reduce_panel(calls, i + nb - 1, nb, a, lda, e, tau, work, n);
            int above = i - 1;
            calls.dsyr2k("U", "N", &above, &nb, &minus_one, a + std::size_t(i - 1) * lda, &lda,
                         work, &lda, &one, a, &lda, 1, 1);
            for (int j = i; j <= i + nb - 1; ++j) {
                a[std::size_t(j - 1) * lda + (j - 2)] = e[j - 2];
                d[j - 1] = a[std::size_t(j - 1) * lda + (j - 1)];
            }
        }
    }
    reduce_unblocked(calls, kk, a, lda, d, e, tau, work);
}

// dsytrd's T of A, the explicit Q of its reflectors in work.vectors (dorgtr), and T's values in
// work.values, ascending (root_free_values); up to order 40 Householder's reduction in the
// engine. False where a call is missing or fails.
bool tridiagonal_reduction(spectrum_workspace& work, int n) {
    if (n <= largest_small_order) {
        work.diagonal.resize(std::size_t(n));
        work.off.assign(std::size_t(n), 0);
        householder_reduction(work, n, work.diagonal.data(), work.off.data());
        work.values = work.diagonal;
        work.off_square = work.off;
        return root_free_values(n, work.values.data(), work.off_square.data());
    }
    const lapack_calls& calls = lapack();
    if (!calls.dorgtr || !calls.dsyrk || !calls.dlarfg || !calls.dsyr2k) return false;
    work.vectors = work.a;
    work.diagonal.resize(std::size_t(n));
    work.off.resize(std::size_t(n));
    work.tau.resize(std::size_t(n));
    int info = 0;
    int lwork = -1;
    double form_size = 0;
    calls.dorgtr("U", &n, work.vectors.data(), &n, work.tau.data(), &form_size, &lwork, &info, 1);
    if (info != 0) return false;
    lwork = std::max(int(form_size), n * reduction_block);
    work.work.resize(std::size_t(lwork));
    reduce_to_tridiagonal(calls, n, work.vectors.data(), work.diagonal.data(), work.off.data(),
                          work.tau.data(), work.work.data());
    calls.dorgtr("U", &n, work.vectors.data(), &n, work.tau.data(), work.work.data(), &lwork, &info,
                 1);
    if (info != 0) return false;
    work.off[std::size_t(n - 1)] = 0;
    work.values = work.diagonal;
    // The values spend the cells beside the diagonal; their squares are formed again afterwards.
    work.off_square = work.off;
    return root_free_values(n, work.values.data(), work.off_square.data());
}

// The sum of the squares of R = AX - XT, from the products AX1 and AX2 in buffers, in long
// double, or from AX alone, in double: the products' own error is far wider there.
template <bool split>
long double residual_square(const spectrum_workspace& work, int n,
                            const residual_buffers& buffers) {
    using real = std::conditional_t<split, long double, double>;
    real sum = 0;
    const double* d = work.diagonal.data();
    const double* e = work.off.data();
    for (int c = 0; c < n; ++c) {
        const double* x = work.vectors.data() + std::size_t(c) * n;
        const double* p1 = buffers.high_product.data() + std::size_t(c) * n;
        const double* p2 = buffers.low_product.data() + std::size_t(c) * n;
        // Column c of XT: e_{c-1} x_{c-1} + d_c x_c + e_c x_{c+1}, with e_{-1} = e_{n-1} = 0.
        const double* before = c > 0 ? x - n : x;
        const double* after = c + 1 < n ? x + n : x;
        const real before_cell = c > 0 ? e[c - 1] : 0;
        const real after_cell = e[c];
        const real diagonal = d[c];
        real column = 0;
        for (int i = 0; i < n; ++i) {
            const real turned = (x[i] * diagonal + before[i] * before_cell) + after[i] * after_cell;
            const real product = split ? real(p1[i]) + p2[i] : p1[i];
            const real r = product - turned;
            column += r * r;
        }
        sum += column;
    }
    return sum;
}

// The sum of the squares of E = X^T X - I, from the upper triangles of X1^T X1 and X2^T X2 and
// the whole X1^T X2 in buffers, in long double, or from the upper triangle of X^T X alone, in
// double.
template <bool split>
long double defect_square(int n, const residual_buffers& buffers) {
    using real = std::conditional_t<split, long double, double>;
    real sum = 0;
    const double* g11 = buffers.high_product.data();
    const double* g22 = buffers.low_product.data();
    const double* g12 = buffers.low.data() + (split ? std::size_t(n) * n : 0);
    const auto cell = [&](std::size_t at, std::size_t mirror) -> real {
        if (!split) return g11[at];
        return ((real(g11[at]) + g12[at]) + g12[mirror]) + g22[at];
    };
    for (int j = 0; j < n; ++j) {
        real column = 0;
        for (int i = 0; i < j; ++i) {
            const real g = cell(std::size_t(j) * n + i, std::size_t(i) * n + j);
            column += g * g;
        }
        const std::size_t at = std::size_t(j) * n + j;
        const real g = cell(at, at) - 1;
        sum += 2 * column + g * g;
    }
    return sum;
}

// The bound on |lambda_j(T) - lambda_j(A)| above, with X in work.vectors and t, from the
// products in double or, split, from those of X's split; false where a column cannot be split
// or eta is above 1/2.
bool reduction_bound(spectrum_workspace& work, int n, long double row_sum_bound,
                     double largest_cell, long double t, bool split, long double& bound) {
    residual_buffers& buffers = thread_scratch<residual_buffers>();
    const std::size_t cells = std::size_t(n) * n;
    buffers.high_product.resize(cells);
    buffers.low_product.resize(cells);
    long double whole_square = 0;
    long double high_square = 0;
    long double low_square = 0;
    const double* x = work.vectors.data();
    if (split) {
        const int order_bits = 32 - __builtin_clz(unsigned(n - 1));  // ceil(log2 n)
        const int bits =
            std::min((53 - order_bits) / 2, 53 - std::ilogb(std::max(1.0, largest_cell * n)) - 1);
        buffers.high.resize(cells);
        // X2, then X1^T X2.
        buffers.low.resize(2 * cells);
        if (!split_columns(x, n, n, bits, buffers.high.data(), buffers.low.data())) return false;
        for (std::size_t k = 0; k < cells; ++k) {
            high_square += (long double)buffers.high[k] * buffers.high[k];
            low_square += (long double)buffers.low[k] * buffers.low[k];
        }
    }
    {
        // ||X||_F^2 in double, four sums side by side: no term is below 0, so each rounding
        // errs by at most u of the sum so far, and a square below the normal doubles by
        // 2^-1074; the sum grows by gamma and those tiny terms to bound the exact one.
        double part[4] = {0, 0, 0, 0};
        std::size_t k = 0;
        for (; k + 4 <= cells; k += 4)
            for (int l = 0; l < 4; ++l) part[l] += x[k + std::size_t(l)] * x[k + std::size_t(l)];
        for (; k < cells; ++k) part[0] += x[k] * x[k];
        const long double terms = (long double)cells;
        const long double sum = ((long double)part[0] + part[1]) + ((long double)part[2] + part[3]);
        whole_square = sum * (1 + 2 * (terms + 2) * u) + terms * 0x1p-1074L;
    }
    poll_stop();
    const lapack_calls& calls = lapack();
    const double one = 1;
    const double zero = 0;
    const double* a = work.a.data();
    // The small orders' products in the engine, where a call would cost more than the work: the
    // bounds hold for sums in any order.
    const bool small = n <= largest_small_order;
    const auto product = [&](const double* factor, double* into) {
        if (!small) {
            calls.dgemm("N", "N", &n, &n, &n, &one, a, &n, factor, &n, &zero, into, &n, 1, 1);
            return;
        }
        std::fill(into, into + cells, 0.0);
        for (int c = 0; c < n; ++c) {
            double* column = into + std::size_t(c) * n;
            for (int k = 0; k < n; ++k) {
                const double f = factor[std::size_t(c) * n + k];
                const double* a_column = a + std::size_t(k) * n;
                for (int i = 0; i < n; ++i) column[i] += a_column[i] * f;
            }
        }
    };
    // left^T right, all of it or its upper triangle.
    const auto transposed_product = [&](const double* left, const double* right, double* into,
                                        bool upper) {
        if (!small) {
            if (upper)
                calls.dsyrk("U", "T", &n, &n, &one, left, &n, &zero, into, &n, 1, 1);
            else
                calls.dgemm("T", "N", &n, &n, &n, &one, left, &n, right, &n, &zero, into, &n, 1, 1);
            return;
        }
        std::vector<double>& rows = work.block;  // left transposed
        rows.resize(cells);
        for (int c = 0; c < n; ++c)
            for (int k = 0; k < n; ++k) rows[std::size_t(k) * n + c] = left[std::size_t(c) * n + k];
        std::fill(into, into + cells, 0.0);
        for (int j = 0; j < n; ++j) {
            double* column = into + std::size_t(j) * n;
            const int height = upper ? j + 1 : n;
            for (int k = 0; k < n; ++k) {
                const double f = right[std::size_t(j) * n + k];
                const double* row = rows.data() + std::size_t(k) * n;
                for (int i = 0; i < height; ++i) column[i] += row[i] * f;
            }
        }
    };
    const auto gram = [&](const double* factor, double* into) {
        transposed_product(factor, factor, into, true);
    };
    long double residual = 0;
    long double defect = 0;
    const long double gamma = (long double)n * u / (1 - (long double)n * u);
    const long double whole = std::sqrt(whole_square);
    if (split) {
        const long double high = std::sqrt(high_square);
        const long double low = std::sqrt(low_square);
        product(buffers.high.data(), buffers.high_product.data());
        product(buffers.low.data(), buffers.low_product.data());
        poll_stop();
        residual = std::sqrt(residual_square<true>(work, n, buffers)) * (1 + 0x1p-30L) +
                   gamma * row_sum_bound * low +
                   5 * v * (row_sum_bound * (high + 1.01L * low) + t * whole);
        poll_stop();
        gram(buffers.high.data(), buffers.high_product.data());
        gram(buffers.low.data(), buffers.low_product.data());
        transposed_product(buffers.high.data(), buffers.low.data(), buffers.low.data() + cells,
                           false);
        poll_stop();
        defect =
            std::sqrt(defect_square<true>(n, buffers)) * (1 + 0x1p-30L) +
            gamma * low * (2 * high + low) +
            5 * v *
                (high * high + 2.02L * high * low + 1.01L * low * low + std::sqrt((long double)n));
    } else {
        product(x, buffers.high_product.data());
        poll_stop();
        residual = std::sqrt(residual_square<false>(work, n, buffers)) * (1 + 0x1p-30L) +
                   gamma * row_sum_bound * whole + 5 * u * (1.01L * row_sum_bound + t) * whole;
        gram(x, buffers.high_product.data());
        poll_stop();
        defect = std::sqrt(defect_square<false>(n, buffers)) * (1 + 0x1p-30L) +
                 gamma * whole * whole +
                 5 * u * (1.01L * whole * whole + std::sqrt((long double)n));
    }
    if (!(defect <= 0.5L)) return false;
    bound = (defect * (t + row_sum_bound) + std::sqrt(1 + defect) * residual) * (1 + 0x1p-30L);
    return std::isfinite(bound);
}

// For each of k shifts, the negative pivots of T - xI as counted above, in below; false where a
// pivot leaves the range kept. Shifts side by side, four to a vector: each count waits on its
// divisions, and several can share the divider. A step has no product to fuse, so the FMA copy,
// which divides four lanes at once, gives every pivot the same.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
KAVREL_WITH_FMA_WHERE_THERE bool negative_pivots(const spectrum_workspace& work, int n,
                                                 const double* shifts, int k, int* below) {
    using lane_masks = long long __attribute__((vector_size(32)));
    constexpr int lanes = 8;
    const double* d = work.diagonal.data();
    const double* q = work.off_square.data();
    const four_doubles smallest = {smallest_pivot, smallest_pivot, smallest_pivot, smallest_pivot};
    const four_doubles largest = {largest_pivot, largest_pivot, largest_pivot, largest_pivot};
    const four_doubles zero = {0, 0, 0, 0};
    constexpr long long all_but_sign = 0x7FFFFFFFFFFFFFFF;
    const lane_masks magnitude_bits = {all_but_sign, all_but_sign, all_but_sign, all_but_sign};
    // Lanes below 0, counted as the masks' -1, and lanes whose pivot left the range.
    const auto step = [&](four_doubles pivot, lane_masks& count, lane_masks& out) {
        count -= pivot < zero;
        const four_doubles m = (four_doubles)((lane_masks)pivot & magnitude_bits);
        out |= ~((m >= smallest) & (m <= largest));
    };
    for (int from = 0; from < k; from += lanes) {
        double x[lanes];
        for (int l = 0; l < lanes; ++l) x[l] = shifts[std::min(from + l, k - 1)];
        const four_doubles x0 = load(x);
        const four_doubles x1 = load(x + 4);
        const four_doubles first = {d[0], d[0], d[0], d[0]};
        four_doubles p0 = first - x0;
        four_doubles p1 = first - x1;
        lane_masks c0 = {0, 0, 0, 0}, c1 = c0, out0 = c0, out1 = c0;
        step(p0, c0, out0);
        step(p1, c1, out1);
        for (int i = 1; i < n; ++i) {
            const four_doubles di = {d[i], d[i], d[i], d[i]};
            const four_doubles qi = {q[i - 1], q[i - 1], q[i - 1], q[i - 1]};
            p0 = (di - x0) - qi / p0;
            p1 = (di - x1) - qi / p1;
            step(p0, c0, out0);
            step(p1, c1, out1);
        }
        for (int l = 0; l < lanes && from + l < k; ++l) {
            if (l < 4 ? out0[l] : out1[l - 4]) return false;
            below[from + l] = int(l < 4 ? c0[l] : c1[l - 4]);
        }
    }
    return true;
}
#pragma GCC diagnostic pop

// The reduction and each value of T with the interval its counts prove, in work.values and
// work.own_bound (still without the reduction's bound); false where a value is not confirmed.
bool tridiagonal_values(spectrum_workspace& work, int n) {
    poll_stop();
    if (!tridiagonal_reduction(work, n)) return false;
    poll_stop();
    long double t = 0;
    double largest_off = 0;
    work.off_square.resize(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        const double e = work.off[std::size_t(i)];
        const double m = std::fabs(e);
        if (e != 0 && !(m >= smallest_coupling && m <= largest_coupling)) return false;
        work.off_square[std::size_t(i)] = e * e;
        largest_off = std::max(largest_off, m);
        const long double before = i > 0 ? std::fabs(work.off[std::size_t(i - 1)]) : 0;
        t = std::max(t, (before + std::fabs(work.diagonal[std::size_t(i)])) + m);
    }
    work.row_sum = t * (1 + 0x1p-60L);
    for (std::size_t j = 0; j < work.values.size(); ++j)
        if (!std::isfinite(work.values[j]) || (j > 0 && !(work.values[j - 1] <= work.values[j])))
            return false;
    const long double rho = 5.3L * u * largest_off;
    // The root-free method's values are nearer than this to T's, save in rare cases, which are
    // widened.
    const double first_reach = double(t) * 0x1p-50;
    work.shifts.resize(2 * std::size_t(n));
    work.below.resize(2 * std::size_t(n));
    for (int j = 0; j < n; ++j) {
        work.shifts[2 * std::size_t(j)] = work.values[std::size_t(j)] - first_reach;
        work.shifts[2 * std::size_t(j) + 1] = work.values[std::size_t(j)] + first_reach;
    }
    if (!negative_pivots(work, n, work.shifts.data(), 2 * n, work.below.data())) return false;
    work.own_bound.resize(std::size_t(n));
    for (int j = 0; j < n; ++j) {
        double* pair = work.shifts.data() + 2 * std::size_t(j);
        int* counts = work.below.data() + 2 * std::size_t(j);
        double reach = first_reach;
        while (!(counts[0] <= j && counts[1] >= j + 1)) {
            reach *= 16;
            if (reach > first_reach * 0x1p12) return false;
            pair[0] = work.values[std::size_t(j)] - reach;
            pair[1] = work.values[std::size_t(j)] + reach;
            if (!negative_pivots(work, n, pair, 2, counts)) return false;
        }
        const long double value = work.values[std::size_t(j)];
        work.own_bound[std::size_t(j)] = std::max(value - pair[0], pair[1] - value) + rho;
    }
    return true;
}

// The values' bounds with the reduction's, formed by products in double or split.
bool tridiagonal_bounds(spectrum_workspace& work, int n, long double row_sum_bound,
                        double largest_cell, bool split) {
    long double reduction = 0;
    if (!reduction_bound(work, n, row_sum_bound, largest_cell, work.row_sum, split, reduction))
        return false;
    work.bound.resize(std::size_t(n));
    for (std::size_t j = 0; j < std::size_t(n); ++j)
        work.bound[j] = (work.own_bound[j] + reduction) * (1 + 0x1p-30L);
    return true;
}

// The decomposition's vectors and the bound they give on |mu_j - lambda_j|, in work.own_bound
// false where the decomposition fails or the bound does not hold.
bool vector_bounds(int n, const matrix_source& cell, spectrum_workspace& work,
                   long double row_sum_bound, int split_bits) {
    poll_stop();
    if (n <= largest_small_order) {
        if (!small_decomposition(work, n)) return false;
    } else if (n < smallest_order_apart) {
        // A stop waits for the call: tens of milliseconds at the orders it serves.
        const int info = eigen_decomposition(work, n);
        poll_stop();
        if (info != 0) return false;
    } else {
        // Its reflectors take the place of A, which is filled again for the residual.
        if (!large_decomposition(work, n)) return false;
        poll_stop();
        if (!fill(n, cell, work.a)) return false;
    }
    dgemm_call* const dgemm_ = lapack().dgemm;

    // Weyl pairs sorted with sorted: values out of order are not taken.
    long double largest_value = 0;
    for (std::size_t j = 0; j < work.values.size(); ++j) {
        const double x = work.values[j];
        if (!std::isfinite(x) || (j > 0 && !(work.values[j - 1] <= x))) return false;
        largest_value = std::max(largest_value, (long double)std::fabs(x));
    }
    long double vectors_square = 0;  // ||V||_F^2
    work.column_length.resize(std::size_t(n));
    for (int c = 0; c < n; ++c) {
        const double* vector = work.vectors.data() + std::size_t(c) * n;
        long double length = 0;
        for (int i = 0; i < n; ++i) length += (long double)vector[i] * vector[i];
        work.column_length[std::size_t(c)] = length;
        vectors_square += length;
    }

    // R, column by column in long double up to order 128.
    const long double gamma = (long double)n * u / (1 - (long double)n * u);
    long double residual_square = 0;
    work.column_residual.resize(std::size_t(n));
    work.column_error.resize(std::size_t(n));
    const int block_columns = columns_a_block(n);
    if (n <= largest_extended_product) {
        for (int c = 0; c < n; ++c) {
            if (c % rows_between_polls == 0) poll_stop();
            const long double lambda = work.values[std::size_t(c)];
            const double* vector = work.vectors.data() + std::size_t(c) * n;
            long double column = 0;
            for (int i = 0; i < n; ++i) {
                const double* row = work.a.data() + std::size_t(i) * n;
                const long double r = extended_dot(row, vector, n) - lambda * vector[i];
                column += r * r;
            }
            work.column_residual[std::size_t(c)] = column;
            residual_square += column;
        }
    } else {
        // Blocks of rows and columns, which dgemm does well and a stop need not wait long for;
        // shared out on every worker from the order the decomposition runs apart.
        const int rows_a_job = n >= smallest_order_apart ? std::min(n, 256) : n;
        const int columns_a_job = n >= smallest_order_apart ? std::min(n, 128) : block_columns;
        const std::size_t row_blocks = std::size_t((n + rows_a_job - 1) / rows_a_job);
        const std::size_t column_blocks = std::size_t((n + columns_a_job - 1) / columns_a_job);
        std::fill(work.column_residual.begin(), work.column_residual.end(), 0.0L);
        struct block_sums {
            bool split = true;
            int from = 0;
            std::vector<long double> sums;
        };
        bool split = true;
        const auto job = [&work, n, rows_a_job, columns_a_job, row_blocks, split_bits](
                             std::size_t index, residual_buffers& buffers) {
            poll_stop();
            block_sums result;
            const int row_from = int(index % row_blocks) * rows_a_job;
            result.from = int(index / row_blocks) * columns_a_job;
            const int width = std::min(columns_a_job, n - result.from);
            result.sums.assign(std::size_t(width), 0);
            result.split =
                residual_block(work, n, row_from, std::min(rows_a_job, n - row_from), result.from,
                               width, split_bits, buffers, result.sums.data());
            return result;
        };
        const auto add = [&work, &split](block_sums&& block) {
            split = split && block.split;
            for (std::size_t c = 0; c < block.sums.size(); ++c)
                work.column_residual[std::size_t(block.from) + c] += block.sums[c];
        };
        if (n >= smallest_order_apart) {
            for_each_chunk_in_order<block_sums>(
                row_blocks * column_blocks, 1,
                [&job](std::size_t index, std::size_t) {
                    residual_buffers buffers;
                    return job(index, buffers);
                },
                add);
        } else {
            residual_buffers& buffers = thread_scratch<residual_buffers>();
            for (std::size_t index = 0; index < row_blocks * column_blocks; ++index)
                add(job(index, buffers));
        }
        if (!split) return false;
        // Each column's error bound from its split.
        for (int c = 0; c < n; ++c) {
            if (c % rows_between_polls == 0) poll_stop();
            const double* vector = work.vectors.data() + std::size_t(c) * n;
            const long double length = work.column_length[std::size_t(c)];
            const long double lambda = std::fabs((long double)work.values[std::size_t(c)]);
            const long double product_error =
                split_bits == 0 ? gamma * row_sum_bound * std::sqrt(length)
                                : std::sqrt((long double)n) * gamma * row_sum_bound *
                                      split_step(vector, n, split_bits) / 2;
            work.column_error[std::size_t(c)] =
                1.01L * (product_error + 4 * v * (row_sum_bound + lambda) * std::sqrt(length));
        }
        for (const long double column : work.column_residual) residual_square += column;
    }
    const long double extended_gamma =
        n <= largest_extended_product ? (long double)n * v / (1 - (long double)n * v) : gamma;
    const long double vectors_norm = std::sqrt(vectors_square) * (1 + 0x1p-30L);

    // Each value's own bound where the intervals they give are apart; these need no
    // orthogonality, so E is only formed where they are not.
    work.own_bound.resize(std::size_t(n));
    bool apart = true;
    for (std::size_t j = 0; j < std::size_t(n) && apart; ++j) {
        const long double length = work.column_length[j];
        if (!(length > 0)) {
            apart = false;
            break;
        }
        const long double mu = std::fabs((long double)work.values[j]);
        const long double norm = std::sqrt(length) * (1 - 0x1p-30L);
        const long double product_error = n <= largest_extended_product
                                              ? 1.01L * (extended_gamma + 2 * v) * row_sum_bound
                                              : work.column_error[j] / norm;
        work.own_bound[j] = std::sqrt(work.column_residual[j]) * (1 + 0x1p-30L) / norm +
                            product_error + 2.02L * v * mu;
        if (!std::isfinite(work.own_bound[j])) apart = false;
        if (j > 0) {
            const long double between = ((long double)work.values[j] - work.values[j - 1]);
            apart = apart && between * (1 - 0x1p-60L) >
                                 (work.own_bound[j] + work.own_bound[j - 1]) * (1 + 0x1p-60L);
        }
    }
    if (!apart) {
        // E a block of columns at a time, so that the extra memory stays n x 64.
        const double one = 1;
        const double zero = 0;
        work.block.resize(std::size_t(n) * block_columns);
        long double defect_square = 0;
        for (int from = 0; from < n; from += block_columns) {
            poll_stop();
            const int width = std::min(block_columns, n - from);
            const double* v_block = work.vectors.data() + std::size_t(from) * n;
            if (n <= largest_extended_product) {
                // The cells (i, j), i <= j, once each; those off the diagonal stand for two.
                for (int c = 0; c < width; ++c) {
                    const double* vector = v_block + std::size_t(c) * n;
                    for (int i = 0; i <= from + c; ++i) {
                        const double* other = work.vectors.data() + std::size_t(i) * n;
                        const long double g = extended_dot(other, vector, n);
                        const long double e = g - (i == from + c ? 1 : 0);
                        defect_square += (i == from + c ? 1 : 2) * e * e;
                    }
                }
                continue;
            }
            dgemm_("T", "N", &n, &width, &n, &one, work.vectors.data(), &n, v_block, &n, &zero,
                   work.block.data(), &n, 1, 1);
            for (int c = 0; c < width; ++c) {
                const double* gram = work.block.data() + std::size_t(c) * n;
                for (int i = 0; i < n; ++i) {
                    const long double e = (long double)gram[i] - (i == from + c ? 1 : 0);
                    defect_square += e * e;
                }
            }
        }
        const long double eta = std::sqrt(defect_square) * (1 + 0x1p-30L) +
                                1.01L * extended_gamma * vectors_norm * vectors_norm;
        if (!(eta <= 0.5L)) return false;
        long double product_error = 1.01L * (extended_gamma + 2 * v) * row_sum_bound * vectors_norm;
        if (n > largest_extended_product) {
            long double square = 0;
            for (const long double e : work.column_error) square += e * e;
            product_error = std::sqrt(square) * (1 + 0x1p-30L);
        }
        const long double residual = std::sqrt(residual_square) * (1 + 0x1p-30L) + product_error +
                                     1.01L * 2 * v * largest_value * vectors_norm;
        const long double widest =
            eta * (largest_value + row_sum_bound) + std::sqrt(1 + eta) * residual;
        if (!std::isfinite(widest)) return false;
        work.own_bound.assign(std::size_t(n), widest);
    }
    return true;
}

// The part of the Jacobi routine's bound its rotations leave: 10 v N' K + 81.2 v m sqrt(S_0)
// + 1e-300, N' = 1.01 times a bound on ||A||_2, the largest absolute row sum or, where smaller,
// the largest magnitude the decomposition's intervals allow an eigenvalue.
struct rotations_part {
    long double per_norm;  // 10 v 1.01 K
    long double rest;      // 81.2 v m sqrt(S_0) + 1e-300
    long double row_sum;   // N

    long double turned(const std::vector<double>& values,
                       const std::vector<long double>& bound) const {
        const std::size_t last = values.size() - 1;
        const long double spread = std::max(std::fabs((long double)values[0]) + bound[0],
                                            std::fabs((long double)values[last]) + bound[last]);
        return per_norm * std::min(row_sum, spread * (1 + 0x1p-30L)) + rest;
    }
};

// The texts of work.values under the decomposition's bounds (bound, one a value) and the Jacobi
// routine's (its rotations' part, the rest for its last matrix).
// hopeless, when given, tells whether a text left open would stay open under any narrower
// bound of the decomposition's, the Jacobi routine's own part alone leaving it so.
bool texts_within(int n, const spectrum_workspace& work, const std::vector<long double>& bound,
                  const rotations_part& rotations, std::vector<std::string>& texts,
                  spectrum_bounds* bounds, bool* hopeless = nullptr) {
    texts.clear();
    if (hopeless) *hopeless = false;
    const long double turned = rotations.turned(work.values, bound);
    const long double jacobi = turned + off_diagonal_part;
    const long double widest = *std::max_element(bound.begin(), bound.end());
    const long double crude = (widest + jacobi) * (1 + 0x1p-30L);

    if (bounds) {
        bounds->values = work.values;
        bounds->lapack = widest;
        bounds->jacobi = jacobi;
        bounds->in_doubt = 0;
    }
    const std::size_t count = work.values.size();
    // How far apart the Jacobi values of ranks j and j + 1 are at least, where each lies within
    // `reach` of its value here: the crude intervals, or the Jacobi routine's part alone under
    // the narrowest bound of the decomposition's.
    const auto apart_after = [&](std::size_t j, long double reach) -> long double {
        if (j + 1 >= count) return INFINITY;
        const long double apart = (long double)work.values[j + 1] - work.values[j];
        return (apart - 2 * reach) * (1 - 0x1p-30L);
    };
    // The same for the values of ranks a to b and all the others.
    const auto apart_from_rest = [&](std::size_t a, std::size_t b, long double reach) {
        return std::min(a > 0 ? apart_after(a - 1, reach) : INFINITY, apart_after(b, reach));
    };
    // The window of the values of ranks a to b, each value's bound and the Jacobi routine's with
    // `off` for its last matrix, and the text it leaves, or false where it leaves two.
    const auto window_text = [&](std::size_t a, std::size_t b, long double off, std::string& text,
                                 long double& low_slack) {
        const double low_value = work.values[a];
        const double high_value = work.values[b];
        const long double low_width = (bound[a] + turned + off) * (1 + 0x1p-30L);
        const long double high_width = (bound[b] + turned + off) * (1 + 0x1p-30L);
        // The ends widened by more than their own rounding.
        low_slack = (std::fabs((long double)low_value) + low_width) * 0x1p-60L;
        const long double high_slack = (std::fabs((long double)high_value) + high_width) * 0x1p-60L;
        const long double low = low_value - low_width - low_slack;
        const long double high = high_value + high_width + high_slack;
        // Ends that round alike print alike; only others need their second text.
        const long double low_rounded = round_to_12_decimals(low);
        const long double high_rounded = round_to_12_decimals(high);
        text = format_real(low_rounded);
        return low_rounded == high_rounded || text == format_real(high_rounded);
    };
    texts.reserve(count);
    bool certain = true;
    // The value of rank j alone; in_run, where a narrower bound could let its run's window
    // settle it, whatever the Jacobi routine's own part leaves of its own window.
    const auto one_text = [&](std::size_t j, bool in_run) {
        const double value = work.values[j];
        // A Jacobi value this far from all the others is within eps^2 / (gap - eps) of its
        // matrix's eigenvalue instead of eps = off_diagonal_part.
        const long double gap = apart_from_rest(j, j, crude) - off_diagonal_part;
        long double off = off_diagonal_part;
        if (gap > off_diagonal_part) off = off_diagonal_part * off_diagonal_part / gap * 1.0001L;
        std::string text;
        long double slack = 0;
        if (!window_text(j, j, off, text, slack)) {
            if (bounds) ++bounds->in_doubt;
            bool settled = false;
            if (n >= smallest_order_not_waited_for) {
                const long double own = bound[j] * (1 + 0x1p-30L);
                const long double own_slack = (std::fabs((long double)value) + own) * 0x1p-60L;
                text = text_of(value - own - own_slack);
                settled = text == text_of(value + own + own_slack);
                if (settled && bounds) ++bounds->from_eigenvalue;
            }
            if (!settled) {
                certain = false;
                if (hopeless && !in_run) {
                    // The narrowest window any bound of the decomposition's could leave: the
                    // Jacobi routine's part, with the gap as wide as the values could be apart.
                    const long double widest_gap =
                        std::min(j > 0 ? value - work.values[j - 1] : INFINITY,
                                 j + 1 < count ? work.values[j + 1] - value : INFINITY) +
                        2 * widest;
                    long double best_off = off_diagonal_part;
                    if (widest_gap > 2 * off_diagonal_part)
                        best_off = off_diagonal_part * off_diagonal_part / widest_gap;
                    const long double core = turned + best_off - bound[j] - slack;
                    *hopeless = core > 0 && text_of(value - core) != text_of(value + core);
                }
            }
        }
        texts.push_back(std::move(text));
    };
    for (std::size_t a = 0; a < count && (certain || bounds);) {
        // A run of values whose Jacobi values may lie within 2 eps of each other.
        std::size_t b = a;
        while (b + 1 < count && !(apart_after(b, crude) > 2 * off_diagonal_part)) ++b;
        bool in_run = b > a;
        bool run_hopeless = false;
        if (b > a) {
            // The run's window as a whole (see the head of this file), its values G apart from
            // the rest.
            const long double eta = apart_from_rest(a, b, crude) - 2 * off_diagonal_part;
            std::string text;
            long double slack = 0;
            if (eta > off_diagonal_part &&
                window_text(a, b, off_diagonal_part * off_diagonal_part / eta * 1.0001L, text,
                            slack)) {
                for (std::size_t j = a; j <= b; ++j) texts.push_back(text);
                a = b + 1;
                continue;
            }
            // The narrowest window any bound of the decomposition's could leave the run: the
            // Jacobi routine's part alone for the crude intervals. A run whose values stay
            // together then and whose window still prints two texts is the routine's to tell; one
            // that could never have a window of its own is left to its values' own test.
            bool together = true;
            for (std::size_t j = a; j < b && together; ++j)
                together = !(apart_after(j, jacobi) > 2 * off_diagonal_part);
            const long double best_eta = apart_from_rest(a, b, jacobi) - 2 * off_diagonal_part;
            if (best_eta > off_diagonal_part) {
                // Every such window holds this one, where it is not empty.
                const long double reach =
                    turned + off_diagonal_part * off_diagonal_part / best_eta - slack;
                const long double low = work.values[a] + bound[a] - reach;
                const long double high = work.values[b] - bound[b] + reach;
                run_hopeless = together && low < high && text_of(low) != text_of(high);
            } else {
                in_run = false;
            }
        }
        for (std::size_t j = a; j <= b && (certain || bounds); ++j) one_text(j, in_run);
        if (!certain && run_hopeless && hopeless) *hopeless = true;
        a = b + 1;
    }
    if (!certain) texts.clear();
    return certain;
}

bool certain_texts(int n, const matrix_source& cell, spectrum_workspace& work,
                   std::vector<std::string>& texts, spectrum_bounds* bounds) {
    texts.clear();
    if (bounds) bounds->settled_by = settling_bound::none;
    if (!bound_holds) return false;
    const long double pairs = (long double)n * (n - 1) / 2;
    if (n < 2 || pairs * pairs * v > 0x1p-12L) return false;
    if (!fill(n, cell, work.a)) return false;

    long double row_sum_bound = 0;  // N
    long double first_sum = 0;      // S_0, exact for integers
    double largest_cell = 0;
    for (int i = 0; i < n; ++i) {
        // Exact in double: integers of at most 2^20, n of them, and their squares, at most
        // n 2^40 < 2^53 while n stays below 2^13; beyond, the squares are summed in long double.
        const double* cells = work.a.data() + std::size_t(i) * n;
        double row = 0;
        for (int j = 0; j < n; ++j) {
            const double x = std::fabs(cells[j]);
            row += x;
            largest_cell = std::max(largest_cell, x);
        }
        row_sum_bound = std::max(row_sum_bound, (long double)row);
        if (n < 8192) {
            double squares = 0;
            for (int j = i + 1; j < n; ++j) squares += cells[j] * cells[j];
            first_sum += squares;
        } else {
            for (int j = i + 1; j < n; ++j) first_sum += (long double)cells[j] * cells[j];
        }
    }
    // The bits of the high part of a vector's split, below (see split_step); the split is for
    // the orders whose texts may come from the eigenvalue itself, where dgemm's gamma_n N would
    // leave some in doubt, and below them the Jacobi routine's own bound is the wider.
    const int split_bits = n >= smallest_order_not_waited_for
                               ? 53 - std::ilogb(std::max(1.0, largest_cell * n)) - 1
                               : 0;
    const long double rotations =
        2 + std::ceil(1.02L * pairs * std::log(std::max(1.0L, first_sum / 1e-20L)));
    const rotations_part turned{10 * v * 1.01L * rotations,
                                81.2L * v * pairs * std::sqrt(first_sum) + 1e-300L, row_sum_bound};

    if (n < smallest_order_apart && tridiagonal_values(work, n)) {
        for (const bool split : {false, true}) {
            if (!tridiagonal_bounds(work, n, row_sum_bound, largest_cell, split)) continue;
            bool hopeless = false;
            if (texts_within(n, work, work.bound, turned, texts, bounds, &hopeless)) {
                if (bounds)
                    bounds->settled_by = split ? settling_bound::tridiagonal_split
                                               : settling_bound::tridiagonal_in_double;
                return true;
            }
            // Only the Jacobi routine can tell such a text.
            if (hopeless) return false;
        }
    }
    if (!vector_bounds(n, cell, work, row_sum_bound, split_bits)) return false;
    const bool certain = texts_within(n, work, work.own_bound, turned, texts, bounds);
    if (bounds) bounds->settled_by = certain ? settling_bound::vectors : settling_bound::none;
    return certain;
}

bool certain_texts_here(int n, const matrix_source& cell, std::vector<std::string>& texts,
                        spectrum_bounds* bounds) {
    if (n <= largest_kept_order)
        return certain_texts(n, cell, thread_scratch<spectrum_workspace>(), texts, bounds);
    // A large order's buffers are not kept for the thread's later, smaller spectra.
    spectrum_workspace work;
    return certain_texts(n, cell, work, texts, bounds);
}

matrix_cells cells_of(const real_matrix& m) {
    return [&m](int i, int j) { return m.element(i, j); };
}

std::vector<std::string> texts_of(const std::vector<long double>& values) {
    std::vector<std::string> texts;
    texts.reserve(values.size());
    for (const long double value : values) texts.push_back(format_real(value));
    return texts;
}

// The texts of the source's matrix, which is only built where the Jacobi routine must run.
std::vector<std::string> texts_of_source(int n, const matrix_source& source) {
    std::vector<std::string> texts;
    if (n >= smallest_bounded_order && certain_texts_here(n, source, texts, nullptr)) return texts;
    if (n >= 2) fallbacks.fetch_add(1, std::memory_order_relaxed);
    real_matrix matrix = real_matrix::zeros_until_stopped(n);
    try {
        std::vector<double> row;
        source.for_each_upper_cell(
            n, row, [&matrix](int i, int j, long double x) { matrix.element(i, j) = x; });
        texts = texts_of(matrix.eigenvalues());
    } catch (...) {
        // Giving back the cells of a large order takes longer than a stop may.
        release_in_background(std::move(matrix));
        throw;
    }
    return texts;
}

}  // namespace

bool certain_spectrum_texts(const real_matrix& m, std::vector<std::string>& texts,
                            spectrum_bounds* bounds) {
    const matrix_cells cells = cells_of(m);
    return certain_texts_here(m.order(), matrix_source{&cells, nullptr}, texts, bounds);
}

std::vector<std::string> spectrum_texts(const real_matrix& m) {
    std::vector<std::string> texts;
    const int n = m.order();
    const matrix_cells cells = cells_of(m);
    if (n >= smallest_bounded_order &&
        certain_texts_here(n, matrix_source{&cells, nullptr}, texts, nullptr))
        return texts;
    if (n >= 2) fallbacks.fetch_add(1, std::memory_order_relaxed);
    return texts_of(m.eigenvalues());
}

std::vector<std::string> spectrum_texts(int n, const matrix_cells& cell) {
    return texts_of_source(n, matrix_source{&cell, nullptr});
}

std::vector<std::string> spectrum_texts(int n, const matrix_rows& rows) {
    return texts_of_source(n, matrix_source{nullptr, &rows});
}

std::size_t spectrum_fallbacks() {
    return fallbacks.load(std::memory_order_relaxed);
}
