#pragma once
// Frozen baseline of compute_maximal_extensions (extensions/extensions.h), compared with it by
// extensions_pipeline_test: the same files, log lines and failure texts, also after a stop at
// each step. Taken at b13446e, before 808db53 streamed the cliques into the classification.
//
// What it keeps is the flow that the streaming replaced: every clique written to the fixed
// cliques file by the counter search (cliques_reference.h), every extension graph built from
// int_matrix rows into the fixed graph list "maxexts.tmp", read back and classified one graph at
// a time (isomorphism_reference.h), both files removed afterwards as the window's clean-up did;
// the good vectors and pairs one candidate at a time (good_vectors_reference.h). The steps
// around the stages (the eigenvalue, the spectrum's log, the good vectors and good sets files)
// are the computation's own, from extensions/extensions_files.h.

#include "core/progress_sink.h"

namespace reference {
void compute_maximal_extensions(progress_sink* window, const char* input, const char* good_vert,
                                const char* e_graph, const char* good_sets, const char* max_ext);
}  // namespace reference
