#pragma once
// The compatibility test of every pair of good vectors: which pairs can join one extension, and
// how.

#include "extensions/good_vectors.h"
#include "matrices/real_matrix.h"

// Good vectors p and q (numbered from 1) are compatible when the star complement with both new
// vertices has mu with multiplicity at least two, for the entry 0 or else 1 between them;
// extendable(p, q) becomes 1 and pair_adjacency(p, q) that entry. Both matrices are replaced by
// matrices of order k = good_vectors.size(), 0 elsewhere. Pairs the Reconstruction Theorem does
// not rule out take one or two eigenvalue problems of order t + 2, the rest O(t); spread over
// worker_count() threads. Throws the text texts::not_enough_memory before taking any memory
// when the two matrices would not fit in the machine's physical memory, and "Computing stopped".
void test_compatibility(const real_matrix& h, long double mu, const good_vector_list& good_vectors,
                        real_matrix& extendable, real_matrix& pair_adjacency);
