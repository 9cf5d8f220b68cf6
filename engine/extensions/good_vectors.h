#pragma once
// The good vectors of a star complement for an eigenvalue: the vertices that may join it.

#include <vector>

#include "matrices/real_matrix.h"

// A 0/1 vector of length t, not all 0: the neighbours in the star complement of a new vertex.
using good_vector = std::vector<int>;
// Numbered 1, 2, 3, ... in the order found; these numbers are the vertices of the
// extendability graph.
using good_vector_list = std::vector<good_vector>;

// Appends every good vector of star_complement for mu to found, counter order (1,0,...),
// (0,1,...), (1,1,...), ...: of the 2^t - 1 candidates, those the Reconstruction Theorem does
// not rule out (reconstruction_prefilter.h) each take an eigenvalue problem of order t + 1,
// the rest O(t); spread over worker_count() threads. Throws "Computing stopped"; the vectors
// appended before a stop stay.
void find_good_vectors(const real_matrix& star_complement, long double mu, good_vector_list& found);
