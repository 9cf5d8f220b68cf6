#include "isomorphism/class_builder.h"

#include <algorithm>
#include <utility>

namespace {
constexpr std::size_t first_slots = 64;
constexpr std::size_t most_reserved_classes = std::size_t(1) << 20;
}  // namespace

// Fibonacci hashing: the top bits of the product, so that every bit of the hash counts.
std::size_t class_builder::place_of(std::size_t hash) const {
    return std::size_t((std::uint64_t(hash) * 0x9e3779b97f4a7c15ull) >> shift_);
}

void class_builder::grow(std::size_t slots) {
    int bits = 0;
    while ((std::size_t(1) << bits) < slots) ++bits;
    std::vector<slot> old(std::size_t(1) << bits);
    old.swap(slots_);
    shift_ = 64 - bits;
    const std::size_t mask = slots_.size() - 1;
    for (const slot& s : old) {
        if (!s.class_plus_one) continue;
        std::size_t at = place_of(s.hash);
        while (slots_[at].class_plus_one) at = (at + 1) & mask;
        slots_[at] = s;
    }
}

void class_builder::reserve(std::size_t classes) {
    const std::size_t wanted = 2 * std::min(classes, most_reserved_classes);
    if (wanted > slots_.size()) grow(wanted);
}

std::size_t class_builder::add(isomorphism_graph&& graph, const certificate& c) {
    return add(std::move(graph), certificate(c));
}

std::size_t class_builder::add(isomorphism_graph&& graph, certificate&& c) {
    if (2 * (certificates_.size() + 1) > slots_.size())
        grow(slots_.empty() ? first_slots : 2 * slots_.size());
    const std::size_t mask = slots_.size() - 1;
    const std::size_t hash = c.hash();
    std::size_t at = place_of(hash);
    for (; slots_[at].class_plus_one; at = (at + 1) & mask) {
        const slot& s = slots_[at];
        if (s.hash == hash && certificates_[s.class_plus_one - 1] == c) {
            if (keep_members_) join(graph.id, s.class_plus_one - 1);
            return s.class_plus_one - 1;
        }
    }
    const std::size_t index = representatives_.size();
    slots_[at] = {hash, index + 1};
    certificates_.push_back(std::move(c));
    if (keep_members_) join(graph.id, index);
    representatives_.push_back(std::move(graph));
    return index;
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
