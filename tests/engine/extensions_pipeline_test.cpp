// The streaming maximal extensions computation against the one that wrote every clique and
// every extension graph to a file and classified them one at a time: the same files, log lines
// and failure texts on random star complements, for any number of workers, and after a stop in
// each stage.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "core/stop.h"
#include "extensions/extensions.h"
#include "extensions_reference.h"
#include "test_support.h"

namespace {

constexpr const char* outputs[] = {
    "workspace/extensions/goodvert.txt", "workspace/extensions/egraph.txt",
    "workspace/extensions/goodsets.txt", "workspace/extensions/maxext.txt"};
constexpr const char* input_path = "workspace/extensions/input.txt";

struct outcome {
    std::string failure;
    std::vector<std::string> log;
    std::vector<std::string> files;  // the four outputs, then what else the folders hold

    bool operator==(const outcome& o) const {
        return failure == o.failure && log == o.log && files == o.files;
    }
};

std::ostream& operator<<(std::ostream& out, const outcome& o) {
    out << "failure: " << o.failure << "\nlog:";
    for (const std::string& line : o.log) out << " [" << line << "]";
    for (std::size_t k = 0; k < o.files.size(); ++k) out << "\nfile " << k << ": " << o.files[k];
    return out;
}

using entry_function = void (*)(progress_sink*, const char*, const char*, const char*, const char*,
                                const char*);

// A stop requested as the stage starts, or at the given poll after that.
struct stop_point {
    extensions_stage stage;
    long poll;
};

// One run in a fresh workspace whose outputs hold an earlier computation's text.
outcome run(entry_function entry, const std::string& input, const stop_point* stop = nullptr) {
    scoped_workspace workspace;
    write_file(input_path, input);
    for (const char* out : outputs) write_file(out, std::string("earlier ") + out + "\n");
    std::unique_ptr<stage_watch> watch;
    if (stop) watch = std::make_unique<stage_watch>(stop->stage, stop->poll);
    outcome o;
    recording_sink sink;
    o.failure = thrown_text(
        [&] { entry(&sink, input_path, outputs[0], outputs[1], outputs[2], outputs[3]); });
    watch.reset();
    stop_flag = false;
    o.log = sink.lines;
    for (const char* out : outputs) o.files.push_back(read_file(out));
    // Nothing else may be left behind, in the workspace or beside it.
    for (const auto& item : std::filesystem::recursive_directory_iterator("."))
        if (item.is_regular_file()) {
            const std::string name = item.path().lexically_normal().string();
            bool known = name == input_path;
            for (const char* out : outputs) known = known || name == out;
            if (!known) o.files.push_back("left behind: " + name);
        }
    return o;
}

std::string random_star_complement(std::mt19937& random) {
    static const char* const eigenvalues[] = {"1",
                                              "-2",
                                              "2",
                                              "-3",
                                              "3",
                                              "1.4142135623730951",
                                              "0.6180339887498949",
                                              "-1.618033988749895",
                                              "-2.414213562373095",
                                              "0.5"};
    const int t = std::uniform_int_distribution<int>(1, 7)(random);
    const double density = std::uniform_real_distribution<double>(0.2, 0.8)(random);
    std::vector<std::vector<int>> a(std::size_t(t), std::vector<int>(std::size_t(t), 0));
    std::bernoulli_distribution edge(density);
    for (int i = 0; i < t; ++i)
        for (int j = i + 1; j < t; ++j) a[i][j] = a[j][i] = edge(random) ? 1 : 0;
    std::ostringstream text;
    for (int i = 0; i < t; ++i) {
        for (int j = 0; j < t; ++j) text << a[i][j] << (j + 1 < t ? " " : "\n");
    }
    text << eigenvalues[std::uniform_int_distribution<std::size_t>(0, 9)(random)] << "\n";
    return text.str();
}

class WorkerCount : public on_workers {};

TEST_P(WorkerCount, SameOutcomeAsTheOneGraphAtATimeComputation) {
    std::mt19937 random(20261221);
    int with_classes = 0;
    for (int round = 0; round < 60; ++round) {
        const std::string input = random_star_complement(random);
        SCOPED_TRACE(input);
        const outcome expected = run(reference::compute_maximal_extensions, input);
        const outcome got = run(compute_maximal_extensions, input);
        EXPECT_EQ(got, expected);
        if (expected.failure == "<no failure>") ++with_classes;
    }
    // The comparison means little unless many inputs get as far as the classes.
    EXPECT_GE(with_classes, 15);
}

// Star complements with many classes and cliques enough to span several batches of the
// classification.
TEST_P(WorkerCount, SameOutcomeOnLargerCases) {
    const char* const inputs[] = {
        // 37 good vectors, 33 maximal extensions
        "0 0 1 1 1 1 1\n0 0 1 1 1 0 1\n1 1 0 1 1 0 1\n1 1 1 0 1 1 1\n1 1 1 1 0 1 1\n"
        "1 0 0 1 1 0 1\n1 1 1 1 1 1 0\n-2\n",
        // 14 good vectors, 23 maximal extensions
        "0 1 1 0 0 1 1 1\n1 0 0 1 0 0 0 1\n1 0 0 0 1 1 0 1\n0 1 0 0 1 0 0 0\n"
        "0 0 1 1 0 0 1 1\n1 0 1 0 0 0 1 0\n1 0 0 0 1 1 0 0\n1 1 1 0 1 0 0 0\n1\n",
        // 8 good vectors, 6 maximal extensions
        "0 0 1 0 0 1 1\n0 0 1 1 0 1 1\n1 1 0 1 0 0 1\n0 1 1 0 1 1 0\n0 0 0 1 0 0 1\n"
        "1 1 0 1 0 0 1\n1 1 1 0 1 1 0\n-2\n",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        EXPECT_EQ(run(compute_maximal_extensions, input),
                  run(reference::compute_maximal_extensions, input));
    }
}

// A stop in each stage leaves what the one-at-a-time computation left after a stop there. The
// polls counted fall where both poll alike, on one thread.
TEST_P(WorkerCount, SameFilesAfterAStopInEachStage) {
    const std::string input = "0 1 0 0\n1 0 1 0\n0 1 0 1\n0 0 1 0\n1\n";
    using stage = extensions_stage;
    const stop_point stops[] = {
        {stage::reading_input, 0},        {stage::logging_spectrum, 0},
        {stage::logging_spectrum, 2},     {stage::finding_good_vectors, 0},
        {stage::writing_good_vectors, 0}, {stage::writing_good_vectors, 2},
        {stage::testing_pairs, 0},        {stage::writing_extendability_graph, 0},
        {stage::finding_cliques, 0},      {stage::writing_maximal_graphs, 0},
        {stage::writing_good_sets, 0},    {stage::writing_good_sets, 4},
    };
    for (const stop_point& stop : stops) {
        SCOPED_TRACE("stop in stage " + std::to_string(int(stop.stage)) + " at poll " +
                     std::to_string(stop.poll));
        EXPECT_EQ(run(compute_maximal_extensions, input, &stop),
                  run(reference::compute_maximal_extensions, input, &stop));
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, WorkerCount, ::testing::Values(1, 3, 8));

// Two copies of the program in one folder, each on files of its own, again and again at the
// same time: each gets its own answer, as when it runs alone, and nothing is left beside.
TEST(TwoPrograms, InOneFolderEachGetsItsOwnResults) {
    const char* const inputs[] = {
        "0 1 0 0\n1 0 1 0\n0 1 0 1\n0 0 1 0\n1\n",
        "0 0 1 1 1 1 1\n0 0 1 1 1 0 1\n1 1 0 1 1 0 1\n1 1 1 0 1 1 1\n1 1 1 1 0 1 1\n"
        "1 0 0 1 1 0 1\n1 1 1 1 1 1 0\n-2\n",
    };
    scoped_workspace workspace;
    std::vector<std::string> expected;
    for (int copy = 0; copy < 2; ++copy) {
        const std::string in = "workspace/extensions/input" + std::to_string(copy) + ".txt";
        const std::string out = "workspace/extensions/maxext" + std::to_string(copy) + ".txt";
        write_file(in, inputs[copy]);
        recording_sink sink;
        const std::string g = "workspace/extensions/g" + std::to_string(copy);
        ASSERT_EQ(thrown_text([&] {
                      compute_maximal_extensions(&sink, in.c_str(), (g + "v").c_str(),
                                                 (g + "e").c_str(), (g + "s").c_str(), out.c_str());
                  }),
                  "<no failure>");
        expected.push_back(read_file(out));
    }
    ASSERT_NE(expected[0], expected[1]);
    pid_t children[2];
    for (int copy = 0; copy < 2; ++copy) {
        children[copy] = fork();
        ASSERT_GE(children[copy], 0);
        if (children[copy] != 0) continue;
        const std::string in = "workspace/extensions/input" + std::to_string(copy) + ".txt";
        const std::string out = "workspace/extensions/maxext" + std::to_string(copy) + ".txt";
        const std::string g = "workspace/extensions/g" + std::to_string(copy);
        int wrong = 0;
        for (int round = 0; round < 15; ++round) {
            recording_sink sink;
            const std::string failure = thrown_text([&] {
                compute_maximal_extensions(&sink, in.c_str(), (g + "v").c_str(), (g + "e").c_str(),
                                           (g + "s").c_str(), out.c_str());
            });
            if (failure != "<no failure>" || read_file(out) != expected[std::size_t(copy)]) ++wrong;
        }
        _exit(wrong);
    }
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "runs with another's or a mixed answer";
    }
    EXPECT_FALSE(file_exists("maxexts.tmp"));
    EXPECT_FALSE(file_exists("workspace/extensions/cliques.txt"));
}

}  // namespace
