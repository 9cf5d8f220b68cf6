// The cases researchers run, each in a child process of its own so that its peak memory is its
// own: the maximal extensions of K8 and of C3 + C5 for -2, the good-vector search of K1,22 for 2,
// the cliques tab on G(150, 0.7), the isomorphism tab on 100,000 graphs of order 10, on one
// graph of order 5,000, on lists of one long row 1 (20 and 80 MB), and on lists of 1,048,965
// graphs of order 16 (as many as C3 + C5 has extension graphs) and of 10,000,000 of order 10;
// and the spectrum of one G(n, 1/2) of order 2,000 and 5,000 as the classes print it, checked
// against LAPACK's dsyev.
// Usage: research_scale [--threads N] [--stop-after S [--stops K]] [case ...]
//        (cases: k8 c3c5 k1_22 cliques isomorphism order5000 list1m list10m row20 row80
//        spectrum2000 spectrum5000). Without --threads the engine chooses, as the program does,
//        one worker per CPU the process may use. With --stop-after, a stop is requested S
//        seconds into the case and the time until the computation has returned is printed;
//        with --stops, K runs are stopped at S/K, 2S/K, ..., S and the distribution of those
//        times is printed. The workspaces lie under TMPDIR (or /tmp): TMPDIR=/dev/shm puts the
//        output files on tmpfs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "cliques/cliques.h"
#include "core/parallel.h"
#include "core/progress_sink.h"
#include "core/real_format.h"
#include "core/stop.h"
#include "core/text_file.h"
#include "extensions/extensions.h"
#include "extensions/good_vectors.h"
#include "extensions/star_complement.h"
#include "isomorphism/isomorphism_classes.h"
#include "matrices/eigenvalue_texts.h"
#include "matrices/real_matrix.h"
#include "random_lists.h"

namespace fs = std::filesystem;

namespace {

// Progress lines are dropped, so neither printing nor storing them enters a case's time or memory.
class quiet_sink : public progress_sink {
  public:
    void append_line(const std::string&) override {}
    void undo_line() override {}
};

// Making a case's input is not part of its time: each case calls this just before the
// computation.
std::atomic<bool> timing{false};
// A plain variable shared by two threads: the case writes it before it sets timing, and the
// stopper thread reads it only after it has seen timing true.
std::chrono::steady_clock::time_point timing_since;

// The order matters: storing the flag first could let the stopper read a start time that is not
// yet written.
void start_timing() {
    timing_since = std::chrono::steady_clock::now();
    timing.store(true);
}

std::string bench_file(const char* name) {
    return std::string(KAVREL_BENCH_DIR) + "/" + name;
}

// A workspace of its own under the system's temporary folder, the current directory while the
// case runs.
fs::path enter_workspace(const std::string& name) {
    // The folder name is the same on each run, so what an earlier run left is removed first;
    // copy_file would otherwise fail on an input.txt that already exists.
    const fs::path root = fs::temp_directory_path() / ("kavrel-bench-" + name);
    fs::remove_all(root);
    for (const char* area : {"extensions", "cliques", "isomorphisms"})
        fs::create_directories(root / "workspace" / area);
    // Cases run in a forked child, so this changes the child's directory only, and the relative
    // workspace paths below resolve inside root.
    fs::current_path(root);
    return root;
}

// The error_code overload keeps an absent output file from throwing; any error in getting the size
// prints as missing.
std::string describe_file(const char* path) {
    std::error_code e;
    const auto size = fs::file_size(path, e);
    return e ? std::string("missing") : std::to_string(size) + " bytes";
}

void extensions_case(const char* input_name) {
    enter_workspace(input_name);
    fs::copy_file(bench_file(input_name), "workspace/extensions/input.txt");
    quiet_sink sink;
    start_timing();
    compute_maximal_extensions(
        &sink, "workspace/extensions/input.txt", "workspace/extensions/goodvert.txt",
        "workspace/extensions/egraph.txt", "workspace/extensions/goodsets.txt",
        "workspace/extensions/maxext.txt");
    std::printf("  maximal extensions file %s, good sets file %s\n",
                describe_file("workspace/extensions/maxext.txt").c_str(),
                describe_file("workspace/extensions/goodsets.txt").c_str());
}

// Needs no workspace, since it writes no file. The input holds the matrix first and mu after it in
// the same stream, so the two reads cannot change places.
void good_vectors_case() {
    text_input_file in(bench_file("k1_22.txt").c_str());
    const real_matrix h = read_star_complement(in);
    long double mu;
    in >> mu;
    good_vector_list found;
    start_timing();
    find_good_vectors(h, mu, found);
    std::printf("  %zu good vectors\n", found.size());
}

void cliques_case() {
    enter_workspace("cliques");
    const int n = 150;
    std::mt19937 random(150070);
    std::bernoulli_distribution edge(0.7);
    // Entry j sits at column 2j with a space after it, and the row's last space becomes the line
    // end. For n = 150 a row has 300 characters, the last entry at 298 and the newline at 299.
    std::vector<std::string> rows(n, std::string(2 * n, ' '));
    for (int i = 0; i < n; ++i) {
        rows[i][2 * n - 1] = '\n';
        rows[i][2 * i] = '0';
        // Each pair is drawn once and written to both rows, which keeps the matrix symmetric; row
        // j's columns below its diagonal were filled by the earlier rows.
        for (int j = i + 1; j < n; ++j) rows[i][2 * j] = rows[j][2 * i] = edge(random) ? '1' : '0';
    }
    {
        // The block closes the stream, so the whole text is in the file before the computation
        // opens it.
        std::ofstream out("workspace/cliques/egraph.txt", std::ios::binary);
        for (const std::string& row : rows) out << row;
    }
    quiet_sink sink;
    start_timing();
    compute_maximal_cliques(&sink, "workspace/cliques/egraph.txt", "workspace/cliques/cliques.txt");
    std::printf("  cliques file %s\n", describe_file("workspace/cliques/cliques.txt").c_str());
}

void isomorphism_case() {
    enter_workspace("isomorphism");
    {
        std::ofstream out("workspace/isomorphisms/graphs.txt", std::ios::binary);
        write_random_list(10, 100000, 100010, out);
    }
    quiet_sink sink;
    start_timing();
    compute_isomorphism_classes(&sink, "workspace/isomorphisms/graphs.txt",
                                "workspace/isomorphisms/classes.txt");
    std::printf("  classes file %s\n", describe_file("workspace/isomorphisms/classes.txt").c_str());
}

// A list of `graphs` graphs of order n, each a relabelled copy of one of `classes` random
// graphs, written into the workspace and removed after the run: the stage's memory should follow
// its classes, not the length of the list.
void relabelled_list_case(const char* name, int graphs, int n, int classes) {
    const fs::path root = enter_workspace(name);
    std::mt19937 random(std::uint32_t(graphs) ^ std::uint32_t(n * 7919));
    std::bernoulli_distribution edge(0.5);
    std::vector<std::vector<char>> bases(std::size_t(classes), std::vector<char>(n * n, 0));
    for (std::vector<char>& a : bases)
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) a[i * n + j] = a[j * n + i] = edge(random);
    {
        std::ofstream out("workspace/isomorphisms/graphs.txt", std::ios::binary);
        std::vector<int> p(n);
        std::iota(p.begin(), p.end(), 0);
        std::uniform_int_distribution<std::size_t> pick(0, bases.size() - 1);
        std::string text;
        for (int g = 1; g <= graphs; ++g) {
            const std::vector<char>& base = bases[g <= classes ? std::size_t(g - 1) : pick(random)];
            std::shuffle(p.begin(), p.end(), random);
            text += std::to_string(g);
            text += "\n\n";
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) text += base[p[i] * n + p[j]] ? "1 " : "0 ";
                text += '\n';
            }
            text += '\n';
            if (text.size() > (std::size_t(1) << 20)) {
                out.write(text.data(), std::streamsize(text.size()));
                text.clear();
            }
        }
        out.write(text.data(), std::streamsize(text.size()));
    }
    std::printf("  list file %s\n", describe_file("workspace/isomorphisms/graphs.txt").c_str());
    quiet_sink sink;
    start_timing();
    compute_isomorphism_classes(&sink, "workspace/isomorphisms/graphs.txt",
                                "workspace/isomorphisms/classes.txt");
    std::printf("  classes file %s\n", describe_file("workspace/isomorphisms/classes.txt").c_str());
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(root);
}

void large_graph_case() {
    enter_workspace("order5000");
    const int n = 5000;
    std::mt19937 random(5000);
    std::bernoulli_distribution edge(0.5);
    std::vector<char> a(std::size_t(n) * n, 0);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            a[std::size_t(i) * n + j] = a[std::size_t(j) * n + i] = edge(random);
    {
        std::ofstream out("workspace/isomorphisms/graphs.txt", std::ios::binary);
        out << "1\n\n";
        std::string row(2 * std::size_t(n), ' ');
        row.back() = '\n';
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j)
                row[2 * std::size_t(j)] = a[std::size_t(i) * n + j] ? '1' : '0';
            out << row;
        }
    }
    quiet_sink sink;
    start_timing();
    compute_isomorphism_classes(&sink, "workspace/isomorphisms/graphs.txt",
                                "workspace/isomorphisms/classes.txt");
}

extern "C" void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda,
                       double* w, double* work, const int* lwork, int* info, std::size_t,
                       std::size_t);

// The random G(n, 1/2) of the spectrum cases, cell (i, j) for i < j, row by row.
template <class Cell>
void random_half_graph(int n, Cell cell) {
    std::mt19937 random(static_cast<unsigned>(n));
    std::bernoulli_distribution edge(0.5);
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) cell(i, j, edge(random));
}

std::string printed(long double x) {
    return format_real(round_to_12_decimals(x));
}

// The new path's texts where its bound makes them certain, LAPACK's values and their bound as
// they stand otherwise; then dsyev's values, found apart, printed the same way.
void spectrum_case(int n) {
    std::vector<std::string> texts;
    spectrum_bounds bounds;
    bool certain;
    {
        real_matrix m = real_matrix::zeros_until_stopped(n);
        random_half_graph(n, [&m](int i, int j, bool e) { m.element(i + 1, j + 1) = e; });
        start_timing();
        certain = certain_spectrum_texts(m, texts, &bounds);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - timing_since).count();
    std::printf(
        "  LAPACK path %.2f s; bound %Lg (LAPACK) + %Lg (Jacobi); %s, %zu of %d values "
        "in doubt under the Jacobi routine's bound, %zu of them printed from the eigenvalue\n",
        seconds, bounds.lapack, bounds.jacobi,
        certain ? "printed from it" : "the Jacobi routine would be run", bounds.in_doubt, n,
        bounds.from_eigenvalue);
    std::vector<double> a(std::size_t(n) * n, 0);
    random_half_graph(n, [&a, n](int i, int j, bool e) { a[std::size_t(j) * n + i] = e; });
    std::vector<double> w(static_cast<std::size_t>(n));
    int info = 0;
    int lwork = -1;
    double size = 0;
    dsyev_("N", "U", &n, a.data(), &n, w.data(), &size, &lwork, &info, 1, 1);
    lwork = int(size);
    std::vector<double> work(static_cast<std::size_t>(lwork));
    dsyev_("N", "U", &n, a.data(), &n, w.data(), work.data(), &lwork, &info, 1, 1);
    // The texts printed, where certain, else LAPACK's values as printed, against dsyev's.
    int differing = 0;
    double largest = 0;
    for (int j = 0; j < n; ++j) {
        const double value = bounds.values[std::size_t(j)];
        largest = std::max(largest, std::fabs(value - w[std::size_t(j)]));
        const std::string ours = certain ? texts[std::size_t(j)] : printed(value);
        if (ours != printed(w[std::size_t(j)])) ++differing;
    }
    std::printf("  dsyev (info %d): %d of %d %s differ, largest difference of values %.3g\n",
                info, differing, n, certain ? "printed texts" : "values as printed", largest);
}

// A list whose row 1 declares `zeros` + 1 vertices and which ends there: the stage fails once
// it has read the row, and its memory should follow the 2 bytes an entry it read.
void long_first_row_case(int zeros) {
    enter_workspace("long-first-row");
    {
        std::ofstream out("workspace/isomorphisms/graphs.txt", std::ios::binary);
        out << "1\n\n0";
        std::string chunk;
        for (int k = 0; k < 1 << 15; ++k) chunk += " 0";
        for (int left = zeros; left > 0;) {
            const int here = std::min(left, int(chunk.size() / 2));
            out.write(chunk.data(), 2 * std::streamsize(here));
            left -= here;
        }
        out << '\n';
    }
    std::printf("  list file %s\n", describe_file("workspace/isomorphisms/graphs.txt").c_str());
    quiet_sink sink;
    start_timing();
    compute_isomorphism_classes(&sink, "workspace/isomorphisms/graphs.txt",
                                "workspace/isomorphisms/classes.txt");
}

struct bench_case {
    const char* name;
    const char* what;
    std::function<void()> run;
};

// The case as run in a child: its wall time and peak resident memory are its own. With
// stop_after, a stop is requested that many seconds in; the milliseconds until the computation
// returned (or -1 when it ended before the stop) go to report, when given, and are printed.
[[noreturn]] void run_in_child(const bench_case& c, int threads, double stop_after, int report) {
    set_worker_count(threads);
    std::chrono::steady_clock::time_point requested{};
    std::atomic<bool> ended{false};
    std::thread stopper;
    if (stop_after > 0)
        stopper = std::thread([&] {
            while (!timing.load() && !ended.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (ended.load()) return;
            std::this_thread::sleep_until(timing_since +
                                          std::chrono::duration_cast<std::chrono::nanoseconds>(
                                              std::chrono::duration<double>(stop_after)));
            requested = std::chrono::steady_clock::now();
            stop_flag.store(true);
        });
    const char* failure = nullptr;
    try {
        c.run();
    } catch (const char* text) {
        failure = text;
    }
    const auto end = std::chrono::steady_clock::now();
    ended.store(true);
    if (stopper.joinable()) stopper.join();
    const double seconds = std::chrono::duration<double>(end - timing_since).count();
    double latency = -1;
    if (stop_after > 0 && failure && stop_flag.load()) {
        latency = std::chrono::duration<double, std::milli>(end - requested).count();
        std::printf("  stop requested at %.2f s, computation returned %.1f ms later\n",
                    std::chrono::duration<double>(requested - timing_since).count(), latency);
    }
    if (report >= 0 && write(report, &latency, sizeof latency) != sizeof latency) std::_Exit(1);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("  %s, wall %.2f s, peak memory %.1f MiB, %d worker threads\n",
                failure ? failure : "completed", seconds, usage.ru_maxrss / 1024.0, worker_count());
    std::fflush(stdout);
    std::_Exit(0);
}

void measure(const bench_case& c, int threads, double stop_after) {
    std::printf("%s: %s\n", c.name, c.what);
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) run_in_child(c, threads, stop_after, -1);
    int status = 0;
    waitpid(child, &status, 0);
}

// Stops spread evenly over the first `within` seconds of the case, each in a child of its own.
void measure_stops(const bench_case& c, int threads, double within, int stops) {
    std::printf("%s: %s, %d stops in its first %.2f s\n", c.name, c.what, stops, within);
    std::fflush(stdout);
    std::vector<double> latencies;
    int ended_first = 0;
    for (int k = 1; k <= stops; ++k) {
        int channel[2];
        if (pipe(channel) != 0) return;
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            if (std::freopen("/dev/null", "w", stdout) == nullptr) std::_Exit(1);
            run_in_child(c, threads, within * k / stops, channel[1]);
        }
        close(channel[1]);
        double latency = -1;
        if (read(channel[0], &latency, sizeof latency) != sizeof latency) latency = -1;
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        if (latency < 0)
            ++ended_first;
        else
            latencies.push_back(latency);
    }
    std::sort(latencies.begin(), latencies.end());
    const auto over = [&](double ms) {
        return std::count_if(latencies.begin(), latencies.end(), [ms](double v) { return v > ms; });
    };
    if (!latencies.empty())
        std::printf(
            "  %zu stopped: min %.1f ms, median %.1f ms, max %.1f ms; over 80 ms: %ld, "
            "over 100 ms: %ld\n",
            latencies.size(), latencies.front(), latencies[latencies.size() / 2], latencies.back(),
            long(over(80)), long(over(100)));
    std::printf("  %d ended before their stop; %d worker threads\n", ended_first, worker_count());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 0;
    double stop_after = 0;
    int stops = 1;
    std::vector<std::string> chosen;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--threads") == 0 && a + 1 < argc)
            threads = std::atoi(argv[++a]);
        else if (std::strcmp(argv[a], "--stop-after") == 0 && a + 1 < argc)
            stop_after = std::atof(argv[++a]);
        else if (std::strcmp(argv[a], "--stops") == 0 && a + 1 < argc)
            stops = std::atoi(argv[++a]);
        else
            chosen.push_back(argv[a]);
    }
    const std::vector<bench_case> cases = {
        {"k8", "maximal extensions of K8 for -2", [] { extensions_case("k8.txt"); }},
        {"c3c5", "maximal extensions of C3 + C5 for -2", [] { extensions_case("c3_c5.txt"); }},
        {"k1_22", "good vectors of K1,22 for 2", good_vectors_case},
        {"cliques", "maximal cliques of G(150, 0.7)", cliques_case},
        {"isomorphism", "isomorphism classes of 100,000 graphs of order 10", isomorphism_case},
        {"order5000", "isomorphism tab on one graph of order 5,000", large_graph_case},
        {"list1m", "isomorphism classes of 1,048,965 graphs of order 16 in 200 classes",
         [] { relabelled_list_case("list1m", 1048965, 16, 200); }},
        {"list10m", "isomorphism classes of 10,000,000 graphs of order 10 in 1,000 classes",
         [] { relabelled_list_case("list10m", 10000000, 10, 1000); }},
        {"row20", "isomorphism tab on one row of 10,000,000 zeros",
         [] { long_first_row_case(10000000); }},
        {"row80", "isomorphism tab on one row of 40,000,000 zeros",
         [] { long_first_row_case(40000000); }},
        {"spectrum2000", "spectrum of one G(2000, 1/2)", [] { spectrum_case(2000); }},
        {"spectrum5000", "spectrum of one G(5000, 1/2)", [] { spectrum_case(5000); }},
    };
    set_worker_count(threads);
    std::printf("machine: %u cores; workers %s: %d\n", std::thread::hardware_concurrency(),
                threads ? "asked" : "chosen for the CPUs this process may use", worker_count());
    for (const bench_case& c : cases) {
        if (!chosen.empty() && std::find(chosen.begin(), chosen.end(), c.name) == chosen.end())
            continue;
        if (stops > 1 && stop_after > 0)
            measure_stops(c, threads, stop_after, stops);
        else
            measure(c, threads, stop_after);
    }
    return 0;
}
