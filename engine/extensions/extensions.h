#pragma once
// The maximal extensions of a star complement for an eigenvalue, with every intermediate file.

#include "core/progress_sink.h"

// Entry of the extensions tab; all paths are workspace paths. Throws a text on every failure
// (reading, checks, a stop, an output file that cannot be created or written).
void compute_maximal_extensions(progress_sink* window, const char* input, const char* good_vert,
                                const char* e_graph, const char* good_sets, const char* max_ext);
