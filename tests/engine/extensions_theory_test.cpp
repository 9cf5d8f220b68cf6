// The maximal extensions computation judged by the theory of star complements on well-known
// graphs: a graph G with an eigenvalue mu of multiplicity k, a star set X of k vertices and the
// star complement H = G - X. Then G is an extension of H for mu, so some maximal extension holds
// G as an induced subgraph over H; every maximal extension has mu with multiplicity equal to its
// number of added vertices; and no two maximal extensions are isomorphic. Every check below is
// made with exact integer arithmetic and a search of the test's own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "exact_multiplicity.h"
#include "extensions/extensions.h"
#include "test_support.h"

namespace {
int_square empty_graph(int n) { return int_square(static_cast<std::size_t>(n), std::vector<long long>(static_cast<std::size_t>(n), 0)); }

// Asks joined about both orders of each pair, so joined must be symmetric; the i != j test keeps
// the diagonal 0 whatever joined answers.
int_square graph_from(int n, const std::function<bool(int, int)>& joined) {
    int_square a = empty_graph(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i][j] = i != j && joined(i, j);
    return a;
}

// The vertices are the ten 2-subsets of {0, ..., 4}, joined when disjoint: {0, 1} is joined to {2,
// 3}, {2, 4} and {3, 4}, so the degree is 3.
int_square petersen() {
    std::vector<std::pair<int, int>> pairs;
    for (int x = 0; x < 5; ++x)
        for (int y = x + 1; y < 5; ++y) pairs.push_back({x, y});
    return graph_from(10, [&](int i, int j) {
        const auto [a, b] = pairs[i];
        const auto [c, d] = pairs[j];
        return a != c && a != d && b != c && b != d;
    });
}

// Two edges of K5 share an end exactly when their vertex pairs are not disjoint, so this is the
// complement of the Petersen graph. The diagonal of p is 0 too; graph_from keeps the loops out.
int_square line_graph_of_k5() {
    int_square p = petersen();
    return graph_from(10, [&](int i, int j) { return p[i][j] == 0; });
}

// Vertices are 3-bit numbers, joined when they differ in one bit: 0 is joined to 1, 2 and 4.
int_square cube() {
    return graph_from(8, [](int i, int j) { const int x = i ^ j; return x == 1 || x == 2 || x == 4; });
}

int_square cycle(int n) {
    return graph_from(n, [n](int i, int j) { return (i + 1) % n == j || (j + 1) % n == i; });
}

int_square octahedron() {
    return graph_from(6, [](int i, int j) { return i / 2 != j / 2; });
}

// Vertex i of the result is vertices[i] of a, so the order of the list decides the layout; the
// search for G below relies on this to keep H in front.
int_square induced(const int_square& a, const std::vector<int>& vertices) {
    int_square b = empty_graph(int(vertices.size()));
    for (std::size_t i = 0; i < vertices.size(); ++i)
        for (std::size_t j = 0; j < vertices.size(); ++j) b[i][j] = a[vertices[i]][vertices[j]];
    return b;
}

// Isomorphism by backtracking over vertices that agree in degree and in the sorted degrees of
// their neighbours.
class isomorphism_search {
  public:
    // Keeps references to both graphs, so they must outlive the search.
    isomorphism_search(const int_square& a, const int_square& b) : a_(a), b_(b), n_(int(a.size())) {}

    bool run() {
        if (int(b_.size()) != n_) return false;
        std::vector<std::vector<int>> ia = invariants(a_), ib = invariants(b_);
        std::vector<std::vector<int>> sa = ia, sb = ib;
        std::sort(sa.begin(), sa.end());
        std::sort(sb.begin(), sb.end());
        // Equal collections of invariants are necessary for an isomorphism but not sufficient: a
        // difference settles the question, agreement only starts the backtracking.
        if (sa != sb) return false;
        ia_ = std::move(ia);
        ib_ = std::move(ib);
        image_.assign(static_cast<std::size_t>(n_), -1);
        used_.assign(static_cast<std::size_t>(n_), false);
        return extend(0);
    }

  private:
    // Gives each vertex its degree followed by its neighbours' degrees in ascending order, which
    // does not depend on the numbering. On a path of three vertices the ends give {1, 2} and the
    // middle {2, 1, 1}.
    static std::vector<std::vector<int>> invariants(const int_square& g) {
        const int n = int(g.size());
        std::vector<int> degree(static_cast<std::size_t>(n), 0);
        for (int i = 0; i < n; ++i) degree[i] = int(std::accumulate(g[i].begin(), g[i].end(), 0LL));
        std::vector<std::vector<int>> result(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            result[i].push_back(degree[i]);
            std::vector<int> around;
            for (int j = 0; j < n; ++j)
                if (g[i][j]) around.push_back(degree[j]);
            std::sort(around.begin(), around.end());
            result[i].insert(result[i].end(), around.begin(), around.end());
        }
        return result;
    }

    bool extend(int v) {
        if (v == n_) return true;
        for (int w = 0; w < n_; ++w) {
            if (used_[w] || ia_[v] != ib_[w]) continue;
            bool fits = true;
            // Pairs with a later vertex are checked when that vertex is placed. Comparing one
            // triangle is enough because the matrices are symmetric with a zero diagonal.
            for (int u = 0; u < v && fits; ++u) fits = a_[v][u] == b_[w][image_[u]];
            if (!fits) continue;
            image_[v] = w;
            used_[w] = true;
            if (extend(v + 1)) return true;
            // image_[v] needs no reset: it is read only while placing later vertices, and the next
            // try overwrites it first.
            used_[w] = false;
        }
        return false;
    }

    const int_square& a_;
    const int_square& b_;
    int n_;
    std::vector<std::vector<int>> ia_, ib_;
    std::vector<int> image_;
    std::vector<bool> used_;
};

bool isomorphic(const int_square& a, const int_square& b) { return isomorphism_search(a, b).run(); }

// Calls f with every k-subset of {0, ..., n-1} in lexicographic order until f returns true.
bool for_each_subset(int n, int k, const std::function<bool(const std::vector<int>&)>& f) {
    // Needs k <= n, or the first set would already hold numbers outside the range. With k = 0, f
    // sees the empty set once.
    std::vector<int> s(static_cast<std::size_t>(k));
    std::iota(s.begin(), s.end(), 0);
    for (;;) {
        if (f(s)) return true;
        // Looks for the rightmost entry still below its largest value n - k + i. With n = 5 and k
        // = 3, entries 1 and 2 of {0, 3, 4} are at their limits, so entry 0 grows and the next set
        // is {1, 2, 3}.
        int i = k - 1;
        while (i >= 0 && s[i] == n - k + i) --i;
        if (i < 0) return false;
        ++s[i];
        for (int j = i + 1; j < k; ++j) s[j] = s[j - 1] + 1;
    }
}

struct representative {
    int number;
    int_square rows;
    std::vector<std::string> spectrum;
};

std::vector<representative> parse_maximal_extensions(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "The maximal graphs are:");
    std::vector<representative> result;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        representative r;
        r.number = std::stoi(line);
        std::getline(in, line);
        EXPECT_EQ(line, "");
        while (std::getline(in, line) && !line.empty()) {
            std::istringstream row(line);
            std::vector<long long> entries;
            for (long long x; row >> x;) entries.push_back(x);
            r.rows.push_back(entries);
        }
        // The loop above has already taken the blank line that ends the rows, so this is the
        // second one.
        std::getline(in, line);
        EXPECT_EQ(line, "");
        std::getline(in, line);
        EXPECT_TRUE(line.size() >= 2 && line.front() == '[' && line.back() == ']') << line;
        std::istringstream values(line.substr(1, line.size() - 2));
        for (std::string value; std::getline(values, value, ',');) r.spectrum.push_back(value);
        result.push_back(r);
    }
    return result;
}

std::string matrix_text(const int_square& a) {
    std::string text;
    for (const auto& row : a) {
        for (std::size_t j = 0; j < row.size(); ++j) text += std::to_string(row[j]) + (j + 1 < row.size() ? " " : "\n");
    }
    return text;
}

std::vector<int> prefix(const std::vector<long long>& row, int t) { return std::vector<int>(row.begin(), row.begin() + t); }

// The second border needs t + 1 entries: v for the vertices of H, then m for the vertex that u
// added.
int_square with_two(const int_square& h, const std::vector<int>& u, const std::vector<int>& v, int m) {
    std::vector<int> second = v;
    second.push_back(m);
    return bordered(bordered(h, u), second);
}

// The joining entry the computation must choose for two good vectors: the first of 0 and 1
// for which mu keeps multiplicity two, or -1 when they are not compatible.
int joining_entry(const int_square& h, const std::vector<int>& u, const std::vector<int>& v, long long mu) {
    // By interlacing, two new vertices raise the multiplicity by at most 2. With H a single
    // vertex, u = v = (1) and mu = -1, m = 0 gives a path without that eigenvalue and m = 1 a
    // triangle that has it twice, so the answer is 1.
    for (int m = 0; m <= 1; ++m)
        if (exact_multiplicity(with_two(h, u, v, m), mu) >= 2) return m;
    return -1;
}

struct theory_case {
    const char* name;
    int_square g;
    long long mu;
    int multiplicity;
};

class ExtensionsTheory : public ::testing::TestWithParam<theory_case> {};

// Splits G into H and a star set, hands only H and mu to the computation, and rebuilds the
// expected good vectors, compatibility graph and good sets to compare them with the written files.
TEST_P(ExtensionsTheory, MaximalExtensionsHoldTheGraph) {
    const theory_case& c = GetParam();
    const int n = int(c.g.size());
    ASSERT_EQ(exact_multiplicity(c.g, c.mu), c.multiplicity);
    const int k = c.multiplicity;

    std::vector<int> star_set;
    // Takes the first k-subset whose removal leaves a graph without the eigenvalue mu. For the
    // hexagon and mu = 1 this is {0, 1}: the path on the other four vertices has eigenvalues of
    // about ±1.618 and ±0.618. The subsets arrive sorted, as binary_search requires.
    ASSERT_TRUE(for_each_subset(n, k, [&](const std::vector<int>& x) {
        std::vector<int> rest;
        for (int v = 0; v < n; ++v)
            if (!std::binary_search(x.begin(), x.end(), v)) rest.push_back(v);
        if (exact_multiplicity(induced(c.g, rest), c.mu) != 0) return false;
        star_set = x;
        return true;
    }));
    std::vector<int> h_vertices;
    for (int v = 0; v < n; ++v)
        if (!std::binary_search(star_set.begin(), star_set.end(), v)) h_vertices.push_back(v);
    const int_square h = induced(c.g, h_vertices);
    const int t = int(h.size());

    scoped_workspace workspace;
    write_file("workspace/extensions/input.txt", matrix_text(h) + std::to_string(c.mu) + "\n");
    recording_sink sink;
    ASSERT_EQ(thrown_text([&] {
                  compute_maximal_extensions(&sink, "workspace/extensions/input.txt",
                                             "workspace/extensions/goodvert.txt",
                                             "workspace/extensions/egraph.txt",
                                             "workspace/extensions/goodsets.txt",
                                             "workspace/extensions/maxext.txt");
              }),
              "<no failure>");

    // The good vectors and their compatibility, exactly.
    std::vector<std::vector<int>> good;
    std::vector<int> vector(static_cast<std::size_t>(t), 0);
    // Bit i is entry i, so entry 0 changes fastest: 1 0 0, 0 1 0, 1 1 0 and so on. This order
    // matters because the text is compared with the file. Zero is left out: an isolated new vertex
    // adds only the eigenvalue 0, and no case has mu = 0.
    for (unsigned long bits = 1; bits < (1ul << t); ++bits) {
        for (int i = 0; i < t; ++i) vector[i] = (bits >> i) & 1;
        if (exact_multiplicity(bordered(h, vector), c.mu) > 0) good.push_back(vector);
    }
    std::string good_text;
    std::string graph_text;
    for (std::size_t p = 0; p < good.size(); ++p) {
        for (int i = 0; i < t; ++i) good_text += std::to_string(good[p][i]) + (i + 1 < t ? " " : "\n");
        // A tab follows every entry, the last included, and the diagonal is 0. A 1 says that some
        // joining entry works, not which one.
        for (std::size_t q = 0; q < good.size(); ++q)
            graph_text += (p != q && joining_entry(h, good[p], good[q], c.mu) >= 0 ? "1\t" : "0\t");
        graph_text += "\n";
    }
    EXPECT_EQ(read_file("workspace/extensions/goodvert.txt"), good_text);
    EXPECT_EQ(read_file("workspace/extensions/egraph.txt"), graph_text);

    std::vector<int> first_t(static_cast<std::size_t>(t));
    std::iota(first_t.begin(), first_t.end(), 0);
    const std::vector<representative> reps =
        parse_maximal_extensions(read_file("workspace/extensions/maxext.txt"));
    ASSERT_FALSE(reps.empty());
    std::string good_sets = "The good sets are:\n\n";
    bool holds_g = false;
    for (std::size_t r = 0; r < reps.size(); ++r) {
        const representative& rep = reps[r];
        SCOPED_TRACE("maximal graph " + std::to_string(rep.number));
        EXPECT_EQ(rep.number, int(r) + 1);
        const int order = int(rep.rows.size());
        // Fatal because the checks below read the first t rows and columns.
        ASSERT_GE(order, t);
        ASSERT_EQ(int(rep.spectrum.size()), order);
        // The first t vertices must be H itself in the same order, not just an isomorphic copy,
        // since the added vertices are read as vectors over it.
        EXPECT_EQ(induced(rep.rows, first_t), h);
        EXPECT_EQ(exact_multiplicity(rep.rows, c.mu), order - t);

        // The added vertices: good, pairwise joined as the compatibility test chooses, and no
        // further good vector compatible with all of them.
        good_sets += std::to_string(rep.number) + "\n\n";
        std::vector<std::vector<int>> added;
        for (int v = t; v < order; ++v) {
            added.push_back(prefix(rep.rows[v], t));
            for (int i = 0; i < t; ++i) good_sets += std::to_string(added.back()[i]) + (i + 1 < t ? " " : "\n");
        }
        good_sets += "\n";
        for (std::size_t u = 0; u < added.size(); ++u) {
            EXPECT_NE(std::find(good.begin(), good.end(), added[u]), good.end());
            for (std::size_t v = u + 1; v < added.size(); ++v)
                EXPECT_EQ(rep.rows[t + u][t + v], joining_entry(h, added[u], added[v], c.mu));
        }
        for (const auto& b : good) {
            if (std::find(added.begin(), added.end(), b) != added.end()) continue;
            // With no added vertices all_of is true, so a graph that is H alone fails here as soon
            // as one good vector exists.
            const bool joins_all = std::all_of(added.begin(), added.end(), [&](const std::vector<int>& a) {
                return joining_entry(h, a, b, c.mu) >= 0;
            });
            EXPECT_FALSE(joins_all) << "the good set is not maximal";
        }

        // The written spectrum: trace 0 and sum of squares twice the number of edges.
        long double sum = 0, squares = 0;
        for (const std::string& value : rep.spectrum) {
            const long double x = std::stold(value);
            sum += x;
            squares += x * x;
        }
        // Summing the whole symmetric matrix counts each edge twice, which is already the sum of
        // squares wanted. A triangle has entry sum 6, and its eigenvalues 2, -1, -1 give 4 + 1 + 1
        // = 6.
        long long edges = 0;
        for (const auto& row : rep.rows) edges += std::accumulate(row.begin(), row.end(), 0LL);
        EXPECT_NEAR(double(sum), 0.0, 1e-4);
        EXPECT_NEAR(double(squares), double(edges), 1e-3 * order);

        // G lies over H in this graph when k of its added vertices give G with H.
        if (!holds_g && order - t >= k) {
            // s numbers the added vertices from 0, hence the shift by t. The guard above keeps k
            // within range for for_each_subset, and once G has been found the later graphs are not
            // searched.
            holds_g = for_each_subset(order - t, k, [&](const std::vector<int>& s) {
                std::vector<int> vertices = first_t;
                for (const int v : s) vertices.push_back(t + v);
                return isomorphic(induced(rep.rows, vertices), c.g);
            });
        }
        for (std::size_t other = 0; other < r; ++other)
            EXPECT_FALSE(isomorphic(rep.rows, reps[other].rows)) << "also " << other + 1;
    }
    EXPECT_TRUE(holds_g) << "no maximal extension holds G over H";
    EXPECT_EQ(read_file("workspace/extensions/goodsets.txt"), good_sets);
}

// The full spectra behind the table are 3, 1 (5 times), -2 (4 times) for Petersen and 6, 1 (4
// times), -2 (5 times) for the line graph. H has at most 7 vertices, for the cube with mu = 3, so
// trying every vector means at most 127 candidates.
INSTANTIATE_TEST_SUITE_P(
    WellKnownGraphs, ExtensionsTheory,
    ::testing::Values(theory_case{"Petersen_mu_1", petersen(), 1, 5},
                      theory_case{"Petersen_mu_minus_2", petersen(), -2, 4},
                      theory_case{"cube_mu_1", cube(), 1, 3},
                      theory_case{"cube_mu_3", cube(), 3, 1},
                      theory_case{"hexagon_mu_1", cycle(6), 1, 2},
                      theory_case{"octahedron_mu_minus_2", octahedron(), -2, 2},
                      theory_case{"line_graph_of_K5_mu_1", line_graph_of_k5(), 1, 4},
                      theory_case{"line_graph_of_K5_mu_minus_2", line_graph_of_k5(), -2, 5}),
    [](const ::testing::TestParamInfo<theory_case>& info) { return std::string(info.param.name); });
}  // namespace
