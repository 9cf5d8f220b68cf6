// The maximal extensions computation on star complements of orders 6 to 12, taken from graphs
// with an eigenvalue of high multiplicity, whole and stage by stage: the good vector search,
// the compatibility test of all pairs, the maximal cliques of the extendability graph, and the
// cliques search with the isomorphism classes of the extension graphs taken as it goes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cliques/cliques.h"
#include "core/progress_sink.h"
#include "extensions/compatibility.h"
#include "extensions/extension_classes.h"
#include "extensions/extension_graphs.h"
#include "extensions/extensions.h"
#include "extensions/good_vectors.h"
#include "isomorphism/isomorphism_classes.h"
#include "matrices/real_matrix.h"

namespace {
namespace fs = std::filesystem;

using graph = std::vector<std::vector<int>>;

// Asks joined for both (i, j) and (j, i), so the rule passed in has to be symmetric itself. It is
// not called for i == j, which keeps the diagonal 0 even where a rule would accept a vertex with
// itself.
graph graph_from(int n, const std::function<bool(int, int)>& joined) {
    graph a(static_cast<std::size_t>(n), std::vector<int>(static_cast<std::size_t>(n), 0));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i][j] = i != j && joined(i, j);
    return a;
}

// The vertices are the ten 2-subsets of {0, ..., 4}, joined when disjoint. Vertex 0 is {0, 1} and
// its neighbours are 7, 8 and 9, that is {2, 3}, {2, 4} and {3, 4}.
graph petersen() {
    std::vector<std::pair<int, int>> pairs;
    for (int x = 0; x < 5; ++x)
        for (int y = x + 1; y < 5; ++y) pairs.push_back({x, y});
    return graph_from(10, [&](int i, int j) {
        return pairs[i].first != pairs[j].first && pairs[i].first != pairs[j].second &&
               pairs[i].second != pairs[j].first && pairs[i].second != pairs[j].second;
    });
}

// Vertices i, j joined when i - j is a non-zero square modulo the prime q (q = 1 mod 4).
graph paley(int q) {
    std::vector<bool> square(static_cast<std::size_t>(q), false);
    for (int x = 1; x < q; ++x) square[x * x % q] = true;
    // i - j may be negative and % keeps the sign, hence the second reduction: for q = 13, i = 0, j
    // = 4 the index is -4 + 13 = 9, a square. With q = 1 mod 4, -1 is a square too, so the rule is
    // symmetric.
    return graph_from(q, [&](int i, int j) { return square[((i - j) % q + q) % q]; });
}

// K_m x K_n: the m by n rook's graph.
graph rook(int m, int n) {
    // Vertex i stands in row i / n and column i % n. In rook(3, 4) vertex 5 is at row 1, column 1,
    // and is joined to 4, 6, 7 in its row and to 1, 9 in its column.
    return graph_from(m * n, [n](int i, int j) { return i / n == j / n || i % n == j % n; });
}

// The incidence graph of the Fano plane: points i and lines 7 + j, the lines being the
// translates {j, j + 1, j + 3} modulo 7.
graph heawood() {
    return graph_from(14, [](int i, int j) {
        if ((i < 7) == (j < 7)) return false;
        const int point = i < 7 ? i : j;
        const int line = (i < 7 ? j : i) - 7;
        const int d = ((point - line) % 7 + 7) % 7;
        return d == 0 || d == 1 || d == 3;
    });
}

// The line graph of g.
graph line_graph(const graph& g) {
    // Taking x < y lists each edge once, and its position here becomes its vertex number in the
    // line graph.
    std::vector<std::pair<int, int>> edges;
    for (int x = 0; x < int(g.size()); ++x)
        for (int y = x + 1; y < int(g.size()); ++y)
            if (g[x][y]) edges.push_back({x, y});
    return graph_from(int(edges.size()), [&](int i, int j) {
        return edges[i].first == edges[j].first || edges[i].first == edges[j].second ||
               edges[i].second == edges[j].first || edges[i].second == edges[j].second;
    });
}

// The folded 5-cube.
graph clebsch() {
    return graph_from(16, [](int i, int j) {
        // The labels are 4-bit words. Two are joined when they differ in one bit or in all four
        // (15), which gives every vertex five neighbours.
        const int x = i ^ j;
        return x == 1 || x == 2 || x == 4 || x == 8 || x == 15;
    });
}

graph hypercube(int d) {
    return graph_from(1 << d,
                      [](int i, int j) { return __builtin_popcount(unsigned(i ^ j)) == 1; });
}

real_matrix matrix_of(const graph& a) {
    real_matrix m(int(a.size()), 0);
    // Only the entries above the diagonal are set, with the 0-based vertices shifted to the
    // matrix's 1-based indices.
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = i + 1; j < a.size(); ++j) m.element(int(i) + 1, int(j) + 1) = a[i][j];
    return m;
}

// The multiplicity of mu in the graph's spectrum, 0 when it is no eigenvalue. The tolerance is
// needed because the eigenvalues are computed numerically and mu may be irrational, such as sqrt
// 2.
int near_count(const graph& a, long double mu) {
    int count = 0;
    for (const long double lambda : matrix_of(a).eigenvalues())
        if (std::fabs(lambda - mu) < 1e-9L) ++count;
    return count;
}

// G minus the first star set in lexicographic order: the first k-subset X whose removal
// leaves mu out of the spectrum.
graph star_complement(const graph& g, long double mu) {
    const int n = int(g.size());
    const int k = near_count(g, mu);
    std::vector<int> x(static_cast<std::size_t>(k));
    std::iota(x.begin(), x.end(), 0);
    for (;;) {
        std::vector<int> rest;
        // x is kept increasing, so one index into it is enough to split the vertices into the
        // subset and the rest.
        for (int v = 0, next = 0; v < n; ++v) {
            if (next < k && x[next] == v)
                ++next;
            else
                rest.push_back(v);
        }
        graph h =
            graph_from(int(rest.size()), [&](int i, int j) { return g[rest[i]][rest[j]] == 1; });
        if (near_count(h, mu) == 0) return h;
        // Steps to the next k-subset: finds the last position not yet at its largest value n - k +
        // i, raises it and resets those after it to consecutive values. With n = 10 and k = 4, {0,
        // 1, 2, 9} is followed by {0, 1, 3, 4}.
        int i = k - 1;
        while (i >= 0 && x[i] == n - k + i) --i;
        // All k-subsets have been tried without success; the caller gets an empty graph.
        if (i < 0) return {};
        ++x[i];
        for (int j = i + 1; j < k; ++j) x[j] = x[j - 1] + 1;
    }
}

class null_sink : public progress_sink {
  public:
    void append_line(const std::string&) override {}
    void undo_line() override {}
};

// A folder with workspace/extensions, made the current directory while the benchmarks run.
class bench_workspace {
  public:
    // The old directory has to be recorded before the constructor changes it, as the destructor
    // goes back to it.
    bench_workspace() : previous_(fs::current_path()) {
        std::random_device seed;
        root_ = fs::temp_directory_path() / ("kavrel-bench-" + std::to_string(seed()));
        fs::create_directories(root_ / "workspace" / "extensions");
        fs::current_path(root_);
    }
    // Leaves the folder before deleting it. The error_code overloads report failures without
    // throwing, which a destructor must not do.
    ~bench_workspace() {
        std::error_code ignored;
        fs::current_path(previous_, ignored);
        fs::remove_all(root_, ignored);
    }

  private:
    fs::path previous_;
    fs::path root_;
};

// Created at the first call and destroyed at normal program exit, so one folder serves all the
// benchmarks.
bench_workspace& workspace() {
    static bench_workspace w;
    return w;
}

// One case with each stage's results worked out in advance, so that a stage can be timed alone on
// the input it would get in the whole computation.
struct setting {
    std::string name;
    real_matrix h;
    long double mu;
    std::string input;  // the input file's text
    // Results of each stage, the input of the next.
    good_vector_list good;
    real_matrix extendable;
    real_matrix pairs;
    std::string e_graph;
    std::string cliques;
};

std::string input_text(const graph& h, long double mu) {
    std::ostringstream out;
    // 21 significant digits let an 80-bit long double mu survive the trip through text unchanged.
    out.precision(21);
    for (const auto& row : h) {
        for (std::size_t j = 0; j < row.size(); ++j)
            out << row[j] << (j + 1 < row.size() ? ' ' : '\n');
    }
    out << mu << '\n';
    return out.str();
}

setting make_setting(const std::string& name, const graph& g, long double mu) {
    // Changes into the temporary folder before any benchmark opens its relative workspace paths,
    // since they all reach their setting through here.
    workspace();
    const graph h = star_complement(g, mu);
    setting s;
    s.name = name;
    s.h = matrix_of(h);
    s.mu = mu;
    s.input = input_text(h, mu);
    find_good_vectors(s.h, mu, s.good);
    // Both matrices have one row and column per good vector, so the search must come first.
    const int k = int(s.good.size());
    s.extendable = real_matrix(k, 0);
    s.pairs = real_matrix(k, 0);
    test_compatibility(s.h, mu, s.good, s.extendable, s.pairs);
    std::ostringstream e_graph;
    write_real_matrix(e_graph, s.extendable);
    s.e_graph = e_graph.str();
    std::istringstream e_graph_in(s.e_graph);
    std::ostringstream cliques;
    maximal_cliques(nullptr, e_graph_in, cliques, clique_input::extendability_graph);
    s.cliques = cliques.str();
    return s;
}

// One star complement per order t = 6 to 12.
const std::map<int, setting>& settings() {
    // Built in full by the first benchmark that asks and shared afterwards. The key is the order
    // left after the star set is removed: Petersen has 10 vertices and -2 has multiplicity 4,
    // hence 6.
    static const std::map<int, setting> all = [] {
        std::map<int, setting> m;
        const long double paley_13 = (-1 + std::sqrt(13.0L)) / 2;
        m.emplace(6, make_setting("Petersen, mu = -2", petersen(), -2));
        m.emplace(7, make_setting("Paley(13), mu = (-1 + sqrt 13)/2", paley(13), paley_13));
        m.emplace(8, make_setting("Heawood, mu = sqrt 2", heawood(), std::sqrt(2.0L)));
        m.emplace(9, make_setting("K3 x K4, mu = 1", rook(3, 4), 1));
        m.emplace(10, make_setting("L(Petersen), mu = 2", line_graph(petersen()), 2));
        m.emplace(11, make_setting("Clebsch, mu = -3", clebsch(), -3));
        m.emplace(12, make_setting("4-cube, mu = 2", hypercube(4), 2));
        return m;
    }();
    return all;
}

// Called ahead of the timing loops, so building the settings is not measured. An order outside the
// map makes at() throw.
const setting& setting_for(benchmark::State& state) {
    const setting& s = settings().at(int(state.range(0)));
    state.SetLabel(s.name);
    state.counters["good_vectors"] = double(s.good.size());
    return s;
}

std::size_t count_of(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

void BM_WholeComputation(benchmark::State& state) {
    const setting& s = setting_for(state);
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the computation reads it.
    std::ofstream("workspace/extensions/input.txt") << s.input;
    null_sink sink;
    for (auto _ : state)
        compute_maximal_extensions(
            &sink, "workspace/extensions/input.txt", "workspace/extensions/goodvert.txt",
            "workspace/extensions/egraph.txt", "workspace/extensions/goodsets.txt",
            "workspace/extensions/maxext.txt");
    std::ifstream in("workspace/extensions/maxext.txt");
    std::ostringstream text;
    text << in.rdbuf();
    state.counters["cliques"] = double(count_of(s.cliques, "Maximal clique: "));
    // Read from the last iteration's file; the figure is the number of classes only as long as
    // each is written with exactly one opening bracket. The cliques figure comes from the prepared
    // setting instead.
    state.counters["classes"] = double(count_of(text.str(), "["));
}

void BM_GoodVectorSearch(benchmark::State& state) {
    const setting& s = setting_for(state);
    for (auto _ : state) {
        // A new list each time, so every iteration searches from an empty one; its allocation is
        // part of the time.
        good_vector_list found;
        find_good_vectors(s.h, s.mu, found);
        benchmark::DoNotOptimize(found.data());
    }
}

void BM_CompatibilityTest(benchmark::State& state) {
    const setting& s = setting_for(state);
    const int k = int(s.good.size());
    for (auto _ : state) {
        // The two result matrices are allocated and zeroed within the timed loop, as part of the
        // stage's cost.
        real_matrix extendable(k, 0);
        real_matrix pairs(k, 0);
        test_compatibility(s.h, s.mu, s.good, extendable, pairs);
        benchmark::DoNotOptimize(extendable.element(1, 1));
    }
}

void BM_MaximalCliques(benchmark::State& state) {
    const setting& s = setting_for(state);
    for (auto _ : state) {
        // The stream is made anew because the previous iteration has read it through; copying the
        // text is therefore timed as well.
        std::istringstream in(s.e_graph);
        std::ostringstream out;
        maximal_cliques(nullptr, in, out, clique_input::extendability_graph);
        benchmark::DoNotOptimize(out.tellp());
    }
    state.counters["cliques"] = double(count_of(s.cliques, "Maximal clique: "));
}

// The cliques search with each clique's extension graph classified as it comes.
void BM_ExtensionClasses(benchmark::State& state) {
    const setting& s = setting_for(state);
    std::size_t classes = 0;
    for (auto _ : state) {
        std::istringstream in(s.e_graph);
        // Builder and classifier are renewed for each pass, so no classes carry over from the one
        // before.
        const extension_graph_builder builder(s.h, s.pairs, s.good);
        extension_classifier classifier(builder);
        maximal_cliques(nullptr, in, classifier, clique_input::extendability_graph,
                        search_threads::caller_only);
        // Called once the search has returned and every clique is in; it still counts towards the
        // time.
        classes = classifier.finish().size();
    }
    state.counters["classes"] = double(classes);
}

constexpr auto unit = benchmark::kMillisecond;
// The range 6 to 12 in these registrations has to match the keys of settings().
BENCHMARK(BM_WholeComputation)->DenseRange(6, 12)->Unit(unit)->MinTime(0.5);
BENCHMARK(BM_GoodVectorSearch)->DenseRange(6, 12)->Unit(unit)->MinTime(0.5);
BENCHMARK(BM_CompatibilityTest)->DenseRange(6, 12)->Unit(unit)->MinTime(0.5);
BENCHMARK(BM_MaximalCliques)->DenseRange(6, 12)->Unit(unit)->MinTime(0.5);
BENCHMARK(BM_ExtensionClasses)->DenseRange(6, 12)->Unit(unit)->MinTime(0.5);
}  // namespace
