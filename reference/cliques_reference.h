#pragma once
// Frozen baseline of the maximal cliques stage as it was before its search moved to bit rows
// (51252ed): one counter per vertex, neighbour lists, a recursive backtrack, the whole matrix
// taken as soon as row 1 fixes the order, and a flush after every line. Taken at 216f99a from
// engine/cliques/cliques.cpp; the search is as 279c1a9 introduced it.
//
// - maximal_cliques: of maximal_cliques (cliques/cliques.h) on a stream: the same bytes, the
//   same failure texts, the same lines before a stop; cliques_agreement_test, and the cliques
//   benchmark's reference cases for the figures before.
// - compute_maximal_cliques: of the cliques tab's entry, on files; the same tests.
// Also the cliques stage of the plain extensions computation (extensions_reference.h).

#include <istream>
#include <ostream>

#include "cliques/cliques.h"
#include "core/progress_sink.h"

namespace reference {

void compute_maximal_cliques(progress_sink* window, const char* input, const char* output);
void maximal_cliques(progress_sink* window, std::istream& in, std::ostream& out,
                     clique_input input);

}  // namespace reference
