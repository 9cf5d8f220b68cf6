#pragma once
// The texts of a spectrum as format_real prints real_matrix::eigenvalues(), found in O(n^3)
// from a decomposition in double where its error bound makes every text certain, and by the
// Jacobi routine where not.

#include <cstddef>
#include <string>
#include <vector>

#include "matrices/real_matrix.h"

// The orders whose spectra spectrum_texts tries the bound for: up to 40 from Householder's
// reduction and the QL method in double, above from LAPACK. Above them the Jacobi routine's bound
// leaves most texts in doubt, so a decomposition would be time lost.
constexpr int smallest_bounded_order = 2;
constexpr int largest_bounded_order = 256;

// format_real of each value of m.eigenvalues(), in that order. Polls the stop flag and throws
// "Computing stopped"; a stop during the LAPACK call (tens of ms at order 256) waits for it.
std::vector<std::string> spectrum_texts(const real_matrix& m);

// LAPACK's values, ascending, and the two parts of the bound on the distance from each to the
// Jacobi routine's value of the same rank; in_doubt counts the values whose text they leave open.
struct spectrum_bounds {
    std::vector<double> values;
    long double lapack = 0;
    long double jacobi = 0;
    std::size_t in_doubt = 0;
};

// The texts spectrum_texts gives without the Jacobi routine, or false (texts empty) where the
// bound leaves a text in doubt or the matrix is not one the bound covers; bounds, when given,
// receives the bound of a covered matrix.
bool certain_spectrum_texts(const real_matrix& m, std::vector<std::string>& texts,
                            spectrum_bounds* bounds = nullptr);

// Spectra that spectrum_texts has taken from the Jacobi routine since the program started.
std::size_t spectrum_fallbacks();
