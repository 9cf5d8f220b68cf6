// Jacobi eigenvalues of random graphs: the good-vector search solves 2^t - 1 of these per
// computation, the isomorphism classes one per representative.

#include <benchmark/benchmark.h>

#include <random>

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
}  // namespace
