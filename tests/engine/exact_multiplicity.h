#pragma once
// Exact multiplicities of integer eigenvalues of integer symmetric matrices, so that tests can
// judge the engine's floating-point results without trusting any of its own routines.

#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

using int_square = std::vector<std::vector<long long>>;

// Rank by fraction-free (Bareiss) elimination: every value kept is a minor of the matrix, so
// for the small graphs of the tests it stays far inside 64 bits; products go through 128 bits.
inline int exact_rank(int_square m) {
    const int rows = int(m.size());
    const int cols = rows == 0 ? 0 : int(m[0].size());
    int rank = 0;
    long long previous_pivot = 1;
    for (int col = 0; col < cols && rank < rows; ++col) {
        int pivot = rank;
        while (pivot < rows && m[pivot][col] == 0) ++pivot;
        if (pivot == rows) continue;
        std::swap(m[pivot], m[rank]);
        for (int r = rank + 1; r < rows; ++r) {
            for (int c = col + 1; c < cols; ++c) {
                const __int128 v = __int128(m[rank][col]) * m[r][c] - __int128(m[r][col]) * m[rank][c];
                m[r][c] = static_cast<long long>(v / previous_pivot);
            }
            m[r][col] = 0;
        }
        previous_pivot = m[rank][col];
        ++rank;
    }
    return rank;
}

// The multiplicity of the integer mu as an eigenvalue of the symmetric matrix a: the nullity
// of a - mu I.
inline int exact_multiplicity(const int_square& a, long long mu) {
    int_square shifted = a;
    for (std::size_t i = 0; i < shifted.size(); ++i) shifted[i][i] -= mu;
    return int(a.size()) - exact_rank(shifted);
}

// a with one new vertex joined to the vertices i with vector[i] == 1.
inline int_square bordered(const int_square& a, const std::vector<int>& vector) {
    int_square b = a;
    const std::size_t t = a.size();
    for (std::size_t i = 0; i < t; ++i) b[i].push_back(vector[i]);
    b.emplace_back(vector.begin(), vector.end());
    b.back().push_back(0);
    return b;
}
