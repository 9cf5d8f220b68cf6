#pragma once
// Frozen baselines of the star complement reader, the good vector search and the pair test, one
// candidate at a time. Taken at 1a59951 from engine/extensions/good_vectors.cpp and
// compatibility.cpp as they were at 341212a, before the searches moved to every core and the
// Reconstruction Theorem's prefilter; the reader and the search came in with e7a3c43, the pair
// test as df5d1bf left it.
//
// - read_star_complement: of read_star_complement (extensions/star_complement.h), whose memory
//   follows the rows read; star_complement_test's SameAsThePlainReaderOnRandomFiles.
// - find_good_vectors: of find_good_vectors; good_vectors_test, compatibility_test and the
//   good vector benchmark's same_as_reference.
// - test_compatibility: of test_compatibility (extensions/compatibility.h), with the same
//   step observer calls; compatibility_test and the benchmark's reference_compatibility_test.
// Also the stages of the plain extensions computation (extensions_reference.h).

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
