#include "isomorphism/canonical_form.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/parallel.h"
#include "core/stop.h"
#include "isomorphism/class_builder.h"
#include "isomorphism/isomorphism_search.h"
#include "isomorphism_helpers.h"
#include "test_support.h"

// Failures name the labeller rather than print its bytes; found by argument lookup, so outside
// the anonymous namespace.
void PrintTo(certificate::labeller l, std::ostream* out) {
    *out << (l == certificate::labeller::dense_nauty    ? "dense nauty"
             : l == certificate::labeller::colour_order ? "colour order"
                                                        : "Traces");
}

namespace {

using iso_test::matrix;

std::vector<std::vector<int>> as_vectors(const member_lists& members) {
    std::vector<std::vector<int>> lists;
    for (std::size_t c = 0; c < members.size(); ++c)
        lists.emplace_back(members[c].begin(), members[c].end());
    return lists;
}

// A relabelling that keeps row 1 free of a loop, as the reader demands.
matrix relabelled_copy(const matrix& m, std::mt19937& rng) {
    matrix copy;
    // Draws again until vertex 0 has no loop. This ends only if some vertex of m is free of a
    // loop.
    do copy = iso_test::relabel(m, iso_test::random_permutation(int(m.size()), rng));
    while (iso_test::loop_on_first(copy));
    return copy;
}

// Trades the edges ab and cd of m for ac and bd where some four vertices from `first` on allow
// it within the given tries: a 2-switch keeps every degree, so only a real labelling tells the
// graphs apart.
void two_switch(matrix& m, int tries, std::mt19937& rng, int first = 0) {
    const int n = int(m.size());
    if (n - first < 4) return;
    for (int t = 0; t < tries; ++t) {
        const std::vector<int> p = iso_test::random_permutation(n - first, rng);
        const std::size_t a = std::size_t(first + p[0]), b = std::size_t(first + p[1]),
                          c = std::size_t(first + p[2]), d = std::size_t(first + p[3]);
        if (m[a][b] && m[c][d] && !m[a][c] && !m[b][d]) {
            m[a][b] = m[b][a] = m[c][d] = m[d][c] = 0;
            m[a][c] = m[c][a] = m[b][d] = m[d][b] = 1;
            return;
        }
    }
}

// The backtracking search, which decides the same relation.
bool search_says_isomorphic(const isomorphism_graph& a, const isomorphism_graph& b) {
    graph_pair pair(a, b);
    return isomorphic(pair);
}

// Every graph on 6 vertices: certificates equal exactly within the 156 types.
TEST(CanonicalCertificate, EqualExactlyForIsomorphicGraphsOnSixVertices) {
    // Six vertices have 15 possible edges, hence 2^15 = 32768 labelled graphs without loops, few
    // enough to try them all.
    const iso_test::labelled_graphs six(6);
    std::vector<certificate> by_type(six.first.size());
    std::vector<bool> seen(six.first.size(), false);
    std::vector<std::size_t> hashes;
    for (std::uint32_t code = 0; code < six.class_of.size(); ++code) {
        const certificate c = canonical_certificate(iso_test::make_graph(1, six.graph(code)));
        const std::size_t type = std::size_t(six.class_of[code]);
        // The first graph met of a type supplies the certificate that later graphs of that type
        // must equal.
        if (!seen[type]) {
            seen[type] = true;
            by_type[type] = c;
        }
        ASSERT_EQ(c, by_type[type]) << "code " << code;
        EXPECT_EQ(c.hash(), by_type[type].hash());
    }
    // The other direction: without it, a certificate that was the same for all graphs would pass.
    // 156 types make 156 * 155 / 2 = 12090 pairs.
    for (std::size_t a = 0; a < by_type.size(); ++a)
        for (std::size_t b = a + 1; b < by_type.size(); ++b)
            ASSERT_NE(by_type[a], by_type[b]) << a << " " << b;
}

struct pair_case {
    const char* name;
    matrix first;
    matrix second;
    bool same;
};

// Vertices count from 0, so {1} on path(3) marks the middle and {2} an end. The matrix is taken by
// value, which leaves the caller's unchanged.
matrix with_loops(matrix m, std::initializer_list<int> vertices) {
    for (int v : vertices) m[std::size_t(v)][std::size_t(v)] = 1;
    return m;
}

// n / 3 disjoint triangles: many small components, which take the dense labelling minutes at
// a few thousand vertices.
matrix triangles(int n) {
    matrix m = iso_test::empty_graph(n);
    // Vertices left over stay isolated: n = 7 gives triangles 0-1-2 and 3-4-5, and vertex 6 has no
    // edge.
    for (int t = 0; t + 2 < n; t += 3) {
        iso_test::add_edge(m, t, t + 1);
        iso_test::add_edge(m, t + 1, t + 2);
        iso_test::add_edge(m, t, t + 2);
    }
    return m;
}

TEST(CanonicalCertificate, Cases) {
    const pair_case cases[] = {
        {"one vertex", iso_test::empty_graph(1), iso_test::empty_graph(1), true},
        {"orders differ", iso_test::empty_graph(2), iso_test::empty_graph(3), false},
        {"cycle and two triangles", iso_test::cycle(6), iso_test::two_triangles(), false},
        {"path and star", iso_test::path(4), iso_test::star(4), false},
        {"loop against no loop", with_loops(iso_test::path(3), {1}), iso_test::path(3), false},
        {"loop at the middle against loop at an end", with_loops(iso_test::path(3), {1}),
         with_loops(iso_test::path(3), {2}), false},
        {"loops moved with the relabelling", with_loops(iso_test::path(4), {1, 3}),
         iso_test::relabel(with_loops(iso_test::path(4), {1, 3}), {0, 2, 1, 3}), true},
        {"two loops against an edge", with_loops(iso_test::empty_graph(3), {1, 2}),
         iso_test::from_edges(3, {{1, 2}}), false},
        {"order 65, a word and a bit", iso_test::cycle(65),
         iso_test::relabel(iso_test::cycle(65), iso_test::random_permutation(
                                                    65,
                                                    *[] {
                                                        static std::mt19937 rng(65);
                                                        return &rng;
                                                    }())),
         true},
        {"order 600, a cycle against disjoint triangles", iso_test::cycle(600), triangles(600),
         false},
        {"order 300, disjoint triangles relabelled", triangles(300),
         [] {
             std::mt19937 rng(300);
             return iso_test::relabel(triangles(300), iso_test::random_permutation(300, rng));
         }(),
         true},
        {"order 130, two cycles against one", iso_test::cycle(130),
         [] {
             matrix m = iso_test::empty_graph(130);
             for (int v = 0; v < 65; ++v) iso_test::add_edge(m, v, (v + 1) % 65);
             for (int v = 0; v < 65; ++v) iso_test::add_edge(m, 65 + v, 65 + (v + 1) % 65);
             return m;
         }(),
         false},
    };
    for (const pair_case& c : cases) {
        SCOPED_TRACE(c.name);
        const isomorphism_graph a = iso_test::make_graph(1, c.first);
        const isomorphism_graph b = iso_test::make_graph(2, c.second);
        EXPECT_EQ(canonical_certificate(a) == canonical_certificate(b), c.same);
        EXPECT_EQ(search_says_isomorphic(a, b), c.same);
    }
}

TEST(CanonicalCertificate, GraphWithoutVertices) {
    const isomorphism_graph none;
    EXPECT_EQ(canonical_certificate(none), canonical_certificate(none));
    EXPECT_NE(canonical_certificate(none), canonical_certificate(iso_test::make_graph(1, {{0}})));
}

// Random graphs of orders 1 to 70, with and without loops, against relabelled copies and
// against their 2-switched near misses: the certificates agree with the backtracking search.
TEST(CanonicalCertificate, AgreesWithTheIsomorphismSearch) {
    std::mt19937 rng(4711);
    for (int round = 0; round < 400; ++round) {
        const int n = 1 + int(rng() % (round % 10 ? 70 : 200));
        const matrix m =
            iso_test::random_graph(n, 100 + int(rng() % 800), rng, round % 3 == 0 ? 300 : 0);
        matrix other = relabelled_copy(m, rng);
        if (round % 2 && n >= 4) two_switch(other, 50, rng);
        SCOPED_TRACE("round " + std::to_string(round) + ", order " + std::to_string(n));
        const isomorphism_graph a = iso_test::make_graph(1, m);
        const isomorphism_graph b = iso_test::make_graph(2, other);
        ASSERT_EQ(canonical_certificate(a) == canonical_certificate(b),
                  search_says_isomorphic(a, b));
    }
}

// Many threads at once give each graph the certificate one thread gives it.
TEST(CanonicalCertificate, SameOnEveryThread) {
    std::mt19937 rng(99);
    std::vector<isomorphism_graph> graphs;
    for (int k = 0; k < 400; ++k) {
        // Every labelling: dense rows up to order 128, the colours' order for dense graphs
        // beyond, neighbour lists for sparse ones beyond.
        const int n = 1 + int(rng() % (k % 4 ? 90 : 260));
        graphs.push_back(
            iso_test::make_graph(k, iso_test::random_graph(n, k % 8 ? 500 : 30, rng, 100)));
    }
    std::vector<certificate> alone;
    int by[4] = {0, 0, 0, 0};
    for (const isomorphism_graph& g : graphs) {
        alone.push_back(canonical_certificate(g));
        ++by[int(alone.back().labelled_by())];
    }
    EXPECT_GT(by[int(certificate::labeller::dense_nauty)], 0);
    EXPECT_GT(by[int(certificate::labeller::traces)], 0);
    EXPECT_GT(by[int(certificate::labeller::colour_order)], 0);
    constexpr int threads = 8;
    std::vector<std::vector<certificate>> found(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (std::size_t k = 0; k < graphs.size(); ++k)
                found[std::size_t(t)].push_back(
                    canonical_certificate(graphs[(k + std::size_t(t) * 37) % graphs.size()]));
        });
    for (std::thread& w : workers) w.join();
    for (int t = 0; t < threads; ++t)
        for (std::size_t k = 0; k < graphs.size(); ++k)
            ASSERT_EQ(found[std::size_t(t)][k], alone[(k + std::size_t(t) * 37) % graphs.size()]);
}

TEST(CanonicalCertificate, StopRequest) {
    scoped_workspace workspace;  // clears the flag again afterwards
    const isomorphism_graph g = iso_test::make_graph(1, iso_test::cycle(5));
    const certificate before = canonical_certificate(g);
    stop_flag = true;
    EXPECT_EQ(thrown_text([&] { canonical_certificate(g); }), "Computing stopped");
    stop_flag = false;
    EXPECT_EQ(canonical_certificate(g), before);  // nothing of the stop is left behind
}

// From order 1,000 Traces runs on a thread of its own: the certificate is the same whether that
// thread starts or not, a relabelled copy shares it and a 2-switched one does not, and a stop
// while it runs leaves nothing behind for the next graph.
TEST(CanonicalCertificate, LargeGraphsLabelledApart) {
    scoped_workspace workspace;  // clears the flag again afterwards
    std::mt19937 rng(1001);
    const int n = 1100;
    const matrix m = iso_test::random_graph(n, 300, rng, 50);
    matrix switched = m;
    two_switch(switched, 1000, rng);
    const isomorphism_graph g = iso_test::make_graph(1, m);
    const certificate apart = canonical_certificate(g);
    fail_thread_starts_from(0);
    const certificate here = canonical_certificate(g);
    const long refused = fail_thread_starts_from(-1);
    EXPECT_GT(refused, 0);
    EXPECT_EQ(apart, here);
    EXPECT_EQ(canonical_certificate(iso_test::make_graph(2, relabelled_copy(m, rng))), apart);
    EXPECT_NE(canonical_certificate(iso_test::make_graph(3, switched)), apart);

    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        stop_flag = true;
    });
    EXPECT_EQ(thrown_text([&] { canonical_certificate(g); }), "Computing stopped");
    stopper.join();
    stop_flag = false;
    EXPECT_EQ(canonical_certificate(g), apart);
}

matrix complement(const matrix& m) {
    matrix c = m;
    for (std::size_t i = 0; i < m.size(); ++i)
        for (std::size_t j = 0; j < m.size(); ++j) c[i][j] = i != j && !m[i][j];
    return c;
}

matrix disjoint_cycles(int n, int cycles) {
    matrix m = iso_test::empty_graph(n);
    const int length = n / cycles;
    for (int c = 0; c < cycles; ++c)
        for (int v = 0; v < length; ++v)
            iso_test::add_edge(m, c * length + v, c * length + (v + 1) % length);
    return m;
}

// The Paley graph of a prime q = 1 (mod 4): strongly regular, every vertex alike.
matrix paley(int q) {
    matrix m = iso_test::empty_graph(q);
    for (int x = 1; x < q; ++x)
        for (int v = 0; v < q; ++v) m[std::size_t(v)][std::size_t((v + x * x) % q)] = 1;
    return m;
}

matrix halves_by_parity(int n) {
    matrix m = iso_test::empty_graph(n);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (i % 2 != j % 2) iso_test::add_edge(m, i, j);
    return m;
}

matrix random_of(int n, int per_mille, unsigned seed, int loop_per_mille = 0) {
    std::mt19937 rng(seed);
    return iso_test::random_graph(n, per_mille, rng, loop_per_mille);
}

// Vertex 1 given vertex 0's neighbours: a pair of twins, which no refinement separates.
matrix with_twins(matrix m) {
    for (std::size_t v = 2; v < m.size(); ++v) m[1][v] = m[v][1] = m[0][v];
    return m;
}

// Vertex v given a loop.
matrix with_loop(matrix m, int v) {
    m[std::size_t(v)][std::size_t(v)] = 1;
    return m;
}

matrix switched(matrix m, unsigned seed, int first = 0) {
    std::mt19937 rng(seed);
    two_switch(m, 100000, rng, first);
    return m;
}

using labeller = certificate::labeller;

struct labeller_case {
    const char* name;
    matrix graph;
    matrix near_miss;  // not isomorphic to graph, of the same order and mostly the same degrees
    labeller expected;
    labeller near_miss_expected;
};

// Above order 128 each graph takes the labeller its degrees and colour refinement choose:
// relabelled copies must take the same one and get the same certificate on either side of the
// rule, and a near miss must not get it.
TEST(CanonicalCertificate, LabellerChosenByAnInvariant) {
    const matrix dense_150 = random_of(150, 500, 150);
    const labeller_case cases[] = {
        {"order 129, dense random", random_of(129, 500, 129), switched(random_of(129, 500, 129), 1),
         labeller::colour_order, labeller::colour_order},
        {"order 150, dense random", dense_150, switched(dense_150, 2), labeller::colour_order,
         labeller::colour_order},
        {"order 150, dense random with loops", random_of(150, 500, 151, 300),
         switched(random_of(150, 500, 151, 300), 3), labeller::colour_order,
         labeller::colour_order},
        {"order 300, dense random", random_of(300, 500, 300), switched(random_of(300, 500, 300), 4),
         labeller::colour_order, labeller::colour_order},
        {"order 300, edge probability 0.1", random_of(300, 100, 301),
         switched(random_of(300, 100, 301), 5), labeller::colour_order, labeller::colour_order},
        {"order 1000, the largest refined", random_of(1000, 500, 1000),
         switched(random_of(1000, 500, 1000), 6), labeller::colour_order, labeller::colour_order},
        {"order 1001, past the refined orders", random_of(1001, 500, 1001),
         switched(random_of(1001, 500, 1001), 7), labeller::traces, labeller::traces},
        {"order 150, sparse random", random_of(150, 30, 152), switched(random_of(150, 30, 152), 8),
         labeller::traces, labeller::traces},
        {"order 300, sparse random", random_of(300, 30, 302), switched(random_of(300, 30, 302), 9),
         labeller::traces, labeller::traces},
        {"order 150, discrete but for a pair of twins", with_twins(dense_150),
         switched(with_twins(dense_150), 10, 2), labeller::traces, labeller::traces},
        {"order 300, discrete but for a pair of twins", with_twins(random_of(300, 500, 303)),
         switched(with_twins(random_of(300, 500, 303)), 11, 2), labeller::traces, labeller::traces},
        {"order 150, twins against none", with_twins(dense_150), dense_150, labeller::traces,
         labeller::colour_order},
        {"order 150, a loop on one vertex against one on another", with_loop(dense_150, 5),
         with_loop(dense_150, 6), labeller::colour_order, labeller::colour_order},
        {"order 150, disjoint triangles against a cycle", triangles(150), iso_test::cycle(150),
         labeller::traces, labeller::traces},
        {"order 150, complements of those", complement(triangles(150)),
         complement(iso_test::cycle(150)), labeller::traces, labeller::traces},
        {"order 300, one cycle against two", iso_test::cycle(300), disjoint_cycles(300, 2),
         labeller::traces, labeller::traces},
        {"order 149, Paley against a 2-switch of it", paley(149), switched(paley(149), 12),
         labeller::traces, labeller::traces},
        {"order 150, complete bipartite against a 2-switch of it", halves_by_parity(150),
         switched(halves_by_parity(150), 13), labeller::traces, labeller::traces},
    };
    std::mt19937 rng(128);
    for (const labeller_case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.graph, c.near_miss);
        const certificate graph = canonical_certificate(iso_test::make_graph(1, c.graph));
        const certificate near_miss = canonical_certificate(iso_test::make_graph(2, c.near_miss));
        EXPECT_EQ(graph.labelled_by(), c.expected);
        EXPECT_EQ(near_miss.labelled_by(), c.near_miss_expected);
        EXPECT_NE(graph, near_miss);
        for (int copy = 0; copy < 2; ++copy) {
            const certificate relabelled =
                canonical_certificate(iso_test::make_graph(3, relabelled_copy(c.graph, rng)));
            EXPECT_EQ(relabelled.labelled_by(), c.expected);
            EXPECT_EQ(relabelled, graph);
            EXPECT_EQ(relabelled.hash(), graph.hash());
            EXPECT_EQ(
                canonical_certificate(iso_test::make_graph(4, relabelled_copy(c.near_miss, rng))),
                near_miss);
        }
    }
}

// A stop at any poll, on either labeller's path, ends the certificate with the stop's text and
// leaves nothing behind: the next certificate of the graph is the one it had before.
TEST(CanonicalCertificate, StopAtEveryPoll) {
    struct stop_case {
        const char* name;
        matrix graph;
        int polls_at_least;
    };
    std::mt19937 rng(77);
    const stop_case cases[] = {
        {"order 40, dense nauty", iso_test::random_graph(40, 500, rng), 2},
        {"order 300, refined, then in the colours' order", iso_test::random_graph(300, 500, rng),
         3},
        {"order 300, refined, then Traces", with_twins(iso_test::random_graph(300, 500, rng)), 6},
        {"order 300, sparse, Traces", iso_test::random_graph(300, 30, rng), 6},
    };
    for (const stop_case& c : cases) {
        SCOPED_TRACE(c.name);
        scoped_workspace workspace;  // clears the flag and the count again afterwards
        const isomorphism_graph g = iso_test::make_graph(1, c.graph);
        const certificate before = canonical_certificate(g);
        int polls = 1;
        for (;; ++polls) {
            ASSERT_LT(polls, 1000);
            polls_before_stop = polls;
            certificate c;
            const std::string text = thrown_text([&] { canonical_certificate(g, c); });
            const bool stopped = stop_flag;
            polls_before_stop = 0;
            stop_flag = false;
            if (!stopped) {
                EXPECT_EQ(c, before);
                break;
            }
            EXPECT_EQ(text, "Computing stopped") << "poll " << polls;
            EXPECT_EQ(canonical_certificate(g), before) << "poll " << polls;
        }
        EXPECT_GE(polls, c.polls_at_least);
    }
}

// The builder against the plain rule, each graph tested against every class in turn, on random
// lists with relabelled copies, loops and several orders.
TEST(ClassBuilder, SameClassesAsTestingEveryClassInTurn) {
    std::mt19937 rng(2718);
    for (int list = 0; list < 6; ++list) {
        SCOPED_TRACE("list " + std::to_string(list));
        std::vector<matrix> matrices;
        for (int k = 0; k < 250; ++k) {
            if (!matrices.empty() && rng() % 3 == 0) {
                matrices.push_back(relabelled_copy(matrices[rng() % matrices.size()], rng));
            } else {
                const int n = 1 + int(rng() % (list < 3 ? 7 : 30));
                matrices.push_back(
                    iso_test::random_graph(n, 200 + int(rng() % 600), rng, list % 2 ? 250 : 0));
            }
        }
        std::vector<isomorphism_graph> graphs;
        for (std::size_t k = 0; k < matrices.size(); ++k)
            graphs.push_back(iso_test::make_graph(int(k) + 1, matrices[k]));

        std::vector<std::size_t> representatives;
        std::vector<std::vector<int>> expected;
        std::vector<std::size_t> expected_index;
        for (std::size_t g = 0; g < graphs.size(); ++g) {
            std::size_t c = 0;
            while (c < representatives.size()) {
                graph_pair pair(graphs[g], graphs[representatives[c]]);
                if (isomorphic(pair)) break;
                ++c;
            }
            if (c == representatives.size()) {
                representatives.push_back(g);
                expected.push_back({});
            }
            expected[c].push_back(graphs[g].id);
            expected_index.push_back(c);
        }

        class_builder with_members(class_members::kept);
        class_builder without_members(class_members::dropped);
        std::vector<std::vector<int>> so_far;  // the lists after the graphs added up to now
        for (std::size_t g = 0; g < graphs.size(); ++g) {
            const certificate c = canonical_certificate(graphs[g]);
            isomorphism_graph copy = graphs[g];
            EXPECT_EQ(with_members.add(isomorphism_graph(graphs[g]), c), expected_index[g]);
            EXPECT_EQ(without_members.add(std::move(copy), c), expected_index[g]);
            if (so_far.size() <= expected_index[g]) so_far.emplace_back();
            so_far[expected_index[g]].push_back(graphs[g].id);
            // Asked for in the middle, the lists are those of the graphs so far.
            if (g % 97 == 0) {
                EXPECT_EQ(as_vectors(with_members.member_ids()), so_far) << "after graph " << g;
            }
        }
        EXPECT_EQ(as_vectors(with_members.member_ids()), expected);
        EXPECT_TRUE(without_members.member_ids().empty());
        ASSERT_EQ(with_members.class_count(), representatives.size());
        for (std::size_t c = 0; c < representatives.size(); ++c) {
            EXPECT_EQ(with_members.representatives()[c], graphs[representatives[c]]);
            EXPECT_EQ(without_members.representatives()[c], graphs[representatives[c]]);
        }
        EXPECT_LT(representatives.size(), graphs.size());
    }
}

// A caller may stream every graph through one record: only a founder is taken.
TEST(ClassBuilder, OnlyAFounderIsMovedFrom) {
    class_builder classes(class_members::dropped);
    isomorphism_graph record = iso_test::make_graph(7, iso_test::path(3));
    EXPECT_EQ(classes.add(std::move(record), canonical_certificate(record)), 0u);
    record = iso_test::make_graph(8, iso_test::relabel(iso_test::path(3), {1, 0, 2}));
    const isomorphism_graph kept = record;
    EXPECT_EQ(classes.add(std::move(record), canonical_certificate(record)), 0u);
    EXPECT_EQ(record, kept);
    EXPECT_EQ(classes.class_count(), 1u);
    EXPECT_EQ(classes.representatives().front().id, 7);
}

}  // namespace
