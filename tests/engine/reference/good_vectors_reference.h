#pragma once
// The star complement reader, the good vector search and the compatibility test one candidate
// at a time, as the program first did them: the fast paths are compared with these.

#include <istream>

#include "extensions/good_vectors.h"
#include "matrices/real_matrix.h"

namespace reference {
// Sizes the whole matrix as soon as row 1 is read.
real_matrix read_star_complement(std::istream& in);

// Every counter value in turn, each through the eigenvalue routine.
void find_good_vectors(const real_matrix& h, long double mu, good_vector_list& found);

// Every pair in turn, m = 0 before m = 1; extendable and pair_adjacency are of order k already.
void test_compatibility(const real_matrix& h, long double mu, const good_vector_list& good_vectors,
                        real_matrix& extendable, real_matrix& pair_adjacency);
}  // namespace reference
