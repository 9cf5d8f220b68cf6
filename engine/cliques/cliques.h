#pragma once
// Maximal cliques of a 0/1 graph: the "Maximal Cliques" computation and the stage that the
// extensions computation reuses on its extendability graph.

#include <istream>
#include <ostream>

#include "core/progress_sink.h"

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
// window may be null (then nothing is logged). standalone is false when the extensions
// computation calls: an input without any '0' then fails with
// "There is no extensions for given data!" instead of "Warning: Illegal entries!".
// The lines go out in blocks, each followed by a flush and a check of out: a failed write ends
// the search at once and the call returns with out failed, for the caller's check of out to
// report. Every line is out and flushed before the call returns; after a stop or failure the
// lines found so far are out, whole.
// Memory: O(n^2 / 8) bytes for the graph, taken as its rows are read.
void maximal_cliques(progress_sink* window, std::istream& in, std::ostream& out, bool standalone);

// The same search, each clique handed to out instead of written, on the caller's thread. With
// on_every_core false the search itself stays on that thread too, for a sink that keeps every
// core busy: cliques found ahead of it would only wait in memory.
void maximal_cliques(progress_sink* window, std::istream& in, clique_sink& out, bool standalone,
                     bool on_every_core = true);
