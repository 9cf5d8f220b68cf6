#pragma once
// The maximal extensions computation as it first ran: every clique written to a fixed cliques
// file, every extension graph to the fixed graph list "maxexts.tmp", read back and classified one
// graph at a time, both files removed afterwards as the window's clean-up did. The streaming
// computation must leave the same files, log and failure texts.

#include "core/progress_sink.h"

namespace reference {
void compute_maximal_extensions(progress_sink* window, const char* input, const char* good_vert,
                                const char* e_graph, const char* good_sets, const char* max_ext);
}  // namespace reference
