#pragma once
// The star complement that opens the extensions input file: the adjacency matrix H of order t.

#include <istream>

#include "matrices/real_matrix.h"

// Reads rows 1 to t of the extensions input file from the stream's position. Throws texts:
// "Warning: There is no input matrix!", "Warning: Illegal entries!", "Computing stopped".
// Text that is not a number in rows 2 to t ends the reading early, leaves the stream failed and
// gives an empty matrix: the eigenvalue cannot be read after it, so the matrix is of no use.
real_matrix read_star_complement(std::istream& in);
