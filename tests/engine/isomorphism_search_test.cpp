/*
 * Tests the isomorphism search against a fixed table of cases, a brute-force check and a plain
 * reference search. Adjacency matrices are turned into graphs, put in a `graph_pair` and given to
 * `isomorphic`, whose answer and mapping are then compared. The random tests draw from seeded
 * generators and use relabelling, edge switches and loops to make pairs that degrees alone cannot
 * tell apart. The replaced allocation operators count for the whole test program, and the memory
 * test resets the peak before it measures. The last tests cover the stop flag and the exact text
 * of the two printers.
 */
#include "isomorphism/isomorphism_search.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <sstream>
#include <string>

#include "core/stop.h"
#include "isomorphism/isomorphism_graph.h"
#include "isomorphism_helpers.h"
#include "test_support.h"

// Bytes held through operator new in this test program, and the most held at once since the
// last reset, so a test can see how much a search takes.
namespace {
// Signed and atomic: each allocation adds its requested size and the matching release takes the
// same size off, from whichever thread it comes.
std::atomic<long long> held_bytes{0};
// Only rises by itself; a test that measures must first set it back to `held_bytes`, or an
// earlier, higher peak would hide what it looks for.
std::atomic<long long> peak_bytes{0};

// Asks malloc for room in front of the block, stores the requested size there and returns the
// address just after it. The header is not counted, so the totals are the bytes callers asked for.
void* counted_allocation(std::size_t size) {
    // The size sits in front of the block, so the matching delete can give it back.
    void* block = std::malloc(size + sizeof(std::max_align_t));
    if (!block) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const long long now = held_bytes += (long long)size;
    // A failed exchange reloads `peak`, so the loop ends once this total is stored or another
    // thread has recorded one at least as high.
    long long peak = peak_bytes.load();
    while (now > peak && !peak_bytes.compare_exchange_weak(peak, now)) {
    }
    // Stepping over a whole `max_align_t`, not just a `size_t`, keeps the returned address aligned
    // for ordinary types.
    return static_cast<char*>(block) + sizeof(std::max_align_t);
}

// Steps back to the header to find both the size to take off and the address malloc gave. It may
// be handed only pointers from `counted_allocation`; any other has no header in front of it.
void counted_release(void* p) {
    if (!p) return;
    void* block = static_cast<char*>(p) - sizeof(std::max_align_t);
    held_bytes -= (long long)*static_cast<std::size_t*>(block);
    std::free(block);
}
}  // namespace

// The single, array and sized forms are all replaced together, because a block from
// `counted_allocation` starts past malloc's own address and a plain free of it would be invalid.
void* operator new(std::size_t size) {
    return counted_allocation(size);
}
void* operator new[](std::size_t size) {
    return counted_allocation(size);
}
void operator delete(void* p) noexcept {
    counted_release(p);
}
void operator delete[](void* p) noexcept {
    counted_release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    counted_release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    counted_release(p);
}

namespace {

using iso_test::matrix;

// A plain transcription of the search on unpacked tables, with a fresh copy of the table for
// every candidate: the engine's packed, preallocated search must find the same mapping.
struct reference_search {
    const matrix& a;
    const matrix& b;
    // Entry v is the 0-based target of v, or -1 while v is unmapped. It stays empty when `run`
    // answers from the orders or degrees, and is all -1 after a failed search.
    std::vector<int> mapping;

    // `allowed[v][w]` says that v may still go to w, and `counts[v]` is the number of true cells
    // in row v as long as v is unmapped. Rows of mapped vertices are no longer consulted.
    struct table {
        std::vector<std::vector<bool>> allowed;
        std::vector<int> counts;
    };

    // Sums a row, so a loop adds 1, just as an edge does. Two looped vertices therefore have the
    // same degrees as two joined ones, and loops must be compared separately.
    static int degree(const matrix& m, std::size_t v) {
        int d = 0;
        for (int bit : m[v]) d += bit;
        return d;
    }

    bool run() {
        const std::size_t n = a.size();
        if (n != b.size()) return false;
        std::vector<int> da, db;
        for (std::size_t v = 0; v < n; ++v) da.push_back(degree(a, v)), db.push_back(degree(b, v));
        // Sorted copies, because the unsorted degrees are still needed by vertex when the table is
        // filled.
        std::vector<int> sa = da, sb = db;
        std::sort(sa.begin(), sa.end());
        std::sort(sb.begin(), sb.end());
        if (sa != sb) return false;
        table t;
        t.allowed.assign(n, std::vector<bool>(n, false));
        t.counts.assign(n, 0);
        mapping.assign(n, -1);
        // A target must agree in degree and in having a loop or not. Later steps only strike
        // targets out, so this is the widest the table gets.
        for (std::size_t v = 0; v < n; ++v)
            for (std::size_t w = 0; w < n; ++w)
                if (da[v] == db[w] && a[v][v] == b[w][w]) t.allowed[v][w] = true, ++t.counts[v];
        return extend(t);
    }

    // Maps the unmapped vertex with the fewest targets, tries those in ascending order and
    // recurses. For the path 0-1-2 onto itself, vertex 1 has one target and goes first; 0 and 2
    // then tie at two, so 0 takes target 0, which leaves 2 with target 2 alone.
    bool extend(const table& t) {
        const int n = int(a.size());
        // No count exceeds n, so n + 1 still standing after the loop means that every vertex is
        // mapped. With order 0 this holds at once and the answer is true.
        int best = n + 1, c = -1;
        // The strict comparison keeps the lowest index on a tie; with `<=` the search could end in
        // a different mapping.
        for (int v = 0; v < n; ++v)
            if (mapping[std::size_t(v)] == -1 && t.counts[std::size_t(v)] < best)
                best = t.counts[std::size_t(v)], c = v;
        if (best == n + 1) return true;
        // An unmapped vertex without targets ends this branch before `mapping` is touched.
        if (best == 0) return false;
        const std::size_t cu = std::size_t(c);
        for (std::size_t w = 0; w < std::size_t(n); ++w) {
            if (!t.allowed[cu][w]) continue;
            // A fresh copy for each target, so what one attempt strikes out does not carry over to
            // the next.
            table copy = t;
            mapping[cu] = int(w);
            copy.counts[cu] = 1;
            // Neighbours of c must go to neighbours of w. Non-neighbours need no check: the degree
            // sums are equal, so a one-to-one mapping that takes edges to edges already uses up
            // all edges of b.
            for (std::size_t u = 0; u < std::size_t(n); ++u) {
                if (!a[cu][u]) continue;
                for (std::size_t x = 0; x < std::size_t(n); ++x)
                    if (copy.allowed[u][x] && !b[w][x])
                        copy.allowed[u][x] = false, --copy.counts[u];
            }
            // Strikes w from the other rows, which keeps the mapping one-to-one.
            for (std::size_t k = 0; k < std::size_t(n); ++k)
                if (k != cu && copy.allowed[k][w]) copy.allowed[k][w] = false, --copy.counts[k];
            if (extend(copy)) return true;
            // Undone after each failed target, so a failed search hands back the entries as it
            // found them.
            mapping[cu] = -1;
        }
        return false;
    }
};

struct test_result {
    bool isomorphic;
    std::vector<int> mapping;
};

// Builds both graphs before the pair, so they outlive it, and copies the mapping out before the
// pair goes.
test_result run_test(const matrix& a, const matrix& b) {
    const isomorphism_graph first = iso_test::make_graph(1, a);
    const isomorphism_graph second = iso_test::make_graph(2, b);
    graph_pair pair(first, second);
    const bool answer = isomorphic(pair);
    return {answer, pair.mapping};
}

struct pair_case {
    const char* name;
    matrix first;
    matrix second;
    bool isomorphic;
    // Empty where orders or degrees settle the answer, -1 throughout where a search ran and
    // failed, otherwise the one mapping the search order gives.
    std::vector<int> mapping;
};

TEST(IsomorphismSearch, Cases) {
    // Vertex 0 is isolated and 1 and 2 have loops, giving degrees 0, 1, 1, the same as three
    // vertices with the single edge 1-2.
    matrix loops_apart = iso_test::empty_graph(3);
    loops_apart[1][1] = loops_apart[2][2] = 1;
    matrix loops_and_edge = iso_test::from_edges(4, {{0, 1}});
    loops_and_edge[2][2] = loops_and_edge[3][3] = 1;
    const pair_case cases[] = {
        {"different orders", iso_test::path(3), iso_test::path(4), false, {}},
        {"both empty", {}, {}, true, {}},
        {"order 1", iso_test::empty_graph(1), iso_test::empty_graph(1), true, {0}},
        {"path against star", iso_test::path(4), iso_test::star(4), false, {}},
        {"6-cycle against two triangles",
         iso_test::cycle(6),
         iso_test::two_triangles(),
         false,
         {-1, -1, -1, -1, -1, -1}},
        {"two triangles against the 6-cycle",
         iso_test::two_triangles(),
         iso_test::cycle(6),
         false,
         {-1, -1, -1, -1, -1, -1}},
        // Vertex 2 has one candidate; then 0 and 1 tie at two and 0 goes first, to 1 first.
        {"fewest candidates first, lowest index, lowest target",
         iso_test::from_edges(3, {{0, 1}}),
         iso_test::from_edges(3, {{1, 2}}),
         true,
         {1, 2, 0}},
        {"path onto itself", iso_test::path(3), iso_test::path(3), true, {0, 1, 2}},
        {"edgeless graph onto itself",
         iso_test::empty_graph(3),
         iso_test::empty_graph(3),
         true,
         {0, 1, 2}},
        // Two loops against one edge: equal degrees, the loops seen only through them.
        {"loops against an edge",
         loops_apart,
         iso_test::from_edges(3, {{1, 2}}),
         false,
         {-1, -1, -1}},
        {"an edge against loops",
         iso_test::from_edges(3, {{1, 2}}),
         loops_apart,
         false,
         {-1, -1, -1}},
        {"an edge and two loops against two edges",
         loops_and_edge,
         iso_test::from_edges(4, {{0, 1}, {2, 3}}),
         false,
         {-1, -1, -1, -1}},
    };
    for (const pair_case& c : cases) {
        SCOPED_TRACE(c.name);
        const test_result result = run_test(c.first, c.second);
        EXPECT_EQ(result.isomorphic, c.isomorphic);
        EXPECT_EQ(result.mapping, c.mapping);
        // Holds the table's own expected answers to brute force as well, so a wrong expectation
        // would not go unnoticed.
        EXPECT_EQ(result.isomorphic, iso_test::brute_force_isomorphic(c.first, c.second));
    }
}

TEST(IsomorphismSearch, RelabelledCopiesAreFoundWithEdgePreservingMappings) {
    std::mt19937 rng(7001);
    for (int round = 0; round < 300; ++round) {
        const int n = 1 + int(rng() % 24);
        const matrix a = iso_test::random_graph(n, int(rng() % 1000), rng, round % 3 ? 0 : 300);
        matrix b;
        // Redrawn until the first vertex has no loop, which can only end if some vertex is without
        // one.
        do b = iso_test::relabel(a, iso_test::random_permutation(n, rng));
        while (iso_test::loop_on_first(b));
        SCOPED_TRACE("round " + std::to_string(round));
        const test_result result = run_test(a, b);
        ASSERT_TRUE(result.isomorphic);
        EXPECT_TRUE(iso_test::maps_edges_onto_edges(a, b, result.mapping));
    }
}

// Equal degree sequences are made by a 2-switch (ab, cd -> ac, bd), which often gives a
// non-isomorphic graph; loops on some of the graphs.
TEST(IsomorphismSearch, AgreesWithBruteForceOnSmallGraphs) {
    std::mt19937 rng(424242);
    int non_isomorphic = 0;
    for (int round = 0; round < 1500; ++round) {
        const int n = 2 + int(rng() % 6);
        const matrix a =
            iso_test::random_graph(n, 200 + int(rng() % 600), rng, round % 2 ? 0 : 250);
        matrix b = a;
        for (int tries = 0; tries < 20; ++tries) {
            const std::vector<int> p = iso_test::random_permutation(n, rng);
            // Below four vertices there are no four distinct ones to switch, and `p[3]` would be
            // out of range.
            if (n < 4) break;
            const std::size_t x = std::size_t(p[0]), y = std::size_t(p[1]), z = std::size_t(p[2]),
                              t = std::size_t(p[3]);
            // Both old edges must be present and both new ones absent. Each of the four vertices
            // then loses one edge and gains one. If no try fits, b stays equal to a.
            if (b[x][y] && b[z][t] && !b[x][z] && !b[y][t]) {
                b[x][y] = b[y][x] = b[z][t] = b[t][z] = 0;
                b[x][z] = b[z][x] = b[y][t] = b[t][y] = 1;
                break;
            }
        }
        // An edge turned into a loop on each end keeps every degree.
        if (round % 3 == 0) {
            // Starting at 1 gives vertex 0 no loop here; the redraw below needs a vertex without
            // one to end.
            for (std::size_t x = 1; x < std::size_t(n); ++x)
                for (std::size_t y = x + 1; y < std::size_t(n); ++y)
                    if (b[x][y] && !b[x][x] && !b[y][y]) {
                        b[x][y] = b[y][x] = 0;
                        b[x][x] = b[y][y] = 1;
                        // Ends both loops, so at most one edge is turned into loops.
                        x = y = std::size_t(n);
                    }
        }
        do b = iso_test::relabel(b, iso_test::random_permutation(n, rng));
        while (iso_test::loop_on_first(b));
        SCOPED_TRACE("round " + std::to_string(round));
        const bool expected = iso_test::brute_force_isomorphic(a, b);
        if (!expected) ++non_isomorphic;
        // Both ways round: a test that ignored loops would err only one way.
        for (const bool swapped : {false, true}) {
            const matrix& first = swapped ? b : a;
            const matrix& second = swapped ? a : b;
            const test_result result = run_test(first, second);
            ASSERT_EQ(result.isomorphic, expected) << (swapped ? "swapped" : "");
            if (expected) {
                EXPECT_TRUE(iso_test::maps_edges_onto_edges(first, second, result.mapping));
            }
        }
    }
    EXPECT_GT(non_isomorphic, 100);  // the rounds did exercise failing searches
}

TEST(IsomorphismSearch, MappingIsTheOneTheSearchOrderGives) {
    std::mt19937 rng(99);
    for (int round = 0; round < 400; ++round) {
        const int n = 1 + int(rng() % 14);
        // Highly symmetric graphs leave many choices, which is where the order shows.
        const bool cycles = round % 5 == 0 && n >= 3;
        const matrix a =
            cycles ? iso_test::cycle(n)
                   : iso_test::random_graph(n, int(rng() % 1000), rng, round % 4 ? 0 : 300);
        matrix first;
        // When not a cycle, `first` is a itself on every pass, so this relies on `random_graph`
        // leaving the first vertex without a loop.
        do first = cycles ? iso_test::relabel(a, iso_test::random_permutation(n, rng)) : a;
        while (iso_test::loop_on_first(first));
        matrix second;
        do second = iso_test::relabel(a, iso_test::random_permutation(n, rng));
        while (iso_test::loop_on_first(second));
        if (round % 7 == 0 && n >= 3) second = iso_test::cycle(n);  // mostly not isomorphic
        SCOPED_TRACE("round " + std::to_string(round));
        // Holds references to both matrices, so they must stay alive and unchanged while it runs.
        reference_search reference{first, second, {}};
        const bool expected = reference.run();
        const test_result result = run_test(first, second);
        ASSERT_EQ(result.isomorphic, expected);
        // Compared on failure too: both sides must be empty, or both all -1.
        EXPECT_EQ(result.mapping, reference.mapping);
    }
}

// Every graph on 6 vertices against every other with the same degrees, and against a
// relabelled copy of itself.
TEST(IsomorphismSearch, AllGraphsOnSixVertices) {
    const iso_test::labelled_graphs six(6);
    // There are 156 graphs on six vertices up to isomorphism, so `first` has to hold one code for
    // each class.
    ASSERT_EQ(six.first.size(), 156u);
    std::vector<isomorphism_graph> graphs;
    std::vector<std::vector<int>> degrees;
    for (std::uint32_t code : six.first) {
        graphs.push_back(iso_test::make_graph(int(graphs.size()), six.graph(code)));
        std::vector<int> d;
        for (const auto& list : graphs.back().neighbours) d.push_back(int(list.size()));
        std::sort(d.begin(), d.end());
        degrees.push_back(d);
    }
    std::mt19937 rng(6);
    int searched = 0;
    for (std::size_t i = 0; i < graphs.size(); ++i) {
        SCOPED_TRACE("class " + std::to_string(i));
        const matrix a = six.graph(six.first[i]);
        const matrix b = iso_test::relabel(a, iso_test::random_permutation(6, rng));
        const test_result self = run_test(a, b);
        ASSERT_TRUE(self.isomorphic);
        EXPECT_TRUE(iso_test::maps_edges_onto_edges(a, b, self.mapping));
        for (std::size_t j = 0; j < graphs.size(); ++j) {
            // Since j starts from 0, each pair of classes with equal degrees is searched in both
            // directions.
            if (j == i || degrees[i] != degrees[j]) continue;
            graph_pair pair(graphs[i], graphs[j]);
            EXPECT_FALSE(isomorphic(pair)) << "against class " << j;
            ++searched;
        }
    }
    EXPECT_GT(searched, 0);
}

TEST(IsomorphismSearch, ExtendMappingLeavesTableAndFailedEntriesAlone) {
    const isomorphism_graph first = iso_test::make_graph(1, iso_test::cycle(6));
    const isomorphism_graph second = iso_test::make_graph(2, iso_test::two_triangles());
    graph_pair pair(first, second);
    // Sets up by hand what `extend_mapping` expects to find: the order, a mapping of -1s and a
    // filled table. Both graphs have degree 2 everywhere and no loops, so each vertex may go to
    // all six targets.
    pair.order = 6;
    pair.mapping.assign(6, -1);
    candidate_table table(6);
    for (int v = 0; v < 6; ++v)
        for (int w = 0; w < 6; ++w) table.allow(v, w);
    table.counts.assign(6, 6);
    const candidate_table before = table;
    EXPECT_FALSE(extend_mapping(pair, table));
    EXPECT_EQ(table.allowed, before.allowed);
    EXPECT_EQ(table.counts, before.counts);
    EXPECT_EQ(pair.mapping, std::vector<int>(6, -1));

    // A partial mapping already in place is completed around it.
    graph_pair same(first, first);
    same.order = 6;
    same.mapping = {3, -1, -1, -1, -1, -1};
    candidate_table narrowed(6);
    for (int w = 0; w < 6; ++w) narrowed.allow(0, w);
    narrowed.counts[0] = 1;  // the vertex mapped last keeps its row, count 1
    // The table as it stands once 0 has gone to 3: neighbours 1 and 5 keep only 2 and 4, the
    // others everything but 3. Vertex 1 has the lowest index among the fewest targets and takes 2,
    // which forces 2 to 1, 3 to 0, 5 to 4 and 4 to 5.
    for (int v = 1; v < 6; ++v)
        for (int w = 0; w < 6; ++w)
            if (w != 3 && (v == 1 || v == 5 ? w == 2 || w == 4 : true)) {
                narrowed.allow(v, w);
                ++narrowed.counts[std::size_t(v)];
            }
    EXPECT_TRUE(extend_mapping(same, narrowed));
    EXPECT_EQ(same.mapping, (std::vector<int>{3, 2, 1, 0, 5, 4}));
}

// A cycle against disjoint triangles fails a few levels down for every image of its first
// vertex. Tables for all n + 1 levels would take n^2 bits each, about 125 MB here; the search
// makes only the levels it reaches.
TEST(IsomorphismSearch, SearchHoldsOnlyTheLevelsItReaches) {
    // A multiple of 3, so the triangles use up all vertices. Both graphs then have degree 2
    // throughout, and only a search can tell them apart.
    const int n = 999;
    matrix triangles = iso_test::empty_graph(n);
    for (int t = 0; t < n; t += 3) {
        iso_test::add_edge(triangles, t, t + 1);
        iso_test::add_edge(triangles, t + 1, t + 2);
        iso_test::add_edge(triangles, t, t + 2);
    }
    const isomorphism_graph cycle = iso_test::make_graph(1, iso_test::cycle(n));
    const isomorphism_graph parts = iso_test::make_graph(2, triangles);
    // The size of one table of packed rows, at four bytes a word; the limit below is sixteen of
    // these.
    const long long table_bytes = (long long)n * bit_row::words_for(n) * 4;
    // The graphs are built before this reset, so only the pair and the search count towards the
    // peak.
    peak_bytes = held_bytes.load();
    const long long before = peak_bytes.load();
    graph_pair pair(cycle, parts);
    EXPECT_FALSE(isomorphic(pair));
    EXPECT_LT(peak_bytes.load() - before, 16 * table_bytes);
}

TEST(IsomorphismSearch, StopRequest) {
    scoped_workspace workspace;  // clears the flag again afterwards
    const isomorphism_graph a = iso_test::make_graph(1, iso_test::cycle(5));
    const isomorphism_graph b = iso_test::make_graph(2, iso_test::cycle(4));
    // Set after `workspace` is made, whose end clears it; left set, it would stop later tests in
    // the same program.
    stop_flag = true;
    graph_pair different(a, b);
    EXPECT_FALSE(isomorphic(different));  // decided before any poll
    graph_pair same(a, a);
    EXPECT_EQ(thrown_text([&] { isomorphic(same); }), "Computing stopped");
}

TEST(IsomorphismPrinters, Candidates) {
    candidate_table table(3);
    table.allow(0, 0);
    table.allow(0, 2);
    // Counts are filled by hand to match the allowed targets: two for the first row, none for the
    // second, one for the third, whose target follows on the next line.
    table.counts = {2, 0, 1};
    table.allow(2, 1);
    std::ostringstream out;
    print_candidates(out, table);
    EXPECT_EQ(out.str(),
              "The node 1 can be mapped, at most in the next nodes:\n\n\t1\t3\n\n"
              "There are totally 2 nodes.\n\n"
              "The node 2 can be mapped, at most in the next nodes:\n\n\n\n"
              "There are totally 0 nodes.\n\n"
              "The node 3 can be mapped, at most in the next nodes:\n\n\t2\n\n"
              "There are totally 1 nodes.\n\n");
}

TEST(IsomorphismPrinters, Mapping) {
    std::ostringstream out;
    // Targets are printed from 1, each after a tab, so 2 gives 3 and 11 gives 12, while an
    // unmapped -1 comes out as 0.
    print_mapping(out, {2, -1, 0, 11});
    EXPECT_EQ(out.str(), "\t3\t0\t1\t12");
}

}  // namespace
