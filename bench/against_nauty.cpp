// The isomorphism tab beside nauty's own tools, on the lists the field runs: 100,000 graphs of
// order 10, 10,000 of order 40 and 2,000 of order 150, three in ten of them relabelled copies
// of an earlier one, and one graph of order 2,000. Each list is classified by the engine (wall
// time, classes) and, where nauty-shortg is installed, by shortg on the same graphs in graph6
// (wall time, classes, ratio); the single graph also by nauty-labelg. The classes file's hash
// is compared with one recorded with every spectrum from the Jacobi routine, which the spectra
// from LAPACK must give again.
// Usage: against_nauty [--threads N] [case ...]   (cases: order10 order40 order150 order2000;
//        all of them without a case named).
// The files lie under TMPDIR (or /tmp) and are removed afterwards.

#include <unistd.h>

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
#include <string>
#include <vector>

#include "core/parallel.h"
#include "core/progress_sink.h"
#include "isomorphism/isomorphism_classes.h"
#include "matrices/eigenvalue_texts.h"
#include "random_lists.h"

namespace {

namespace fs = std::filesystem;

struct quiet_sink : progress_sink {
    void append_line(const std::string&) override {}
    void undo_line() override {}
};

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
    std::uint64_t hash_before;  // of the classes file, every spectrum from the Jacobi routine
};

void run_case(const list_case& c, const fs::path& folder) {
    std::printf("%s: %d graph%s of order %d\n", c.name, c.count, c.count == 1 ? "" : "s", c.order);
    std::fflush(stdout);
    const fs::path records = folder / "graphs.txt", classes = folder / "classes.txt",
                   g6 = folder / "graphs.g6", reduced = folder / "reduced.g6";
    {
        std::ofstream records_out(records, std::ios::binary), g6_out(g6, std::ios::binary);
        write_random_list(c.order, c.count, c.seed, records_out, &g6_out);
    }
    quiet_sink sink;
    const char* failure = nullptr;
    const std::size_t fallbacks_before = spectrum_fallbacks();
    const double ours = seconds_of([&] {
        try {
            compute_isomorphism_classes(&sink, records.c_str(), classes.c_str());
        } catch (const char* text) {
            failure = text;
        }
    });
    const std::uint64_t hash = file_hash(classes);
    const std::size_t fallbacks = spectrum_fallbacks() - fallbacks_before;
    std::printf(
        "  engine: %.2f s, %ld classes, %zu spectra from the Jacobi routine%s%s; classes "
        "file %016llx, %s\n",
        ours, classes_in(classes), fallbacks, failure ? ", failed: " : "", failure ? failure : "",
        static_cast<unsigned long long>(hash),
        c.hash_before == 0      ? "no earlier hash"
        : hash == c.hash_before ? "as before"
                                : "DIFFERENT from before");
    const char* tool = c.count > 1 ? "nauty-shortg" : "nauty-labelg";
    if (on_path(tool)) {
        const std::string command =
            std::string(tool) + " -q " + g6.string() + " " + reduced.string() + " 2>/dev/null";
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
    const fs::path folder =
        fs::path(tmp ? tmp : "/tmp") / ("against_nauty." + std::to_string(getpid()));
    fs::create_directories(folder);
    std::printf("workers: %d\n", worker_count());
    for (const list_case& c : cases)
        if (chosen.empty() || std::find(chosen.begin(), chosen.end(), c.name) != chosen.end())
            run_case(c, folder);
    fs::remove_all(folder);
    return 0;
}
