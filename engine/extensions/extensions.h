#pragma once
// The maximal extensions of a star complement for an eigenvalue, with every intermediate file.

#include "core/progress_sink.h"

// The stages of compute_maximal_extensions in the order it runs them, told apart by what a stop
// or a failure within each leaves: each start reaches enter_stage (core/stop.h).
enum class extensions_stage {
    reading_input,                // the good sets file emptied once the input is open
    logging_spectrum,             // the spectrum partly logged
    finding_good_vectors,         // the spectrum logged
    writing_good_vectors,         // the good vectors file partly written
    testing_pairs,                // the good vectors file written
    writing_extendability_graph,  // the extendability graph partly written
    finding_cliques,              // the extendability graph written, the maximal extensions emptied
    writing_maximal_graphs,       // the maximal extensions file partly written
    writing_good_sets,            // every file written but the good sets, partly written
};

// Entry of the extensions tab; all paths are workspace paths. Throws a text on every failure
// (reading, checks, a stop, an output file that cannot be created or written).
void compute_maximal_extensions(progress_sink* window, const char* input, const char* good_vert,
                                const char* e_graph, const char* good_sets, const char* max_ext);
