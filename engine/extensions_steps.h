#pragma once
// Inside compute_maximal_extensions, for tests and benchmarks.

#include <functional>

#include "good_vectors.h"
#include "real_matrix.h"

// When set, called with the step number (1 to 26, in the order the computation runs them) at
// the start of each step and before each of the entry's own stop polls, so that a test can
// request a stop at a known point. Empty in the program.
extern std::function<void(int step)> extensions_step_observer;

// Steps 11 and 12: good vectors p and q (numbered from 1) are compatible when the star
// complement with both new vertices has mu with multiplicity at least two, for the entry 0 or
// else 1 between them; extendable(p, q) becomes 1 and pair_adjacency(p, q) that entry. Both
// matrices are of order k = good_vectors.size() and start at 0. One or two eigenvalue problems
// of order t + 2 per pair.
void test_compatibility(const real_matrix& h, long double mu, const good_vector_list& good_vectors,
                        real_matrix& extendable, real_matrix& pair_adjacency);
