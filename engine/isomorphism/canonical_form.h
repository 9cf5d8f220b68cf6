#pragma once
// Isomorphism classes by canonical labelling: a certificate per graph that two graphs share
// exactly when they are isomorphic, so a list is classified by looking certificates up
// instead of testing graph against graph.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "isomorphism/isomorphism_graph.h"

// The canonical form of a graph: its order, the labeller that made it, and the adjacency rows of
// the graph canonically relabelled (from nauty or Traces: the number of loops, then the loop-free
// part; from the colours' order: the rows with their loops). Loops count as a vertex colour, so
// two records have equal certificates exactly when a bijection carries edges onto edges and
// loops onto loops, the same relation the isomorphism search decides.
class certificate {
  public:
    // Which labelling made the certificate: a word of its own, so that the forms of different
    // labellers never meet by chance.
    enum class labeller : std::uint64_t { dense_nauty = 1, traces = 2, colour_order = 3 };

    certificate() = default;

    bool operator==(const certificate& other) const {
        return hash_ == other.hash_ && words_ == other.words_;
    }
    bool operator!=(const certificate& other) const { return !(*this == other); }
    std::size_t hash() const { return hash_; }
    // Of a certificate that canonical_certificate made.
    labeller labelled_by() const { return labeller(words_.at(1)); }

  private:
    friend void canonical_certificate(const isomorphism_graph& graph, certificate& result);

    std::vector<std::uint64_t> words_;
    std::size_t hash_ = 0;
};

// The certificate of graph, by nauty's canonical labelling of dense rows or Traces' of
// neighbour lists, with the vertices coloured by their loops. Orders up to 128 take dense
// nauty. Larger ones up to 1,000 whose average degree is at least the root of the order and
// whose colour refinement, an isomorphism invariant, gives every vertex a colour of its own
// (random graphs, as a rule) are labelled by the order of those colours, without a search; the
// rest take Traces. Safe on any number of threads at
// once: each thread keeps its own workspace, so after the first graphs of an order no memory is
// taken but the certificate's. Reads the adjacency rows, and the neighbour lists above order
// 128. Throws "Computing stopped": before, during and after the refinement and the labelling,
// and from inside nauty's search (Traces cannot be interrupted). Typically 1 to 15
// microseconds for orders 10 to 40, 0.1 ms for order 150; exponential in the worst case.
certificate canonical_certificate(const isomorphism_graph& graph);
// The same into an existing certificate, whose storage is reused.
void canonical_certificate(const isomorphism_graph& graph, certificate& result);
