#pragma once
// The isomorphism classes of a stream of graphs, built one graph at a time in input order from
// the graphs' certificates.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "isomorphism/canonical_form.h"
#include "isomorphism/isomorphism_graph.h"

// Each graph joins the class of the earlier graph with its certificate or founds a new class
// with itself as representative. Classes are numbered in order of creation, which is the input
// order of their first graphs: the same classes, representatives and order as testing each
// graph against every class's representative in turn.
class class_builder {
  public:
    // keep_members: keep the graph numbers of every class, in input order.
    explicit class_builder(bool keep_members) : keep_members_(keep_members) {}

    // graph is the next graph of the input and c its certificate. The graph is moved from only
    // when it founds a class, so a caller may reuse one record for every graph. Returns the
    // class index. Expected constant time.
    std::size_t add(isomorphism_graph&& graph, const certificate& c);
    // The same, taking the certificate's storage when the graph founds a class.
    std::size_t add(isomorphism_graph&& graph, certificate&& c);
    // Room for about this many classes in the certificate table without growing it.
    void reserve(std::size_t classes);

    std::size_t class_count() const { return representatives_.size(); }
    // In class order; the records as they were added.
    std::vector<isomorphism_graph>& representatives() { return representatives_; }
    // Per class, its graph numbers in input order, the representative's first; empty unless
    // the members are kept. Formed when first asked for after an add, in time linear in the
    // graphs added: adding stays cheap, and the lists are made once, when they are written.
    const std::vector<std::vector<int>>& member_ids() const;

  private:
    struct slot {
        std::size_t hash = 0;
        std::size_t class_plus_one = 0;  // 0: empty
    };

    std::size_t place_of(std::size_t hash) const;
    void grow(std::size_t slots);

    bool keep_members_;
    // Open addressing, at most half full; each slot keeps its certificate's hash, so a probe
    // reads a certificate only when the hashes agree.
    std::vector<slot> slots_;
    int shift_ = 64;
    std::vector<certificate> certificates_;  // by class
    std::vector<isomorphism_graph> representatives_;
    std::vector<std::pair<int, std::size_t>> joined_;  // each graph's number and class, in order
    mutable std::vector<std::vector<int>> members_;
    mutable std::size_t members_formed_for_ = 0;  // joined_.size() when members_ was formed
};
