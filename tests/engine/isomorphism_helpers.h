#pragma once
// Small graphs as 0/1 matrices for the isomorphism tests: building, relabelling, writing as
// graph list records and a brute-force isomorphism check that shares nothing with the engine.

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "isomorphism/isomorphism_graph.h"

namespace iso_test {

using matrix = std::vector<std::vector<int>>;

inline matrix empty_graph(int n) {
    return matrix(std::size_t(n), std::vector<int>(std::size_t(n), 0));
}

inline void add_edge(matrix& m, int a, int b) {
    m[std::size_t(a)][std::size_t(b)] = m[std::size_t(b)][std::size_t(a)] = 1;
}

inline matrix from_edges(int n, const std::vector<std::pair<int, int>>& edges) {
    matrix m = empty_graph(n);
    for (const auto& e : edges) add_edge(m, e.first, e.second);
    return m;
}

inline matrix cycle(int n) {
    matrix m = empty_graph(n);
    for (int v = 0; v < n; ++v) add_edge(m, v, (v + 1) % n);
    return m;
}

inline matrix path(int n) {
    matrix m = empty_graph(n);
    for (int v = 0; v + 1 < n; ++v) add_edge(m, v, v + 1);
    return m;
}

inline matrix star(int n) {
    matrix m = empty_graph(n);
    for (int v = 1; v < n; ++v) add_edge(m, 0, v);
    return m;
}

// Two disjoint triangles: the same degrees as the 6-cycle, yet not isomorphic to it.
inline matrix two_triangles() {
    return from_edges(6, {{0, 1}, {1, 2}, {0, 2}, {3, 4}, {4, 5}, {3, 5}});
}

// Vertex v of m becomes vertex perm[v].
inline matrix relabel(const matrix& m, const std::vector<int>& perm) {
    const std::size_t n = m.size();
    matrix r = empty_graph(int(n));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) r[std::size_t(perm[i])][std::size_t(perm[j])] = m[i][j];
    return r;
}

inline std::vector<int> random_permutation(int n, std::mt19937& rng) {
    std::vector<int> perm(static_cast<std::size_t>(n));
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), rng);
    return perm;
}

// Edge probability per_mille/1000; loops only on vertices after the first, which is where the
// reader accepts them.
inline matrix random_graph(int n, int per_mille, std::mt19937& rng, int loop_per_mille = 0) {
    matrix m = empty_graph(n);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (int(rng() % 1000) < per_mille) add_edge(m, i, j);
    for (int i = 1; i < n; ++i)
        if (int(rng() % 1000) < loop_per_mille) m[std::size_t(i)][std::size_t(i)] = 1;
    return m;
}

// Row 1 may not hold a loop; a relabelling that moves one there is relabelled again.
inline bool loop_on_first(const matrix& m) {
    return !m.empty() && m[0][0] == 1;
}

// The written form: number, empty line, rows of "0 " / "1 ".
inline std::string record_text(int id, const matrix& m) {
    std::string text = std::to_string(id) + "\n\n";
    for (const auto& row : m) {
        for (int bit : row) text += bit ? "1 " : "0 ";
        text += '\n';
    }
    return text;
}

// The reader makes the record; a graph without vertices, which has no text, is made directly.
inline isomorphism_graph make_graph(int id, const matrix& m) {
    isomorphism_graph graph;
    graph.id = id;
    if (m.empty()) return graph;
    std::istringstream in(record_text(id, m));
    read_isomorphism_graph(in, graph);
    return graph;
}

inline matrix matrix_of(const isomorphism_graph& g) {
    matrix m = empty_graph(g.order());
    for (int i = 0; i < g.order(); ++i)
        for (int j = 0; j < g.order(); ++j)
            m[std::size_t(i)][std::size_t(j)] = g.adjacency[std::size_t(i)][j];
    return m;
}

// Every permutation tried, diagonal included.
inline bool brute_force_isomorphic(const matrix& a, const matrix& b) {
    if (a.size() != b.size()) return false;
    std::vector<int> perm(a.size());
    std::iota(perm.begin(), perm.end(), 0);
    do {
        if (relabel(a, perm) == b) return true;
    } while (std::next_permutation(perm.begin(), perm.end()));
    return false;
}

// True when mapping is a bijection that carries every entry of a (loops included) onto the
// same entry of b.
inline bool maps_edges_onto_edges(const matrix& a, const matrix& b,
                                  const std::vector<int>& mapping) {
    if (mapping.size() != a.size() || a.size() != b.size()) return false;
    std::vector<int> sorted = mapping;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t k = 0; k < sorted.size(); ++k)
        if (sorted[k] != int(k)) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < a.size(); ++j)
            if (a[i][j] && !b[std::size_t(mapping[i])][std::size_t(mapping[j])]) return false;
    return true;
}

// The graphs on n vertices (n <= 7) as edge sets: bit k of a code is the k-th pair (i < j) in
// row order. orbit_classes gives, per code, the index of its isomorphism class, classes
// numbered in order of their smallest code, found by applying every permutation.
struct labelled_graphs {
    int n = 0;
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> class_of;         // per code
    std::vector<std::uint32_t> first;  // per class, its smallest code

    explicit labelled_graphs(int order) : n(order) {
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) pairs.emplace_back(i, j);
        const std::uint32_t codes = std::uint32_t(1) << pairs.size();
        std::vector<int> index(std::size_t(n) * std::size_t(n), 0);
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            index[std::size_t(pairs[k].first * n + pairs[k].second)] = int(k);
            index[std::size_t(pairs[k].second * n + pairs[k].first)] = int(k);
        }
        std::vector<std::vector<int>> edge_maps;  // per permutation, pair k -> pair
        std::vector<int> perm(static_cast<std::size_t>(n));
        std::iota(perm.begin(), perm.end(), 0);
        do {
            std::vector<int> map(pairs.size());
            for (std::size_t k = 0; k < pairs.size(); ++k)
                map[k] = index[std::size_t(perm[std::size_t(pairs[k].first)] * n +
                                           perm[std::size_t(pairs[k].second)])];
            edge_maps.push_back(map);
        } while (std::next_permutation(perm.begin(), perm.end()));
        class_of.assign(codes, -1);
        for (std::uint32_t code = 0; code < codes; ++code) {
            if (class_of[code] != -1) continue;
            const int c = int(first.size());
            first.push_back(code);
            for (const auto& map : edge_maps) {
                std::uint32_t image = 0;
                for (std::size_t k = 0; k < pairs.size(); ++k)
                    if (code >> k & 1u) image |= std::uint32_t(1) << map[k];
                class_of[image] = c;
            }
        }
    }

    matrix graph(std::uint32_t code) const {
        matrix m = empty_graph(n);
        for (std::size_t k = 0; k < pairs.size(); ++k)
            if (code >> k & 1u) add_edge(m, pairs[k].first, pairs[k].second);
        return m;
    }
};

}  // namespace iso_test
