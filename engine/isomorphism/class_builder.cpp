#include "isomorphism/class_builder.h"

#include <utility>

std::size_t class_builder::add(isomorphism_graph&& graph, const certificate& c) {
    return add(std::move(graph), certificate(c));
}

std::size_t class_builder::add(isomorphism_graph&& graph, certificate&& c) {
    const certificate_table::placed placed = table_.insert(std::move(c));
    if (keep_members_) join(graph.id, placed.index);
    if (placed.founded) representatives_.push_back(std::move(graph));
    return placed.index;
}

void class_builder::join(int id, std::size_t index) {
    joined_ids_.push_back(id);
    joined_classes_.push_back(std::uint32_t(index));
}

const member_lists& class_builder::member_ids() const {
    // Every add with members kept is joined, so the count tells whether the lists are due.
    if (!keep_members_ || members_formed_for_ == graph_count()) return members_;
    std::vector<std::size_t>& starts = members_.starts_;
    starts.assign(class_count() + 1, 0);
    for (const std::uint32_t index : joined_classes_) ++starts[index + 1];
    for (std::size_t k = 1; k < starts.size(); ++k) starts[k] += starts[k - 1];
    members_.ids_.resize(graph_count());
    // Each class's next free place, moved along as its members are put in input order.
    std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
    for (std::size_t k = 0; k < graph_count(); ++k)
        members_.ids_[next[joined_classes_[k]]++] = joined_ids_[k];
    members_formed_for_ = graph_count();
    return members_;
}
