#pragma once
// The texts of a spectrum as format_real prints real_matrix::eigenvalues(), found in O(n^3)
// from a decomposition in double where its error bound makes every text certain, and by the
// Jacobi routine where not.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "matrices/real_matrix.h"

// The smallest order whose spectra spectrum_texts tries the bound for: up to order 40 from
// Householder's reduction and the QL method in double, above from LAPACK.
constexpr int smallest_bounded_order = 2;

// format_real of each value of m.eigenvalues(), in that order. Polls the stop flag and throws
// "Computing stopped"; a stop during a LAPACK call waits for it up to order 256 (tens of ms),
// and above leaves it to end on its own thread. From order 1,000, where the Jacobi routine
// takes hours to days, a value whose text its bound leaves open but the decomposition's bound
// settles is printed from the eigenvalue itself.
std::vector<std::string> spectrum_texts(const real_matrix& m);

// The cells (i, j), 1 <= i <= j <= n, of a symmetric matrix.
using matrix_cells = std::function<long double(int i, int j)>;

// The same for the matrix of these cells, which is only built where the Jacobi routine must
// run: at order 5,000 its long doubles are 400 MB.
std::vector<std::string> spectrum_texts(int n, const matrix_cells& cell);

// Row i (1 <= i <= n) of a symmetric matrix of doubles, its cell (i, j) in row[j - 1]: one call a
// row where a call a cell would cost as much as a small spectrum's reduction.
using matrix_rows = std::function<void(int i, double* row)>;

// The same for the matrix of these rows.
std::vector<std::string> spectrum_texts(int n, const matrix_rows& rows);

// Which bound settled a spectrum's texts: up to order 256 that of a tridiagonal matrix similar to
// the spectrum's (dsytrd's, or up to order 40 Householder's), with the reduction's products in
// double or, where those leave a text open, split for the accuracy of long double; above, or
// where neither settles, that of the vectors.
enum class settling_bound { none, tridiagonal_in_double, tridiagonal_split, vectors };

// LAPACK's values, ascending, and the two parts of the bound on the distance from each to the
// Jacobi routine's value of the same rank; in_doubt counts the values whose text they leave open.
struct spectrum_bounds {
    std::vector<double> values;
    long double lapack = 0;
    long double jacobi = 0;
    std::size_t in_doubt = 0;
    std::size_t from_eigenvalue = 0;  // of those, printed from the eigenvalue itself
    settling_bound settled_by = settling_bound::none;
};

// The texts spectrum_texts gives without the Jacobi routine, or false (texts empty) where the
// bound leaves a text in doubt or the matrix is not one the bound covers; bounds, when given,
// receives the bound of a covered matrix.
bool certain_spectrum_texts(const real_matrix& m, std::vector<std::string>& texts,
                            spectrum_bounds* bounds = nullptr);

// Spectra that spectrum_texts has taken from the Jacobi routine since the program started.
std::size_t spectrum_fallbacks();
