#pragma once
// The graphs the maximal extensions are chosen from: for each maximal clique of the
// extendability graph, the star complement with one new vertex per member.

#include <cstdint>
#include <vector>

#include "extensions/good_vectors.h"
#include "isomorphism/isomorphism_graph.h"
#include "matrices/real_matrix.h"

class extension_graph_builder {
  public:
    // The star complement's entries and the chosen joining entries count as edges where their
    // magnitude, rounded to double, is at least 1e-12, as in a 0/1 matrix made from them.
    extension_graph_builder(const real_matrix& star_complement, const real_matrix& pair_adjacency,
                            const good_vector_list& good_vectors);

    // The graph of one clique, numbered `number`: vertices 1 to t are the star complement's,
    // vertex t + m belongs to members[m - 1] (a good vector's number, from 1) and is joined to
    // star complement vertex i by entry i of that good vector and to the other new vertices by
    // the joining entries chosen for their pairs: the rows of build_rows with their neighbour
    // lists. graph is overwritten; O((t + count)^2).
    void build(const int* members, int count, int number, isomorphism_graph& graph) const;

    // The adjacency rows alone, all that a canonical labelling reads; the neighbour lists are
    // left as they were. Reuses the storage graph has, so a graph rebuilt for clique after
    // clique takes no memory once its rows have grown.
    void build_rows(const int* members, int count, isomorphism_graph& graph) const;

  private:
    int t_;
    int k_;
    int t_words_;
    std::vector<char> joins_;    // k by k
    std::vector<char> entries_;  // k by t: the good vectors' entries, side by side
    // Rows of bits, t_words_ words each: the star complement's rows, then the good vectors.
    std::vector<std::uint32_t> star_words_;
    std::vector<std::uint32_t> vector_words_;
};
