// Isomorphism classes of a list of random graphs with relabelled duplicates (reading,
// classifying and writing the representatives with their spectra, output discarded), on one
// thread and on eight, and its parts: canonical labelling, merge, reading (one record after the
// other, and in blocks on every worker), the search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "core/text_file.h"
#include "counting_buffer.h"
#include "isomorphism/canonical_form.h"
#include "isomorphism/class_builder.h"
#include "isomorphism/graph_list.h"
#include "isomorphism/isomorphism_classes.h"
#include "isomorphism/isomorphism_graph.h"
#include "isomorphism/isomorphism_search.h"

namespace {

using matrix = std::vector<std::vector<int>>;

matrix random_graph(int n, std::mt19937& rng) {
    matrix m(std::size_t(n), std::vector<int>(std::size_t(n), 0));
    for (std::size_t i = 0; i < std::size_t(n); ++i)
        for (std::size_t j = i + 1; j < std::size_t(n); ++j) m[i][j] = m[j][i] = int(rng() & 1u);
    return m;
}

matrix relabelled(const matrix& m, std::mt19937& rng) {
    std::vector<std::size_t> perm(m.size());
    std::iota(perm.begin(), perm.end(), 0);
    std::shuffle(perm.begin(), perm.end(), rng);
    matrix r = m;
    for (std::size_t i = 0; i < m.size(); ++i)
        for (std::size_t j = 0; j < m.size(); ++j) r[perm[i]][perm[j]] = m[i][j];
    return r;
}

void append_record(std::string& text, int id, const matrix& m) {
    text += std::to_string(id) + "\n\n";
    for (const auto& row : m) {
        for (int bit : row) text += bit ? "1 " : "0 ";
        text += '\n';
    }
    text += '\n';
}

// count graphs of order n; duplicate_percent of them relabel an earlier graph of the list.
std::vector<matrix> graph_list(int count, int n, int duplicate_percent, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<matrix> graphs;
    for (int k = 0; k < count; ++k) {
        if (!graphs.empty() && int(rng() % 100) < duplicate_percent)
            graphs.push_back(relabelled(graphs[rng() % graphs.size()], rng));
        else
            graphs.push_back(random_graph(n, rng));
    }
    return graphs;
}

std::string list_text(const std::vector<matrix>& graphs) {
    std::string text;
    for (std::size_t k = 0; k < graphs.size(); ++k) append_record(text, int(k) + 1, graphs[k]);
    return text;
}

// Arguments: graphs, order, workers (0: one per core).
void BM_IsomorphismClasses(benchmark::State& state) {
    const int count = int(state.range(0));
    const int n = int(state.range(1));
    set_worker_count(int(state.range(2)));
    const std::string text = list_text(graph_list(count, n, 30, 2024));
    long classes = 0;
    for (auto _ : state) {
        std::istringstream in(text);
        counting_buffer sink('{');  // one "{" per class line
        std::ostream out(&sink);
        isomorphism_classes(nullptr, in, out, classes_output::with_listing);
        classes = sink.count;
    }
    set_worker_count(0);
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["classes"] = double(classes);
    state.counters["threads"] = double(state.range(2) ? state.range(2) : worker_count());
}
BENCHMARK(BM_IsomorphismClasses)
    ->Args({10000, 10, 1})
    ->Args({100000, 10, 1})
    ->Args({100000, 10, 8})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

isomorphism_graph record_of(const matrix& m, int id) {
    std::string text;
    append_record(text, id, m);
    std::istringstream in(text);
    isomorphism_graph graph;
    read_isomorphism_graph(in, graph);
    return graph;
}

// Certificates of the graphs in turn into a reused certificate: the per-graph cost of
// classifying a stream of graphs.
void label_in_turn(benchmark::State& state, const std::vector<isomorphism_graph>& graphs) {
    certificate c;
    std::size_t k = 0;
    for (auto _ : state) {
        canonical_certificate(graphs[k++ % graphs.size()], c);
        benchmark::DoNotOptimize(c.hash());
    }
    state.SetItemsProcessed(state.iterations());
}

// The canonical labelling of one random graph of order n (edge probability 1/2), on one
// thread.
void BM_CanonicalCertificate(benchmark::State& state) {
    const int n = int(state.range(0));
    std::mt19937 rng{std::uint32_t(n)};
    std::vector<isomorphism_graph> graphs;
    for (int k = 0; k < 256; ++k) graphs.push_back(record_of(random_graph(n, rng), k));
    label_in_turn(state, graphs);
}
BENCHMARK(BM_CanonicalCertificate)->Arg(10)->Arg(20)->Arg(28)->Arg(36)->Arg(100)->Arg(200);

// Edge probability per_mille / 1000.
matrix random_graph(int n, int per_mille, std::mt19937& rng) {
    matrix m(std::size_t(n), std::vector<int>(std::size_t(n), 0));
    for (std::size_t i = 0; i < std::size_t(n); ++i)
        for (std::size_t j = i + 1; j < std::size_t(n); ++j)
            m[i][j] = m[j][i] = int(rng() % 1000) < per_mille;
    return m;
}

// Above order 128 each graph goes to the labeller that its degrees and colour refinement
// choose: random graphs of orders 129 to 1,000 at edge probabilities from 0.03 to 0.5, on one
// thread. Arguments: order, edge probability in thousandths.
void BM_CanonicalCertificateRandom(benchmark::State& state) {
    const int n = int(state.range(0));
    std::mt19937 rng{std::uint32_t(n * 1000 + state.range(1))};
    std::vector<isomorphism_graph> graphs;
    for (int k = 0; k < 32; ++k)
        graphs.push_back(record_of(random_graph(n, int(state.range(1)), rng), k));
    label_in_turn(state, graphs);
}
BENCHMARK(BM_CanonicalCertificateRandom)
    ->ArgsProduct({{129, 150, 200, 300, 450, 600, 1000}, {30, 40, 55, 70, 100, 500}})
    ->Unit(benchmark::kMicrosecond);

bool adjacent_in(int kind, int n, int i, int j) {
    switch (kind) {
        case 0:  // disjoint triangles
            return i / 3 == j / 3;
        case 1:  // their complement
            return i / 3 != j / 3;
        case 2:  // a cycle
            return (i + 1) % n == j || (j + 1) % n == i;
        case 3:  // complete bipartite, the halves by parity
            return i % 2 != j % 2;
        default: {  // Paley: the difference a square modulo the prime n
            for (int x = 1; x < n; ++x)
                if (x * x % n == (i - j + n) % n) return true;
            return false;
        }
    }
}

// Graphs with many automorphisms, which go to Traces by their degrees alone or after one round
// of refinement: the choice must cost them next to nothing. Arguments: kind (0 disjoint triangles,
// 1 their complement, 2 cycle, 3 complete bipartite by parity, 4 Paley, strongly regular), order.
void BM_CanonicalCertificateStructured(benchmark::State& state) {
    const int kind = int(state.range(0)), n = int(state.range(1));
    matrix m(std::size_t(n), std::vector<int>(std::size_t(n), 0));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (i != j) m[std::size_t(i)][std::size_t(j)] = adjacent_in(kind, n, i, j);
    label_in_turn(state, {record_of(m, 1)});
}
BENCHMARK(BM_CanonicalCertificateStructured)
    ->Args({0, 150})
    ->Args({1, 150})
    ->Args({2, 150})
    ->Args({3, 150})
    ->Args({4, 149})
    ->Args({0, 1200})
    ->Args({2, 1000})
    ->Unit(benchmark::kMicrosecond);

// 1,023 disjoint triangles and the cycle of the same order: large graphs with many
// automorphisms, where the backtracking search's n^2 bits a level come to 3.5 GB.
void BM_CanonicalCertificateTrianglesAndCycle(benchmark::State& state) {
    const int n = 3069;
    matrix parts(std::size_t(n), std::vector<int>(std::size_t(n), 0));
    matrix ring = parts;
    for (int v = 0; v < n; ++v) {
        const int w = v % 3 == 2 ? v - 2 : v + 1;  // the next vertex of v's triangle
        parts[std::size_t(v)][std::size_t(w)] = parts[std::size_t(w)][std::size_t(v)] = 1;
        const int u = (v + 1) % n;
        ring[std::size_t(v)][std::size_t(u)] = ring[std::size_t(u)][std::size_t(v)] = 1;
    }
    const isomorphism_graph a = record_of(parts, 1);
    const isomorphism_graph b = record_of(ring, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(canonical_certificate(a) == canonical_certificate(b));
}
BENCHMARK(BM_CanonicalCertificateTrianglesAndCycle)->Unit(benchmark::kMillisecond);

// The merge on the caller's thread: a stream of 100,000 certificates of order 20 from 400
// classes through a class builder that keeps representatives only.
void BM_ClassBuilderMerge(benchmark::State& state) {
    std::mt19937 rng(400);
    std::vector<matrix> kinds;
    for (int k = 0; k < 400; ++k) kinds.push_back(random_graph(20, rng));
    std::vector<isomorphism_graph> graphs;
    std::vector<certificate> certificates;
    for (int k = 0; k < 100000; ++k) {
        graphs.push_back(record_of(kinds[rng() % kinds.size()], k));
        certificates.push_back(canonical_certificate(graphs.back()));
    }
    for (auto _ : state) {
        class_builder classes(class_members::dropped);
        // Only a founder is moved from; the certificates stand for the graphs from then on.
        for (std::size_t k = 0; k < graphs.size(); ++k)
            classes.add(std::move(graphs[k]), certificates[k]);
        benchmark::DoNotOptimize(classes.class_count());
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_ClassBuilderMerge)->Unit(benchmark::kMillisecond);

// Reading alone, one record after the other as the stage once read, for comparison with the
// whole stage and with reading in blocks.
void BM_ReadGraphList(benchmark::State& state) {
    const std::string text = list_text(graph_list(10000, 10, 30, 2024));
    for (auto _ : state) {
        std::istringstream in(text);
        std::vector<isomorphism_graph> graphs;
        for (;;) {
            in >> std::ws;
            if (in.eof()) break;
            graphs.emplace_back();
            read_isomorphism_graph(in, graphs.back());
        }
        benchmark::DoNotOptimize(graphs.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ReadGraphList)->Unit(benchmark::kMillisecond);

// Reads the list from a fresh stream each iteration; the graphs are freed outside the timing,
// as the stage keeps them.
template <class Open>
void time_reading(benchmark::State& state, Open open) {
    for (auto _ : state) {
        auto in = open();
        std::vector<isomorphism_graph> graphs;
        read_graph_list(in, graphs);
        benchmark::DoNotOptimize(graphs.data());
        state.PauseTiming();
        graphs = std::vector<isomorphism_graph>();
        state.ResumeTiming();
    }
}

// The stage's reader: blocks of the list parsed on every worker. Arguments: graphs of order 10,
// workers. The graphs are freed outside the timing, as the stage keeps them.
void BM_ReadGraphListInBlocks(benchmark::State& state) {
    const int count = int(state.range(0));
    set_worker_count(int(state.range(1)));
    const std::string text = list_text(graph_list(count, 10, 30, 2024));
    time_reading(state, [&] { return std::istringstream(text); });
    set_worker_count(0);
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}
BENCHMARK(BM_ReadGraphListInBlocks)
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({100000, 8})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same from a workspace file through the stream that folds line ends, as the tab reads it.
void BM_ReadGraphListFromFile(benchmark::State& state) {
    set_worker_count(int(state.range(0)));
    const std::string path =
        (std::filesystem::temp_directory_path() / "kavrel-bench-graph-list.txt").string();
    const std::string text = list_text(graph_list(100000, 10, 30, 2024));
    std::ofstream(path, std::ios::binary) << text;
    time_reading(state, [&] { return text_input_file(path.c_str()); });
    std::filesystem::remove(path);
    set_worker_count(0);
    state.SetBytesProcessed(state.iterations() * std::int64_t(text.size()));
}
BENCHMARK(BM_ReadGraphListFromFile)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

// One test of a graph against a relabelled copy (a successful search) and against another
// random graph of the same order (mostly rejected by the degrees).
void BM_IsomorphicRelabelled(benchmark::State& state) {
    const int n = int(state.range(0));
    std::mt19937 rng(77);
    std::vector<isomorphism_graph> firsts;
    std::vector<isomorphism_graph> seconds;
    for (int k = 0; k < 64; ++k) {
        const matrix m = random_graph(n, rng);
        std::string a;
        std::string b;
        append_record(a, 1, m);
        append_record(b, 2, relabelled(m, rng));
        std::istringstream ia(a);
        std::istringstream ib(b);
        firsts.emplace_back();
        seconds.emplace_back();
        read_isomorphism_graph(ia, firsts.back());
        read_isomorphism_graph(ib, seconds.back());
    }
    std::size_t k = 0;
    for (auto _ : state) {
        graph_pair pair(firsts[k % 64], seconds[k % 64]);
        benchmark::DoNotOptimize(isomorphic(pair));
        ++k;
    }
}
BENCHMARK(BM_IsomorphicRelabelled)->Arg(10)->Arg(30);

}  // namespace
