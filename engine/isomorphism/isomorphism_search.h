#pragma once
// Whether two graph records are isomorphic: quick rejection by order and sorted degrees, then a
// backtracking search for a vertex bijection over a table of candidate targets.
// The program classifies by certificate (canonical_form.h) and never calls it: the graph-by-graph
// baseline (reference/isomorphism_reference.h) classifies with it, the certificate tests check
// against it and the isomorphism benchmark times it beside the certificates.

#include <cstdint>
#include <ostream>
#include <vector>

#include "isomorphism/isomorphism_graph.h"

// The two graphs under one test and the mapping the test fills. The pair refers to the graphs
// (nothing changes them during a test), so they must outlive it. One pair serves one test.
struct graph_pair {
    graph_pair(const isomorphism_graph& first_graph, const isomorphism_graph& second_graph)
        : first(first_graph), second(second_graph) {}

    // For each vertex v of first, its image in second, or -1 while unmapped. Empty until
    // isomorphic has passed the quick checks.
    std::vector<int> mapping;
    const isomorphism_graph& first;
    const isomorphism_graph& second;
    int order = 0;
};

// Bit w of row v set: vertex v of first may still go to vertex w of second. counts[v] is the
// number of set bits of row v while v is unmapped; the vertex mapped last has count 1.
struct candidate_table {
    candidate_table() = default;
    explicit candidate_table(int n)
        : order(n),
          row_words(bit_row::words_for(n)),
          allowed(std::size_t(n) * bit_row::words_for(n), 0),
          counts(std::size_t(n), 0) {}

    std::uint32_t* row(int v) { return allowed.data() + std::size_t(v) * row_words; }
    const std::uint32_t* row(int v) const { return allowed.data() + std::size_t(v) * row_words; }
    bool allows(int v, int w) const {
        return row(v)[w / bit_row::word_bits] >> (w % bit_row::word_bits) & 1u;
    }
    void allow(int v, int w) {
        row(v)[w / bit_row::word_bits] |= std::uint32_t(1) << (w % bit_row::word_bits);
    }

    int order = 0;
    int row_words = 0;
    std::vector<std::uint32_t> allowed;  // order rows of row_words words
    std::vector<int> counts;
};

// True when an isomorphism from pair.first to pair.second exists; it is then left in
// pair.mapping. Different orders or sorted degree sequences are rejected at once (mapping
// empty); a failed search leaves every mapping entry -1. A vertex is a candidate for a target
// of the same degree and the same loop status. The search maps the unmapped vertex with the
// fewest candidates (lowest index on ties), tries its targets in ascending order, narrows its
// neighbours' candidates to the image's neighbours and takes the image from every other
// vertex; exponential in the worst case. Holds one table of n^2 bits per search level it
// reaches. Throws "Computing stopped".
bool isomorphic(graph_pair& pair);

// Completes the partial mapping of pair under table, as isomorphic's search does; table is not
// changed, and every entry set in a failed branch is put back to -1. pair.order and a mapping
// of pair.order entries must be in place. Throws "Computing stopped".
bool extend_mapping(graph_pair& pair, const candidate_table& table);

// Debugging aids that the program never calls. Per vertex (from 1): "The node v can be mapped,
// at most in the next nodes:", its candidates as tab-led numbers from 1, and its count.
void print_candidates(std::ostream& out, const candidate_table& table);
// Each entry plus 1 after a tab, so an unmapped vertex shows as 0.
void print_mapping(std::ostream& out, const std::vector<int>& mapping);
