// The isomorphism tab beside nauty's own tools, on the lists the field runs: 100,000 graphs of
// order 10, 10,000 of order 40 and 2,000 of order 150, three in ten of them relabelled copies
// of an earlier one, and one graph of order 2,000. Each list is classified by the engine (wall
// time, classes) and, where nauty-shortg is installed, by shortg on the same graphs in graph6
// (wall time, classes, ratio); the single graph also by nauty-labelg. The classes file's hash
// is compared with the one the engine gave before its spectra came from LAPACK.
// Usage: against_nauty [--threads N] [case ...]   (cases: order10 order40 order150, and
//        order2000 when named).
// The files lie under TMPDIR (or /tmp) and are removed afterwards.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/parallel.h"
#include "core/progress_sink.h"
#include "isomorphism/isomorphism_classes.h"

namespace {

namespace fs = std::filesystem;

struct quiet_sink : progress_sink {
    void append_line(const std::string&) override {}
    void undo_line() override {}
};

using adjacency = std::vector<char>;  // n * n

// count graphs of order n, G(n, 1/2), three in ten relabelled copies of an earlier one.
std::vector<adjacency> make_list(int n, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::bernoulli_distribution edge(0.5);
    std::vector<adjacency> list;
    std::vector<std::size_t> originals;
    for (int g = 0; g < count; ++g) {
        adjacency a(std::size_t(n) * n, 0);
        if (!originals.empty() && std::uniform_int_distribution<int>(0, 9)(random) < 3) {
            const adjacency& base = list[originals[std::uniform_int_distribution<std::size_t>(
                0, originals.size() - 1)(random)]];
            std::vector<int> p(static_cast<std::size_t>(n));
            std::iota(p.begin(), p.end(), 0);
            std::shuffle(p.begin(), p.end(), random);
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    a[std::size_t(p[i]) * n + p[j]] = base[std::size_t(i) * n + j];
        } else {
            for (int i = 0; i < n; ++i)
                for (int j = i + 1; j < n; ++j)
                    a[std::size_t(i) * n + j] = a[std::size_t(j) * n + i] = edge(random);
            originals.push_back(list.size());
        }
        list.push_back(std::move(a));
    }
    return list;
}

void write_records(const std::vector<adjacency>& list, int n, const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    std::string row;
    for (std::size_t g = 0; g < list.size(); ++g) {
        out << g + 1 << "\n\n";
        for (int i = 0; i < n; ++i) {
            row.clear();
            for (int j = 0; j < n; ++j) row += list[g][std::size_t(i) * n + j] ? "1 " : "0 ";
            out << row << '\n';
        }
        out << '\n';
    }
}

// graph6, as nauty's tools read it: the order, then the upper triangle column by column, six
// bits a character.
void write_graph6(const std::vector<adjacency>& list, int n, const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    std::string line;
    for (const adjacency& a : list) {
        line.clear();
        if (n <= 62) {
            line += char(63 + n);
        } else {
            line += char(126);
            for (int shift = 12; shift >= 0; shift -= 6) line += char(63 + ((n >> shift) & 63));
        }
        int bits = 0, value = 0;
        for (int j = 1; j < n; ++j)
            for (int i = 0; i < j; ++i) {
                value = (value << 1) | (a[std::size_t(i) * n + j] ? 1 : 0);
                if (++bits == 6) {
                    line += char(63 + value);
                    bits = value = 0;
                }
            }
        if (bits) line += char(63 + (value << (6 - bits)));
        out << line << '\n';
    }
}

std::uint64_t file_hash(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (std::istreambuf_iterator<char> c(in), end; c != end; ++c)
        h = (h ^ std::uint8_t(*c)) * 1099511628211ull;
    return h;
}

long lines_of(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n');
}

// Classes in the engine's file: the lines of the listing, between its heading and the
// representatives.
long classes_in(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    long classes = 0;
    while (std::getline(in, line)) {
        if (line.find("The represents are") != std::string::npos) break;
        if (!line.empty() && line.front() == '{') ++classes;
    }
    return classes;
}

double seconds_of(const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool on_path(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct list_case {
    const char* name;
    int order;
    int count;
    unsigned seed;
    std::uint64_t hash_before;  // of the classes file, before the spectra came from LAPACK
};

void run_case(const list_case& c, const fs::path& folder) {
    std::printf("%s: %d graph%s of order %d\n", c.name, c.count, c.count == 1 ? "" : "s",
                c.order);
    std::fflush(stdout);
    const std::vector<adjacency> list = make_list(c.order, c.count, c.seed);
    const fs::path records = folder / "graphs.txt", classes = folder / "classes.txt",
                   g6 = folder / "graphs.g6", reduced = folder / "reduced.g6";
    write_records(list, c.order, records);
    write_graph6(list, c.order, g6);
    quiet_sink sink;
    const char* failure = nullptr;
    const double ours = seconds_of([&] {
        try {
            compute_isomorphism_classes(&sink, records.c_str(), classes.c_str());
        } catch (const char* text) {
            failure = text;
        }
    });
    const std::uint64_t hash = file_hash(classes);
    std::printf("  engine: %.2f s, %ld classes%s%s; classes file %016llx, %s\n", ours,
                classes_in(classes), failure ? ", failed: " : "", failure ? failure : "",
                static_cast<unsigned long long>(hash),
                c.hash_before == 0        ? "no earlier hash"
                : hash == c.hash_before   ? "as before"
                                          : "DIFFERENT from before");
    const char* tool = c.count > 1 ? "nauty-shortg" : "nauty-labelg";
    if (on_path(tool)) {
        const std::string command = std::string(tool) + " -q " + g6.string() + " " +
                                    reduced.string() + " 2>/dev/null";
        int status = 0;
        const double theirs = seconds_of([&] { status = std::system(command.c_str()); });
        std::printf("  %s: %.2f s, %ld graphs out%s; engine / %s = %.2f\n", tool, theirs,
                    lines_of(reduced), status ? " (failed)" : "", tool, ours / theirs);
    } else {
        std::printf("  %s not installed\n", tool);
    }
    std::fflush(stdout);
    for (const fs::path& p : {records, classes, g6, reduced}) fs::remove(p);
}

}  // namespace

int main(int argc, char** argv) {
    int threads = 0;
    std::vector<std::string> chosen;
    for (int a = 1; a < argc; ++a) {
        if (std::strcmp(argv[a], "--threads") == 0 && a + 1 < argc)
            threads = std::atoi(argv[++a]);
        else
            chosen.push_back(argv[a]);
    }
    set_worker_count(threads);
    const list_case cases[] = {
        {"order10", 10, 100000, 10, 0x515dc50c98f55ed4ull},
        {"order40", 40, 10000, 40, 0xebe647108e13d122ull},
        {"order150", 150, 2000, 150, 0xe42cd04d7f85af25ull},
        {"order2000", 2000, 1, 2000, 0},
    };
    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp ? tmp : "/tmp") / ("against_nauty." + std::to_string(getpid()));
    fs::create_directories(folder);
    std::printf("workers: %d\n", worker_count());
    // The order-2,000 graph's spectrum still takes the Jacobi routine's O(n^4): only when named.
    for (const list_case& c : cases)
        if (chosen.empty() ? c.count > 1
                           : std::find(chosen.begin(), chosen.end(), c.name) != chosen.end())
            run_case(c, folder);
    fs::remove_all(folder);
    return 0;
}
