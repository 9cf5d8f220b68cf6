#pragma once
// Isomorphism classes by canonical labelling: a certificate per graph that two graphs share
// exactly when they are isomorphic, so a list is classified by looking certificates up
// instead of testing graph against graph.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "isomorphism/isomorphism_graph.h"

// The canonical form of a graph: its order, its number of loops and the adjacency rows of its
// canonically relabelled loop-free part. Loops count as a vertex colour, so two records have
// equal certificates exactly when a bijection carries edges onto edges and loops onto loops,
// the same relation the isomorphism search decides.
class certificate {
  public:
    certificate() = default;

    bool operator==(const certificate& other) const {
        return hash_ == other.hash_ && words_ == other.words_;
    }
    bool operator!=(const certificate& other) const { return !(*this == other); }
    std::size_t hash() const { return hash_; }

  private:
    friend void canonical_certificate(const isomorphism_graph& graph, certificate& result);

    std::vector<std::uint64_t> words_;
    std::size_t hash_ = 0;
};

// The certificate of graph, by nauty's canonical labelling (dense rows, orders up to 128) or
// Traces' (neighbour lists, larger orders), with the vertices coloured by their loops. Safe on
// any number of threads at once: each thread keeps its own workspace, so after the first
// graphs of an order no memory is taken but the certificate's. Reads the adjacency rows only.
// Throws "Computing stopped": before and after the labelling, and from inside nauty's search
// (Traces cannot be interrupted). Typically 1 to 15 microseconds for orders 10 to 40;
// exponential in the worst case.
certificate canonical_certificate(const isomorphism_graph& graph);
// The same into an existing certificate, whose storage is reused.
void canonical_certificate(const isomorphism_graph& graph, certificate& result);
