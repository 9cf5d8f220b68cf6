#pragma once
// The isomorphism classes of a stream of graphs, built one graph at a time in input order from
// the graphs' certificates.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "isomorphism/canonical_form.h"
#include "isomorphism/certificate_table.h"
#include "isomorphism/isomorphism_graph.h"

// Per class, its graph numbers in input order, all the lists in one array: one int a graph.
class member_lists {
  public:
    class list {
      public:
        list(const int* begin, const int* end) : begin_(begin), end_(end) {}
        const int* begin() const { return begin_; }
        const int* end() const { return end_; }
        std::size_t size() const { return std::size_t(end_ - begin_); }
        int front() const { return *begin_; }
        int operator[](std::size_t k) const { return begin_[k]; }

      private:
        const int* begin_;
        const int* end_;
    };

    std::size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    bool empty() const { return size() == 0; }
    list operator[](std::size_t k) const {
        return {ids_.data() + starts_[k], ids_.data() + starts_[k + 1]};
    }

  private:
    friend class class_builder;
    std::vector<std::size_t> starts_;  // class k's numbers are ids_[starts_[k], starts_[k + 1])
    std::vector<int> ids_;
};

// Whether a class_builder keeps each graph's number and class, in input order.
enum class class_members { kept, dropped };

// Each graph joins the class of the earlier graph with its certificate or founds a new class
// with itself as representative. Classes are numbered in order of creation, which is the input
// order of their first graphs: the same classes, representatives and order as testing each
// graph against every class's representative in turn.
class class_builder {
  public:
    explicit class_builder(class_members members) : keep_members_(members == class_members::kept) {}

    // graph is the next graph of the input and c its certificate. The graph is moved from only
    // when it founds a class, so a caller may reuse one record for every graph. Returns the
    // class index. Expected constant time.
    std::size_t add(isomorphism_graph&& graph, const certificate& c);
    // The same, taking the certificate's storage when the graph founds a class.
    std::size_t add(isomorphism_graph&& graph, certificate&& c);
    // Room for about this many classes in the certificate table without growing it.
    void reserve(std::size_t classes) { table_.reserve(classes); }

    std::size_t class_count() const { return representatives_.size(); }
    // In class order; the records as they were added.
    std::vector<isomorphism_graph>& representatives() { return representatives_; }
    // Per class, its graph numbers in input order, the representative's first; empty unless
    // the members are kept. Formed when first asked for after an add, in time linear in the
    // graphs added: adding stays cheap, and the lists are made once, when they are written.
    const member_lists& member_ids() const;

    // With members kept: how many graphs were added, and the number and class of the k-th.
    std::size_t graph_count() const { return joined_ids_.size(); }
    int id_of(std::size_t k) const { return joined_ids_[k]; }
    std::size_t class_of(std::size_t k) const { return joined_classes_[k]; }

  private:
    void join(int id, std::size_t index);

    bool keep_members_;
    certificate_table table_;
    std::vector<isomorphism_graph> representatives_;
    // Each graph's number and class, in input order: 8 bytes a graph, for lists of millions.
    std::vector<int> joined_ids_;
    std::vector<std::uint32_t> joined_classes_;
    mutable member_lists members_;
    mutable std::size_t members_formed_for_ = 0;  // graphs added when members_ was formed
};
