// The good vector search and the compatibility test at research scale: K1,22 for 2 (the star
// with 22 leaves, 2^23 - 1 candidates), K8 and C3 + C5 for -2, read from the input files next
// to this one. Wall time, threads and the process's peak memory are reported per case; run one
// case a process (--benchmark_filter) for a peak that is the case's own. The reference cases
// compare the lists with the plain one-at-a-time search (minutes each).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/parallel.h"
#include "core/progress_sink.h"
#include "core/stop.h"
#include "extensions/compatibility.h"
#include "extensions/extensions.h"
#include "extensions/good_vectors.h"
#include "extensions/star_complement.h"
#include "good_vectors_reference.h"
#include "matrices/real_matrix.h"

namespace {
struct star_complement_input {
    real_matrix h;
    long double mu = 0;
};

star_complement_input read_input(const char* name) {
    const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / name;
    std::ifstream in(path);
    star_complement_input input;
    input.h = read_star_complement(in);
    in >> input.mu;
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return input;
}

// The star K1,leaves, centre first, and `isolated` isolated vertices after it.
real_matrix star_and_isolated(int leaves, int isolated) {
    real_matrix h(1 + leaves + isolated, 0);
    for (int j = 2; j <= leaves + 1; ++j) h.element(1, j) = 1;
    return h;
}

double peak_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void report(benchmark::State& state, int threads, std::size_t found) {
    state.counters["threads"] = threads;
    state.counters["found"] = double(found);
    state.counters["peak_MiB"] = peak_mib();
}

// For K1,22 and 2, a new vertex joined to the centre (c = 1 or 0) and to j leaves gives 2 an
// eigenvector exactly when (22 - 4)(j - 4) = (j + 2c)^2: c = 0 and j = 6 or 12. The list in
// counter order follows, 74,613 + 646,646 vectors.
bool is_the_list_of_k1_22(const good_vector_list& good) {
    std::size_t next = 0;
    for (std::uint32_t bits = 1; bits < (1u << 23); ++bits) {
        const int leaves = __builtin_popcount(bits >> 1);
        if ((bits & 1) || (leaves != 6 && leaves != 12)) continue;
        if (next == good.size()) return false;
        for (int k = 0; k < 23; ++k)
            if (good[next][k] != int((bits >> k) & 1)) return false;
        ++next;
    }
    return next == good.size();
}

void good_vector_search(benchmark::State& state, const char* name) {
    const star_complement_input input = read_input(name);
    const int threads = int(state.range(0));
    set_worker_count(threads);
    good_vector_list good;
    for (auto _ : state) {
        good.clear();
        find_good_vectors(input.h, input.mu, good);
    }
    set_worker_count(0);
    if (std::string(name) == "k1_22.txt" && !is_the_list_of_k1_22(good))
        state.SkipWithError("not the good vectors of K1,22");
    report(state, threads, good.size());
}

void compatibility_test(benchmark::State& state, const char* name) {
    const star_complement_input input = read_input(name);
    good_vector_list good;
    find_good_vectors(input.h, input.mu, good);
    const int threads = int(state.range(0));
    set_worker_count(threads);
    std::size_t pairs = 0;
    for (auto _ : state) {
        real_matrix extendable, pair_adjacency;
        test_compatibility(input.h, input.mu, good, extendable, pair_adjacency);
        state.PauseTiming();
        pairs = 0;
        for (int p = 1; p <= extendable.order(); ++p)
            for (int q = 1; q < p; ++q) pairs += extendable.element(p, q) != 0;
        state.ResumeTiming();
    }
    set_worker_count(0);
    report(state, threads, pairs);
    state.counters["good_vectors"] = double(good.size());
}

class null_sink : public progress_sink {
  public:
    void append_line(const std::string&) override {}
    void undo_line() override {}
};

// K1,22's 721,259 good vectors need two matrices of 8.3 TB: the whole computation ends at the
// pair stage at once, with the good vectors file written and the extendability graph file
// never opened.
void whole_computation_beyond_memory(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "kavrel_k1_22_bench";
    fs::create_directories(folder);
    const fs::path input = fs::path(__FILE__).parent_path() / "k1_22.txt";
    const std::string good_vert = (folder / "goodvert.txt").string();
    const std::string e_graph = (folder / "egraph.txt").string();
    const std::string good_sets = (folder / "goodsets.txt").string();
    const std::string max_ext = (folder / "maxext.txt").string();
    std::size_t lines = 0;
    for (auto _ : state) {
        fs::remove(e_graph);
        null_sink sink;
        try {
            compute_maximal_extensions(&sink, input.c_str(), good_vert.c_str(), e_graph.c_str(),
                                       good_sets.c_str(), max_ext.c_str());
            state.SkipWithError("the computation took the memory");
        } catch (const std::bad_alloc&) {
        }
        state.PauseTiming();
        std::ifstream written(good_vert);
        std::string line;
        for (lines = 0; std::getline(written, line);) ++lines;
        if (lines != 721259) state.SkipWithError("the good vectors file is not complete");
        if (fs::exists(e_graph)) state.SkipWithError("the extendability graph file was opened");
        state.ResumeTiming();
    }
    fs::remove_all(folder);
    report(state, worker_count(), lines);
}

// From the stop request to the return of the search, every worker busy.
void stop_latency(benchmark::State& state) {
    const star_complement_input input = read_input("k1_22.txt");
    double worst = 0;
    for (auto _ : state) {
        std::atomic<bool> stopped{false};
        std::chrono::steady_clock::time_point returned;
        std::thread search([&] {
            good_vector_list good;
            try {
                find_good_vectors(input.h, input.mu, good);
            } catch (const char*) {
                stopped = true;
            }
            returned = std::chrono::steady_clock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const auto requested = std::chrono::steady_clock::now();
        stop_flag = true;
        search.join();
        stop_flag = false;
        if (!stopped) state.SkipWithError("the search was not stopped");
        const double ms = std::chrono::duration<double, std::milli>(returned - requested).count();
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["worst_ms"] = worst;
    state.counters["threads"] = worker_count();
}

// The eigenvalue routine alone on a graph of order 300 (about 20 s to the end).
void eigenvalue_stop_latency(benchmark::State& state) {
    const int n = int(state.range(0));
    real_matrix a(n, 0);
    unsigned x = 2026;
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            x = x * 1103515245u + 12345u;
            a.element(i, j) = (x >> 16) & 1;
        }
    double worst = 0;
    for (auto _ : state) {
        std::chrono::steady_clock::time_point returned;
        std::thread routine([&] {
            try {
                benchmark::DoNotOptimize(a.eigenvalues());
            } catch (const char*) {
            }
            returned = std::chrono::steady_clock::now();
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto requested = std::chrono::steady_clock::now();
        stop_flag = true;
        routine.join();
        stop_flag = false;
        const double ms = std::chrono::duration<double, std::milli>(returned - requested).count();
        worst = std::max(worst, ms);
        state.SetIterationTime(ms / 1000);
    }
    state.counters["worst_ms"] = worst;
}

// Against the plain search: the same list, hence the same goodvert.txt. Stars below K1,20
// have no good vector for 2, so K1,10 and some isolated vertices for 1 (t = 17 to 19,
// hundreds of good vectors) stand in for them.
void same_as_reference(benchmark::State& state) {
    const int t = int(state.range(0));
    const real_matrix h = star_and_isolated(10, t - 11);
    good_vector_list fast;
    good_vector_list plain;
    double fast_s = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        find_good_vectors(h, 1, fast);
        const auto middle = std::chrono::steady_clock::now();
        reference::find_good_vectors(h, 1, plain);
        const auto end = std::chrono::steady_clock::now();
        fast_s = std::chrono::duration<double>(middle - start).count();
        state.counters["reference_s"] = std::chrono::duration<double>(end - middle).count();
    }
    if (fast != plain) state.SkipWithError("the lists differ");
    state.counters["fast_s"] = fast_s;
    state.counters["found"] = double(fast.size());
    state.counters["threads"] = worker_count();
}
// The plain pair test, one pair after another, for the figures before.
void reference_compatibility_test(benchmark::State& state, const char* name) {
    const star_complement_input input = read_input(name);
    good_vector_list good;
    find_good_vectors(input.h, input.mu, good);
    const int k = int(good.size());
    for (auto _ : state) {
        real_matrix extendable(k, 0);
        real_matrix pair_adjacency(k, 0);
        reference::test_compatibility(input.h, input.mu, good, extendable, pair_adjacency);
    }
    report(state, 1, good.size());
}
BENCHMARK_CAPTURE(reference_compatibility_test, k8, "k8.txt")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reference_compatibility_test, c3_c5, "c3_c5.txt")->Unit(benchmark::kMillisecond);
BENCHMARK(same_as_reference)->DenseRange(17, 19)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_CAPTURE(good_vector_search, k1_22, "k1_22.txt")
    ->Arg(8)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(good_vector_search, k8, "k8.txt")
    ->Arg(8)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(good_vector_search, c3_c5, "c3_c5.txt")
    ->Arg(8)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compatibility_test, k8, "k8.txt")
    ->Arg(8)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(compatibility_test, c3_c5, "c3_c5.txt")
    ->Arg(8)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(whole_computation_beyond_memory)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(stop_latency)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(eigenvalue_stop_latency)
    ->Arg(300)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
}  // namespace
