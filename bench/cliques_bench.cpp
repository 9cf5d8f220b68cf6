// Maximal cliques of random graphs: reading, neighbour lists and the whole search, with the
// lines written to a stream that only counts them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "cliques/cliques.h"
#include "counting_buffer.h"

namespace {

// The 0/1 matrix of a random graph in the extendability graph layout, tab after each entry.
std::string random_graph_text(int n, int per_mille, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::string cells(std::size_t(n) * n, '0');
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (int(rng() % 1000) < per_mille)
                cells[std::size_t(i) * n + j] = cells[std::size_t(j) * n + i] = '1';
    std::string text;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            text += cells[std::size_t(i) * n + j];
            text += '\t';
        }
        text += '\n';
    }
    return text;
}

void BM_MaximalCliques(benchmark::State& state) {
    const int n = int(state.range(0));
    const int per_mille = int(state.range(1));
    const std::string graph = random_graph_text(n, per_mille, 1000u * n + per_mille);
    long lines = 0;
    for (auto _ : state) {
        std::istringstream in(graph);
        counting_buffer sink('\n');
        std::ostream out(&sink);
        maximal_cliques(nullptr, in, out, true);
        lines = sink.count;
    }
    state.counters["cliques"] = double(lines);
    state.counters["time_per_clique"] =
        benchmark::Counter(double(lines) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// Orders 30, 60, 100 at edge densities 0.25 and 0.5 (per mille in the second argument).
BENCHMARK(BM_MaximalCliques)
    ->ArgsProduct({{30, 60, 100}, {250, 500}})
    ->Unit(benchmark::kMillisecond);
