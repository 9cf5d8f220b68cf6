#pragma once
// The maximal cliques stage as it was before its search moved to bitsets: one counter per
// vertex, neighbour lists, a recursive backtrack and a flush after every line. The fast stage
// must write the same bytes and fail with the same texts.

#include <istream>
#include <ostream>

#include "core/progress_sink.h"

namespace reference {

void compute_maximal_cliques(progress_sink* window, const char* input, const char* output);
void maximal_cliques(progress_sink* window, std::istream& in, std::ostream& out, bool standalone);

}  // namespace reference
