#include "extensions/extension_graphs.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "isomorphism/isomorphism_graph.h"

namespace {

real_matrix symmetric(const std::vector<std::vector<long double>>& rows) {
    real_matrix m(int(rows.size()), 0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j)
            m.element(int(i) + 1, int(j) + 1) = rows[i][j];
    return m;
}

// The graph as the graph list record of it reads, which the built graph must equal.
isomorphism_graph record(const std::string& text) {
    std::istringstream in(text);
    isomorphism_graph graph;
    read_isomorphism_graph(in, graph);
    return graph;
}

isomorphism_graph build(const extension_graph_builder& builder, const std::vector<int>& members,
                        int number = 1) {
    isomorphism_graph graph;
    // A graph of another order first: build must overwrite everything.
    graph.adjacency.assign(7, bit_row());
    builder.build(members.data(), int(members.size()), number, graph);
    // The rows alone, built over a larger graph's storage, are the same rows.
    isomorphism_graph rows;
    if (!members.empty()) {
        const std::vector<int> many(9, members.front());
        builder.build_rows(many.data(), 9, rows);
    }
    builder.build_rows(members.data(), int(members.size()), rows);
    EXPECT_EQ(rows.adjacency, graph.adjacency);
    return graph;
}

struct builder_case {
    const char* name;
    std::vector<int> members;
    const char* record;
};

// One edge; good vectors 1 to 4 and no joining entries but between 1 and 2.
TEST(ExtensionGraphBuilder, GraphsOfCliques) {
    const real_matrix h = symmetric({{0, 1}, {1, 0}});
    const good_vector_list vectors = {{0, 1}, {1, 1}, {0, 1}, {1, 0}};
    const real_matrix pairs =
        symmetric({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    const extension_graph_builder builder(h, pairs, vectors);
    const std::vector<builder_case> cases = {
        {"one member", {4}, "1\n\n0 1 1\n1 0 0\n1 0 0\n"},
        {"two members joined by their chosen entry", {1, 2}, "1\n\n0 1 0 1\n1 0 1 1\n0 1 0 1\n1 1 1 0\n"},
        {"the members' order fixes the new vertices' order", {2, 1},
         "1\n\n0 1 1 0\n1 0 1 1\n1 1 0 1\n0 1 1 0\n"},
        {"no member", {}, "1\n\n0 1\n1 0\n"},
    };
    for (const builder_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(build(builder, c.members), record(c.record));
    }
    EXPECT_EQ(build(builder, {4}, 12).id, 12);
}

TEST(ExtensionGraphBuilder, ThreeMembersInCliqueOrder) {
    // H: two isolated vertices; vector c is (c % 2, c / 2 % 2) for c = 1 to 9.
    good_vector_list vectors;
    for (int c = 1; c <= 9; ++c) vectors.push_back({c % 2, c / 2 % 2});
    real_matrix pairs(9, 0);
    pairs.element(3, 9) = 1;
    const extension_graph_builder builder(symmetric({{0, 0}, {0, 0}}), pairs, vectors);
    EXPECT_EQ(build(builder, {3, 5, 9}), record("1\n\n"
                                                "0 0 1 1 1\n"
                                                "0 0 1 0 0\n"
                                                "1 1 0 0 1\n"
                                                "1 0 0 0 0\n"
                                                "1 0 1 0 0\n"));
}

// Entries count as edges as in a 0/1 matrix made from them.
TEST(ExtensionGraphBuilder, StarComplementEntriesBecomeZeroOrOne) {
    const real_matrix h = symmetric({{0, 2, 1e-13L}, {2, 0, 0}, {1e-13L, 0, 0}});
    const good_vector_list none;
    const extension_graph_builder builder(h, real_matrix(0, 0), none);
    EXPECT_EQ(build(builder, {}), record("1\n\n0 1 0\n1 0 0\n0 0 0\n"));
}

}  // namespace
