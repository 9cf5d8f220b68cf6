#pragma once
// Real symmetric matrix in extended precision, with the Jacobi eigenvalue routine every
// spectrum of the program rests on.

#include <ostream>
#include <vector>

#include "core/pages.h"

// 10^12, built exactly by repeated squaring before any computation; eigenvalues are rounded to
// 12 decimals with it.
extern const long double rounding_scale;

class real_matrix {
  public:
    // Order n >= 0; every cell 0, then each diagonal cell d.
    explicit real_matrix(int n = 0, long double d = 0);

    // real_matrix(n), built a few rows at a time with a poll of the stop flag between: at a
    // large order filling the memory takes longer than a stop may wait. Throws
    // "Computing stopped".
    static real_matrix zeros_until_stopped(int n);

    int order() const { return n_; }

    // (i, j) and (j, i) are one cell, the one in row min, column max; 1-based, unchecked.
    long double& element(int i, int j) { return cells_[index(i, j)]; }
    const long double& element(int i, int j) const { return cells_[index(i, j)]; }

    // Sum of the squares of the cells above the diagonal, row by row.
    long double off_diagonal_sum() const;

    // The spectrum, each value rounded to 12 decimals, ascending. Jacobi rotations on the
    // largest off-diagonal cell until the off-diagonal sum stops decreasing; O(n^2) per
    // rotation. A matrix whose sum is not a number (overflowing entries) ends after one
    // rotation with the diagonal it has. Polls the stop flag before each rotation and throws
    // "Computing stopped".
    std::vector<long double> eigenvalues() const;

    // Every one of the n*n cells compared exactly, the unused lower triangle included.
    bool operator==(const real_matrix& other) const;
    bool operator!=(const real_matrix& other) const { return !(*this == other); }

    // The cells' pages, for release_in_background.
    friend void give_back_pages_of(real_matrix& m, int) { give_back_pages_of(m.cells_, 0); }

  private:
    std::size_t index(int i, int j) const {
        return i <= j ? std::size_t(i - 1) * n_ + (j - 1) : std::size_t(j - 1) * n_ + (i - 1);
    }

    int n_;
    std::vector<long double> cells_;
};

// Each element(i, j) in the stream's format followed by a tab, a line feed after each row.
std::ostream& write_real_matrix(std::ostream& out, const real_matrix& m);
std::ostream& operator<<(std::ostream& out, const real_matrix& m);

// floor(x * 10^12 + 0.5) / 10^12 in extended precision: halves round upwards.
long double round_to_12_decimals(long double x);
