#include "extensions/extension_graphs.h"

#include <cmath>

namespace {
// An edge as a 0/1 matrix made from real entries has it: |x| rounded to double at least 1e-12.
char edge_of(long double x) { return std::fabs(static_cast<double>(x)) >= 1e-12 ? 1 : 0; }
}  // namespace

extension_graph_builder::extension_graph_builder(const real_matrix& star_complement,
                                                 const real_matrix& pair_adjacency,
                                                 const good_vector_list& good_vectors)
    : t_(star_complement.order()),
      k_(pair_adjacency.order()),
      star_(std::size_t(t_) * t_),
      joins_(std::size_t(k_) * k_),
      vectors_(good_vectors) {
    for (int i = 0; i < t_; ++i)
        for (int j = 0; j < t_; ++j)
            star_[std::size_t(i) * t_ + j] = edge_of(star_complement.element(i + 1, j + 1));
    for (int a = 0; a < k_; ++a)
        for (int b = 0; b < k_; ++b)
            joins_[std::size_t(a) * k_ + b] = edge_of(pair_adjacency.element(a + 1, b + 1));
}

void extension_graph_builder::build(const int* members, int count, int number,
                                    isomorphism_graph& graph) const {
    const int n = t_ + count;
    graph.id = number;
    graph.adjacency.assign(std::size_t(n), bit_row());
    graph.neighbours.assign(std::size_t(n), std::vector<int>());
    auto set = [&graph](int row, int column, bool bit) {
        graph.adjacency[std::size_t(row)].push_back(bit);
        if (bit) graph.neighbours[std::size_t(row)].push_back(column);
    };
    for (int i = 0; i < t_; ++i) {
        graph.adjacency[std::size_t(i)].reserve(n);
        for (int j = 0; j < t_; ++j) set(i, j, star_[std::size_t(i) * t_ + j] != 0);
        for (int m = 0; m < count; ++m)
            set(i, t_ + m, vectors_[std::size_t(members[m] - 1)][std::size_t(i)] != 0);
    }
    for (int m = 0; m < count; ++m) {
        const int row = t_ + m;
        graph.adjacency[std::size_t(row)].reserve(n);
        const good_vector& vector = vectors_[std::size_t(members[m] - 1)];
        for (int j = 0; j < t_; ++j) set(row, j, vector[std::size_t(j)] != 0);
        const char* joins = joins_.data() + std::size_t(members[m] - 1) * k_;
        for (int other = 0; other < count; ++other)
            set(row, t_ + other, joins[members[other] - 1] != 0);
    }
}
