#pragma once
// The graph that the maximal cliques search works on, read from a 0/1 graph file.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <vector>

#include "cliques/cliques.h"

// Rows of bits, 64 vertices to a word. In cliques mode vertex v's row has bit w set when v and
// w (w != v) are not adjacent in the file: the maximal independent sets of this working graph
// are the maximal cliques of the file's graph.
struct clique_graph {
    int order = 0;
    int words = 0;  // per row
    std::vector<std::uint64_t> rows;

    const std::uint64_t* row(int v) const { return rows.data() + std::size_t(v) * words; }
    bool joined(int v, int w) const { return row(v)[w >> 6] >> (w & 63) & 1; }
};

// Reads the file's matrix and turns it into the working graph, joining two distinct vertices
// when their entry equals independent_sets (0 for cliques). Memory grows with the rows read, so
// a long first row followed by little else fails cheaply. Throws "Warning: Illegal entries!",
// "There is no extensions for given data!" (no '0' at all in an extendability graph) and
// "Computing stopped" (polled before every character).
clique_graph read_clique_graph(std::istream& in, clique_input input, int independent_sets = 0);
