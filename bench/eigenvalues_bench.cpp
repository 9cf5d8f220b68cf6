// Jacobi eigenvalues of random graphs: the good-vector search solves 2^t - 1 of these per
// computation, the isomorphism classes one per representative.

#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "core/real_format.h"
#include "matrices/eigenvalue_texts.h"
#include "matrices/real_matrix.h"

namespace {
real_matrix random_graph(int n, unsigned seed) {
    std::mt19937_64 random(seed);
    std::bernoulli_distribution edge(0.5);
    real_matrix m(n);
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) m.element(i, j) = edge(random) ? 1 : 0;
    return m;
}

void eigenvalues_of_random_graphs(benchmark::State& state) {
    const int n = int(state.range(0));
    // A handful of graphs, so that one lucky matrix does not set the figure.
    std::vector<real_matrix> graphs;
    for (unsigned seed = 0; seed < 8; ++seed) graphs.push_back(random_graph(n, 2026 + seed));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(graphs[k].eigenvalues());
        k = (k + 1) % graphs.size();
    }
}
BENCHMARK(eigenvalues_of_random_graphs)->Arg(5)->Arg(10)->Arg(20)->Arg(40);

// A representative's spectrum as the isomorphism classes print it, before (the Jacobi routine
// and format_real) and after (spectrum_texts, which falls back on it where in doubt).
template <class Texts>
void texts_of_random_graphs(benchmark::State& state, Texts texts) {
    const int n = int(state.range(0));
    std::vector<real_matrix> graphs;
    for (unsigned seed = 0; seed < 8; ++seed) graphs.push_back(random_graph(n, 2026 + seed));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(texts(graphs[k]));
        k = (k + 1) % graphs.size();
    }
}

void jacobi_texts_of_random_graphs(benchmark::State& state) {
    texts_of_random_graphs(state, [](const real_matrix& m) {
        std::vector<std::string> texts;
        for (const long double value : m.eigenvalues()) texts.push_back(format_real(value));
        return texts;
    });
}
BENCHMARK(jacobi_texts_of_random_graphs)
    ->Arg(10)
    ->Arg(40)
    ->Arg(150)
    ->Arg(300)
    ->Unit(benchmark::kMicrosecond);

void spectrum_texts_of_random_graphs(benchmark::State& state) {
    const std::size_t fallbacks = spectrum_fallbacks();
    texts_of_random_graphs(state, [](const real_matrix& m) { return spectrum_texts(m); });
    state.counters["fallbacks"] = double(spectrum_fallbacks() - fallbacks);
}
BENCHMARK(spectrum_texts_of_random_graphs)
    ->Arg(10)
    ->Arg(40)
    ->Arg(150)
    ->Unit(benchmark::kMicrosecond);
}  // namespace
