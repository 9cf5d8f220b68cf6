#include "isomorphism/class_builder.h"

#include <utility>

std::size_t class_builder::add(isomorphism_graph&& graph, const certificate& c) {
    return add(std::move(graph), certificate(c));
}

void class_builder::reserve(std::size_t classes) {
    classes_.reserve(classes);
}

std::size_t class_builder::add(isomorphism_graph&& graph, certificate&& c) {
    const auto found = classes_.find(c);
    if (found != classes_.end()) {
        if (keep_members_) members_[found->second].push_back(graph.id);
        return found->second;
    }
    const std::size_t index = representatives_.size();
    classes_.emplace(std::move(c), index);
    if (keep_members_) members_.push_back({graph.id});
    representatives_.push_back(std::move(graph));
    return index;
}
