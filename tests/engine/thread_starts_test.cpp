// Where the system gives fewer threads than asked for, every stage that starts workers goes on
// with those that started, down to the calling thread alone: the same files, log lines and
// failure texts as a run on one worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "cliques/cliques.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "extensions/extensions.h"
#include "extensions/good_vectors.h"
#include "extensions/star_complement.h"
#include "isomorphism/isomorphism_classes.h"
#include "test_support.h"

namespace {

struct outcome {
    std::string failure;
    std::vector<std::string> log;
    std::vector<std::string> files;  // name and content of each, in name order

    bool operator==(const outcome& o) const {
        return failure == o.failure && log == o.log && files == o.files;
    }
};

std::ostream& operator<<(std::ostream& out, const outcome& o) {
    out << "failure: " << o.failure << "\nlog:";
    for (const std::string& line : o.log) out << " [" << line << "]";
    for (const std::string& file : o.files) out << "\n" << file.substr(0, 200);
    return out;
}

// The input written to `path` in a fresh workspace, then `entry` run on it.
outcome run(const std::string& path, const std::string& input,
            const std::function<void(progress_sink*)>& entry) {
    scoped_workspace workspace;
    write_file(path, input);
    recording_sink sink;
    outcome o;
    o.failure = thrown_text([&] { entry(&sink); });
    o.log = sink.lines;
    for (const auto& item : std::filesystem::recursive_directory_iterator("."))
        if (item.is_regular_file()) {
            const std::string name = item.path().lexically_normal().string();
            o.files.push_back(name + ":\n" + read_file(name));
        }
    std::sort(o.files.begin(), o.files.end());
    return o;
}

std::string random_rows(int n, double density, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::bernoulli_distribution edge(density);
    std::vector<std::string> rows(std::size_t(n), std::string(std::size_t(n), '0'));
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (edge(random)) rows[i][j] = rows[j][i] = '1';
    std::string text;
    for (const std::string& row : rows) {
        for (const char entry : row) text.append(1, entry).append(1, ' ');
        text += '\n';
    }
    return text;
}

// Graphs repeat every 37, so that classes have several members; the first row of graph
// `damaged` holds a letter.
std::string graph_list(int graphs, int order, int damaged = 0) {
    std::string text = std::to_string(graphs) + "\n";
    for (int g = 1; g <= graphs; ++g) {
        std::string rows = random_rows(order, 0.4, std::uint32_t(g % 37));
        if (g == damaged) rows[2] = 'x';
        text += "\n" + std::to_string(g) + "\n" + rows;
    }
    return text;
}

outcome extensions(const std::string& input) {
    return run("workspace/extensions/input.txt", input, [](progress_sink* sink) {
        compute_maximal_extensions(
            sink, "workspace/extensions/input.txt", "workspace/extensions/goodvert.txt",
            "workspace/extensions/egraph.txt", "workspace/extensions/goodsets.txt",
            "workspace/extensions/maxext.txt");
    });
}

outcome cliques(const std::string& input) {
    return run("workspace/cliques/egraph.txt", input, [](progress_sink* sink) {
        compute_maximal_cliques(sink, "workspace/cliques/egraph.txt",
                                "workspace/cliques/cliques.txt");
    });
}

outcome isomorphisms(const std::string& input) {
    return run("workspace/isomorphisms/graphs.txt", input, [](progress_sink* sink) {
        compute_isomorphism_classes(sink, "workspace/isomorphisms/graphs.txt",
                                    "workspace/isomorphisms/classes.txt");
    });
}

// The good-vector search alone: its stage starts workers only for star complements of 15 and
// more vertices, whose extensions would take long.
outcome good_vectors(const std::string& input) {
    std::istringstream in(input);
    const real_matrix h = read_star_complement(in);
    good_vector_list found;
    outcome o;
    o.failure = thrown_text([&] { find_good_vectors(h, -2, found); });
    for (const good_vector& v : found) {
        std::string line;
        for (const int entry : v) line += char('0' + entry);
        o.files.push_back(line);
    }
    return o;
}

struct stage_case {
    const char* stages;
    int pipelines;  // that start workers on the way
    std::function<outcome()> run;
};

const stage_case stage_cases[] = {
    {"good vectors", 1, [] { return good_vectors(random_rows(17, 0.5, 7) + "-2\n"); }},
    {"compatibility, extension classes and their representatives", 3,
     [] {
         return extensions(
             "0 0 1 1 1 1 1\n0 0 1 1 1 0 1\n1 1 0 1 1 0 1\n1 1 1 0 1 1 1\n1 1 1 1 0 1 1\n"
             "1 0 0 1 1 0 1\n1 1 1 1 1 1 0\n-2\n");
     }},
    {"extensions stopped while the pairs are tested", 1,
     [] {
         const stage_watch stop(extensions_stage::testing_pairs, 300);
         return extensions(
             "0 0 1 1 1 1 1\n0 0 1 1 1 0 1\n1 1 0 1 1 0 1\n1 1 1 0 1 1 1\n1 1 1 1 0 1 1\n"
             "1 0 0 1 1 0 1\n1 1 1 1 1 1 0\n-2\n");
     }},
    {"extensions failing after the workers started", 2,
     [] { return extensions("0 1 0 0\n1 0 1 0\n0 1 0 1\n0 0 1 0\n7\n"); }},
    {"cliques search", 1, [] { return cliques(random_rows(100, 0.5, 100)); }},
    {"graph list reader with the classes, then the representatives", 2,
     [] { return isomorphisms(graph_list(600, 9)); }},
    {"graph list reader on a damaged list", 1,
     [] { return isomorphisms(graph_list(300, 8, 150)); }},
};

// The number of the first thread start that fails in each group.
class FailedThreadStarts : public ::testing::TestWithParam<int> {
  protected:
    void TearDown() override {
        fail_thread_starts_from(-1);
        set_worker_count(0);
    }
};

TEST_P(FailedThreadStarts, SameOutcomeAsOneWorker) {
    constexpr int asked = 8;
    for (const stage_case& c : stage_cases) {
        SCOPED_TRACE(c.stages);
        set_worker_count(1);
        const outcome expected = c.run();
        set_worker_count(asked);
        fail_thread_starts_from(GetParam());
        const outcome got = c.run();
        const long refused = fail_thread_starts_from(-1);
        EXPECT_EQ(got, expected);
        // The case means little unless each of its pipelines had a start refused.
        EXPECT_GE(refused, c.pipelines);
    }
}

INSTANTIATE_TEST_SUITE_P(FirstRefused, FailedThreadStarts, ::testing::Values(0, 1, 2, 7));

}  // namespace
