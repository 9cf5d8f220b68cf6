#pragma once
// Maximal cliques of a 0/1 graph: the "Maximal Cliques" computation and the stage that the
// extensions computation reuses on its extendability graph.

#include <istream>
#include <ostream>

#include "core/progress_sink.h"

// Where the 0/1 graph comes from, which decides the text for a graph without any '0'.
enum class clique_input {
    cliques_tab,          // "Warning: Illegal entries!"
    extendability_graph,  // the extensions computation's: "There is no extensions for given data!"
};

// Whether the search spreads over the workers or stays on the caller's thread.
enum class search_threads { every_core, caller_only };

// Receives the maximal cliques in the order of the output lines; members are the vertex
// numbers from 1, ascending. What it throws passes out of the search.
class clique_sink {
  public:
    virtual void clique(const int* members, int count) = 0;

  protected:
    ~clique_sink() = default;
};

// Entry of the cliques tab. input and output are workspace paths. Throws a text on failure:
// "Warning: No input file.", "Warning: Output file can not be created!", the stage's texts, and
// "Warning: Output file can not be written!" when the output fails after opening.
void compute_maximal_cliques(progress_sink* window, const char* input, const char* output);

// Reads a 0/1 graph from in and writes one "Maximal clique: " line per maximal clique to out.
// window may be null (then nothing is logged). For the extendability graph an input without
// any '0' fails with "There is no extensions for given data!" instead of
// "Warning: Illegal entries!".
// The lines go out in blocks, each followed by a flush and a check of out: a failed write ends
// the search at once and the call returns with out failed, for the caller's check of out to
// report. Every line is out and flushed before the call returns; after a stop or failure the
// lines found so far are out, whole.
// Memory: O(n^2 / 8) bytes for the graph, taken as its rows are read.
void maximal_cliques(progress_sink* window, std::istream& in, std::ostream& out,
                     clique_input input);

// The same search, each clique handed to out instead of written, on the caller's thread. With
// caller_only the search itself stays on that thread too, for a sink that keeps every core
// busy: cliques found ahead of it would only wait in memory.
void maximal_cliques(progress_sink* window, std::istream& in, clique_sink& out, clique_input input,
                     search_threads threads = search_threads::every_core);
