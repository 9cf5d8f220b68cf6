// Maximal cliques of random graphs G(n, p): the whole stage (reading, working graph, search),
// with the lines written to a stream that only counts them, handed to a counting sink, or
// written to a file through the cliques tab's entry. The "reference" cases run the
// counter-based baseline (reference/cliques_reference.h), for figures beside it.
// The third argument of the fast cases is the number of workers.
// peak_rss_MiB is the process's peak so far: run one case alone (--benchmark_filter) to read it
// for that case.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "cliques/cliques.h"
#include "cliques_reference.h"
#include "core/parallel.h"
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

std::string graph_for(const benchmark::State& state) {
    const int n = int(state.range(0));
    const int per_mille = int(state.range(1));
    return random_graph_text(n, per_mille, 1000u * n + per_mille);
}

// The fast cases take the number of workers as their third argument.
void use_workers(const benchmark::State& state) {
    set_worker_count(int(state.range(2)));
}

void report(benchmark::State& state, long cliques) {
    set_worker_count(0);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["cliques"] = double(cliques);
    state.counters["time_per_clique"] =
        benchmark::Counter(double(cliques) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

template <typename Stage>
void run_lines(benchmark::State& state, Stage stage) {
    const std::string graph = graph_for(state);
    long lines = 0;
    for (auto _ : state) {
        std::istringstream in(graph);
        counting_buffer sink('\n');
        std::ostream out(&sink);
        stage(nullptr, in, out, clique_input::cliques_tab);
        lines = sink.count;
    }
    report(state, lines);
}

void BM_Lines(benchmark::State& state) {
    use_workers(state);
    run_lines(state, [](progress_sink* w, std::istream& in, std::ostream& out, clique_input f) {
        maximal_cliques(w, in, out, f);
    });
}

class counting_sink : public clique_sink {
  public:
    long count = 0;
    long members = 0;
    void clique(const int*, int n) override {
        ++count;
        members += n;
    }
};

void BM_Sink(benchmark::State& state) {
    const std::string graph = graph_for(state);
    use_workers(state);
    long cliques = 0;
    for (auto _ : state) {
        std::istringstream in(graph);
        counting_sink sink;
        maximal_cliques(nullptr, in, sink, clique_input::extendability_graph);
        cliques = sink.count;
    }
    report(state, cliques);
}

// Input and output as files, as the cliques tab has them.
template <typename Entry>
void run_entry(benchmark::State& state, Entry entry) {
    const std::string input = "cliques_bench_input.txt";
    const std::string output = "cliques_bench_output.txt";
    std::ofstream(input, std::ios::binary) << graph_for(state);
    long lines = 0;
    for (auto _ : state) {
        entry(nullptr, input.c_str(), output.c_str());
        state.PauseTiming();
        std::ifstream written(output, std::ios::binary);
        counting_buffer counter('\n');
        std::ostream(&counter) << written.rdbuf();
        lines = counter.count;
        state.ResumeTiming();
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
    report(state, lines);
}

void BM_Entry(benchmark::State& state) {
    use_workers(state);
    run_entry(state, compute_maximal_cliques);
}

void BM_ReferenceLines(benchmark::State& state) {
    run_lines(state, reference::maximal_cliques);
}
void BM_ReferenceEntry(benchmark::State& state) {
    run_entry(state, reference::compute_maximal_cliques);
}

// G(n, p) for n = 30..150 and p = 0.25..0.9, p in per mille; the denser large graphs have
// hundreds of millions of cliques and are left out. G(150, 0.7) is the cliques tab's case.
void random_graphs(benchmark::internal::Benchmark* b) {
    for (int n : {30, 60, 100, 150})
        for (int p : {250, 500, 700, 900})
            if (!(n >= 100 && p == 900)) b->Args({n, p});
}

// The same on 1 and on 8 workers.
void random_graphs_by_workers(benchmark::internal::Benchmark* b) {
    for (int n : {30, 60, 100, 150})
        for (int p : {250, 500, 700, 900})
            if (!(n >= 100 && p == 900))
                for (int workers : {1, 8}) b->Args({n, p, workers});
}

// The entry on files: a sparse, a middle and the large case.
void entry_graphs(benchmark::internal::Benchmark* b) {
    b->Args({60, 900})->Args({100, 700})->Args({150, 700});
}

void entry_graphs_by_workers(benchmark::internal::Benchmark* b) {
    for (int workers : {1, 8}) b->Args({60, 900, workers})->Args({150, 700, workers});
}

}  // namespace

BENCHMARK(BM_Lines)->Apply(random_graphs_by_workers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sink)->Apply(random_graphs_by_workers)->Unit(benchmark::kMillisecond);
// Like an extendability graph of a large case: 84 vertices, density 0.87, into a sink.
BENCHMARK(BM_Sink)->Args({84, 870, 1})->Args({84, 870, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Entry)->Apply(entry_graphs_by_workers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceLines)->Apply(random_graphs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceLines)->Args({84, 870})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceEntry)->Apply(entry_graphs)->Unit(benchmark::kMillisecond);
