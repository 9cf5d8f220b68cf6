#pragma once
// The Jacobi eigenvalue routine behind real_matrix::eigenvalues: rotations on the largest cell
// above the diagonal (the earliest in row order on ties) until the sum of the squares above the
// diagonal stops decreasing or was below 1e-20 before the last rotation. Every spectrum of the
// program rests on its exact bits, so however it is computed, each rotation, pivot and stop is
// the one the routine written out step by step gives.

#include <vector>

// The diagonal the rotations leave on the n x n cells (row by row; only the upper triangle and
// the diagonal are read), n >= 2. O(n) a rotation from order 80, O(n^2) (on doubles) below it;
// where the x87 path is not built, O(n) from order 10 and O(n^2) below. Polls the stop flag
// before each rotation and throws "Computing stopped".
void jacobi_diagonal(const std::vector<long double>& cells, int n,
                     std::vector<long double>& diagonal);
