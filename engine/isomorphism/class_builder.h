#pragma once
// The isomorphism classes of a stream of graphs, built one graph at a time in input order from
// the graphs' certificates.

#include <cstddef>
#include <unordered_map>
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
    // Room for this many classes in the certificate table without rehashing; an upper bound
    // costs a word or two a class, far less than the graphs.
    void reserve(std::size_t classes);

    std::size_t class_count() const { return representatives_.size(); }
    // In class order; the records as they were added.
    std::vector<isomorphism_graph>& representatives() { return representatives_; }
    // Per class, its graph numbers in input order, the representative's first; empty unless
    // the members are kept.
    const std::vector<std::vector<int>>& member_ids() const { return members_; }

  private:
    bool keep_members_;
    std::unordered_map<certificate, std::size_t, certificate_hash> classes_;
    std::vector<isomorphism_graph> representatives_;
    std::vector<std::vector<int>> members_;
};
