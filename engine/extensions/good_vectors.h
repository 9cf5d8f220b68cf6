#pragma once
// The star complement input file and the good vectors of a star complement for an eigenvalue.

#include <istream>
#include <vector>

#include "matrices/real_matrix.h"

// A 0/1 vector of length t, not all 0: the neighbours in the star complement of a new vertex.
using good_vector = std::vector<int>;
// Numbered 1, 2, 3, ... in the order found; these numbers are the vertices of the
// extendability graph.
using good_vector_list = std::vector<good_vector>;

// Reads rows 1 to t of the extensions input file from the stream's position. Throws texts:
// "Warning: There is no input matrix!", "Warning: Illegal entries!", "Computing stopped".
// Text that is not a number in rows 2 to t ends the reading early, leaves the stream failed and
// gives an empty matrix: the eigenvalue cannot be read after it, so the matrix is of no use.
real_matrix read_star_complement(std::istream& in);

// Appends every good vector of star_complement for mu to found, counter order (1,0,...),
// (0,1,...), (1,1,...), ...: of the 2^t - 1 candidates, those the Reconstruction Theorem does
// not rule out (reconstruction_prefilter.h) each take an eigenvalue problem of order t + 1,
// the rest O(t); spread over worker_count() threads. Throws "Computing stopped"; the vectors
// appended before a stop stay.
void find_good_vectors(const real_matrix& star_complement, long double mu, good_vector_list& found);

// Reads up to and including c. Throws "Unexpected end of file '<file_name>'" (built in
// failure_text) when no further character can be read.
void skip_past(char c, std::istream& in, const char* file_name);
