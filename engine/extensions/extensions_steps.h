#pragma once
// Inside compute_maximal_extensions, for tests and benchmarks.

#include <functional>

#include "core/stop.h"
#include "extensions/good_vectors.h"
#include "matrices/real_matrix.h"

// When set, called with the step number (1 to 26, in the order the computation runs them; the
// cliques are classified as they are found, so steps 15, 17 and 18, which wrote and read the
// old temporary files, are no more) at the start of each step and before each of the entry's
// own stop polls, so that a test can request a stop at a known point. Empty in the program.
extern std::function<void(int step)> extensions_step_observer;

inline void enter_step(int step) {
    if (extensions_step_observer) extensions_step_observer(step);
}

// The observer first, so that a test can request the stop this very poll sees.
inline void poll_step(int step) {
    enter_step(step);
    poll_stop();
}

// Steps 11 and 12: good vectors p and q (numbered from 1) are compatible when the star
// complement with both new vertices has mu with multiplicity at least two, for the entry 0 or
// else 1 between them; extendable(p, q) becomes 1 and pair_adjacency(p, q) that entry. Both
// matrices are replaced by matrices of order k = good_vectors.size(), 0 elsewhere. Pairs the
// Reconstruction Theorem does not rule out take one or two eigenvalue problems of order t + 2,
// the rest O(t); spread over worker_count() threads, the observer called on this thread only.
// Throws std::bad_alloc before taking any memory when the two matrices would not fit in the
// machine's physical memory, and "Computing stopped".
void test_compatibility(const real_matrix& h, long double mu, const good_vector_list& good_vectors,
                        real_matrix& extendable, real_matrix& pair_adjacency);
