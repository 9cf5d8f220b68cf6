// The maximal cliques stage against the counter-based search it replaced, kept as the baseline
// reference::maximal_cliques: the same bytes, the same failure texts, the same lines before a
// stop.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cliques/cliques.h"
#include "cliques_reference.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "core/texts.h"
#include "test_support.h"

namespace {

// All that one run of a stage shows to its caller. The text is kept after a failure too, so the
// lines written before it are compared as well.
struct outcome {
    std::string text;     // what was written
    std::string failure;  // what was thrown, or "<no failure>"
    std::vector<std::string> log;
};

// Runs any callable with the stage's four parameters on streams in memory. thrown_text turns an
// exception into text, so the output and the log can still be collected after a throw.
template <typename Stage>
outcome run(Stage stage, const std::string& input, clique_input from) {
    std::istringstream in(input);
    std::ostringstream out;
    recording_sink window;
    outcome o;
    o.failure = thrown_text([&] { stage(&window, in, out, from); });
    o.text = out.str();
    o.log = window.lines;
    return o;
}

outcome fast(const std::string& input, clique_input from = clique_input::cliques_tab) {
    // maximal_cliques is overloaded for a stream and for a clique sink, so its bare name could not
    // be deduced as Stage; the lambda picks the stream form.
    return run([](progress_sink* w, std::istream& in, std::ostream& out,
                  clique_input f) { maximal_cliques(w, in, out, f); },
               input, from);
}

outcome slow(const std::string& input, clique_input from = clique_input::cliques_tab) {
    return run(reference::maximal_cliques, input, from);
}

void expect_same(const outcome& a, const outcome& b) {
    EXPECT_EQ(a.failure, b.failure);
    EXPECT_EQ(a.log, b.log);
    // The sizes are compared for a readable number on failure, and the texts inside EXPECT_TRUE so
    // that thousands of differing lines are not printed.
    EXPECT_EQ(a.text.size(), b.text.size());
    EXPECT_TRUE(a.text == b.text) << "the lines differ";
}

// The values run from 0 to 2 because the tests cast a remainder by 3 to a layout; a new layout
// needs those casts widened to be reached.
enum class layout { blanks, tabs, packed };

// A random graph in one of the layouts the reader accepts.
std::string random_graph(int n, int per_mille, std::uint32_t seed, layout form) {
    // The seed fixes the edges and the form changes only the separators. Each pair above the
    // diagonal is drawn once and mirrored, so the matrix is symmetric with a zero diagonal;
    // per_mille 0 gives no edges and 1000 would give all of them.
    std::mt19937 rng(seed);
    std::vector<std::string> rows(std::size_t(n), std::string(std::size_t(n), '0'));
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (int(rng() % 1000) < per_mille) rows[i][j] = rows[j][i] = '1';
    std::string text;
    for (const std::string& row : rows) {
        for (char entry : row) {
            text += entry;
            if (form == layout::blanks) text += ' ';
            if (form == layout::tabs) text += '\t';
        }
        text += '\n';
    }
    return text;
}

TEST(MaximalCliquesAgreement, SameLinesOnRandomGraphs) {
    // Orders and densities (per mille) where the slow search stays quick.
    const struct {
        int order;
        std::vector<int> densities;
    } cases[] = {
        {1, {50, 500, 950}},
        {2, {50, 500, 950}},
        {3, {50, 500, 950}},
        {5, {50, 300, 500, 700, 950}},
        {8, {50, 300, 500, 700, 950}},
        {13, {50, 150, 300, 500, 700, 850, 950}},
        {21, {50, 150, 300, 500, 700, 850, 950}},
        {34, {50, 150, 300, 500, 700, 850, 950}},
        {55, {50, 150, 300, 500, 700}},
        {64, {50, 150, 300, 500, 700}},
        {65, {50, 150, 300, 500, 700}},
        {90, {50, 150, 300, 500}},
    };
    std::uint32_t seed = 7001;
    for (const auto& c : cases) {
        for (int density : c.densities) {
            for (int repeat = 0; repeat < 2; ++repeat) {
                // The layout comes from the seed before it is raised: 7001 % 3 is 2, so the first
                // graph is packed and drawn from seed 7002. The trace shows the raised seed, so
                // take one off it to find the layout of a failing graph.
                const layout form = layout(seed % 3);
                const std::string graph = random_graph(c.order, density, ++seed, form);
                SCOPED_TRACE("order " + std::to_string(c.order) + ", density " +
                             std::to_string(density) + ", seed " + std::to_string(seed));
                const outcome expected = slow(graph);
                // Without this, two equal failures would pass as agreement and no line would have
                // been compared.
                ASSERT_EQ(expected.failure, "<no failure>");
                expect_same(fast(graph), expected);
            }
        }
    }
}

// Every way the reader can fail, reached by damaging valid files at random places.
TEST(MaximalCliquesAgreement, SameFailuresOnDamagedInputs) {
    const std::string damage = "012 \t\r\nx";
    std::mt19937 rng(424242);
    for (int trial = 0; trial < 600; ++trial) {
        const int n = 1 + int(rng() % 12);
        std::string text = random_graph(n, int(rng() % 1000), rng(), layout(rng() % 3));
        switch (rng() % 4) {
            case 0:  // a character changed
                // The order is at least 1, so the text is never empty here. The new character may
                // equal the old one, which leaves a valid file; the two stages must then agree on
                // its cliques instead of on a failure.
                text[rng() % text.size()] = damage[rng() % damage.size()];
                break;
            case 1:  // cut short
                // The new length runs from 0 to the full size, so both an empty input and an
                // undamaged one can occur.
                text.resize(rng() % (text.size() + 1));
                break;
            case 2:  // a character added
                text.insert(rng() % (text.size() + 1), 1, damage[rng() % damage.size()]);
                break;
            default:  // a header before the matrix
                // The digits of these headers are also matrix entries, so a reader that mistook
                // the header for the first row would show up here.
                text.insert(0, rng() % 2 ? "Graph 1\n" : "Graph 10\n");
        }
        for (const clique_input from :
             {clique_input::cliques_tab, clique_input::extendability_graph}) {
            SCOPED_TRACE("trial " + std::to_string(trial) + ", standalone " +
                         std::to_string(from == clique_input::cliques_tab) + ":\n" + text);
            expect_same(fast(text, from), slow(text, from));
        }
    }
}

// Counts the cliques handed out and asks for a stop at a given one, as a window's button
// would between two cliques.
class stopping_sink : public clique_sink {
  public:
    // stop_at counts from 1. A value below 1 is never met by the count, so such a sink asks for no
    // stop.
    explicit stopping_sink(long stop_at) : stop_at_(stop_at) {}
    std::string text;
    long count = 0;
    // Builds the same line the stage writes to a stream, trailing blank included, so that the text
    // can be compared with the reference's output byte for byte.
    void clique(const int* members, int n) override {
        text += "Maximal clique: ";
        for (int k = 0; k < n; ++k) text += std::to_string(members[k]) + " ";
        text += "\n";
        if (++count == stop_at_) stop_flag = true;
    }

  private:
    long stop_at_;
};


// The text must hold at least that many line ends: a failed find returns npos, and adding 1 wraps
// it to 0, which would start again from the beginning. For "a\nb\n" and one line, the find gives
// 1, end becomes 2 and the result is "a\n".
std::string first_lines(const std::string& text, long lines) {
    std::size_t end = 0;
    for (long k = 0; k < lines; ++k) end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

TEST(MaximalCliquesAgreement, SameLinesBeforeAStop) {
    const std::string graph = random_graph(55, 700, 99, layout::tabs);
    const std::string full = slow(graph).text;
    long total = 0;
    for (char c : full) total += c == '\n';
    // Keeps every stop below inside the list, the fixed 4321 included, and meets what first_lines
    // needs.
    ASSERT_GT(total, 5000);

    // The last value stops with a single clique still to come, the latest point at which a stop
    // can cut anything off.
    for (long stop_at : {1L, 2L, 17L, 1000L, 4321L, total - 1}) {
        SCOPED_TRACE("stop at clique " + std::to_string(stop_at));
        // The reference flushes every line, so its buffer sees the stop at that line.
        stop_flag = false;
        std::istringstream slow_in(graph);
        line_stop_buffer slow_buffer(stop_at);
        std::ostream slow_out(&slow_buffer);
        EXPECT_EQ(thrown_text([&] {
                      reference::maximal_cliques(nullptr, slow_in, slow_out,
                                                 clique_input::cliques_tab);
                  }),
                  texts::computing_stopped);

        // The sink sees every clique as it is found: not one more after the stop.
        stop_flag = false;
        std::istringstream in(graph);
        stopping_sink sink(stop_at);
        EXPECT_EQ(
            thrown_text([&] { maximal_cliques(nullptr, in, sink, clique_input::cliques_tab); }),
            texts::computing_stopped);
        // A clique delivered after the flag was set would raise the count past stop_at.
        EXPECT_EQ(sink.count, stop_at);
        EXPECT_TRUE(sink.text == slow_buffer.text);
        EXPECT_TRUE(sink.text == first_lines(full, stop_at));
    }
    // The flag is shared by the whole process; left set, it would stop the computations of later
    // tests.
    stop_flag = false;
}

// The files of the cliques tab after each outcome, compared on disk.
TEST(MaximalCliquesAgreement, SameFilesFromTheEntry) {
    scoped_workspace workspace;
    const char* input = "workspace/cliques/egraph.txt";
    const char* output = "workspace/cliques/cliques.txt";
    // Covers one vertex, an empty file, a 1 on the diagonal, a header with CRLF line ends and a
    // lone carriage return between rows. Which of them are accepted is not stated here: the
    // reference decides, and the new entry has to follow.
    const std::string inputs[] = {
        random_graph(30, 500, 1, layout::tabs),
        random_graph(12, 200, 2, layout::blanks),
        "0",
        "",
        "0 1\n1 1\n",
        "Header\r\n0 1 0\r\n1 0 1\r\n0 1 0\r\n",
        "0 1\r1 0\r\n",
    };
    for (const std::string& content : inputs) {
        SCOPED_TRACE(content.substr(0, 40));
        write_file(input, content);
        recording_sink slow_log;
        // An old result is planted so that the comparison also shows what a failed run does to an
        // existing output file.
        write_file(output, "earlier result\n");
        const std::string slow_failure =
            thrown_text([&] { reference::compute_maximal_cliques(&slow_log, input, output); });
        const std::string slow_file = read_file(output);

        recording_sink fast_log;
        // Planted again because the reference may have changed the file; both entries must start
        // from the same state.
        write_file(output, "earlier result\n");
        EXPECT_EQ(thrown_text([&] { compute_maximal_cliques(&fast_log, input, output); }),
                  slow_failure);
        EXPECT_TRUE(read_file(output) == slow_file);
        EXPECT_EQ(fast_log.lines, slow_log.lines);
    }
}

// A disk that is full from the start: the same failure and the same log.
TEST(MaximalCliquesAgreement, SameOutcomeOnAFullDisk) {
    if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    scoped_workspace workspace;
    const char* input = "workspace/cliques/egraph.txt";
    write_file(input, random_graph(40, 700, 3, layout::tabs));
    recording_sink slow_log;
    const std::string slow_failure =
        thrown_text([&] { reference::compute_maximal_cliques(&slow_log, input, "/dev/full"); });
    recording_sink fast_log;
    EXPECT_EQ(thrown_text([&] { compute_maximal_cliques(&fast_log, input, "/dev/full"); }),
              slow_failure);
    EXPECT_EQ(fast_log.lines, slow_log.lines);
}

// The search is split over the workers; whatever their number, the lines are the same.
TEST(MaximalCliquesAgreement, SameLinesForAnyNumberOfWorkers) {
    // 64 and 65 lie on either side of a 64-bit word, and 130 vertices need three such words.
    const struct {
        int order;
        int density;
    } graphs[] = {{40, 500}, {41, 900}, {64, 700}, {65, 300}, {90, 500}, {130, 400}};
    for (const auto& c : graphs) {
        const std::string graph = random_graph(c.order, c.density, 31 * c.order, layout::tabs);
        const std::string expected = slow(graph).text;
        for (int workers : {1, 2, 3, 8}) {
            SCOPED_TRACE("order " + std::to_string(c.order) + ", density " +
                         std::to_string(c.density) + ", " + std::to_string(workers) + " workers");
            // Set after the reference has run, whose text is computed once per graph and serves
            // for all four counts.
            set_worker_count(workers);
            const outcome o = fast(graph);
            EXPECT_EQ(o.failure, "<no failure>");
            EXPECT_TRUE(o.text == expected);
        }
    }
    // The setting outlives the test, so it is put back to 0 instead of leaving 8 workers to the
    // tests that follow.
    set_worker_count(0);
}

// A sink that fails at a given clique.
class failing_sink : public clique_sink {
  public:
    explicit failing_sink(long fail_at) : fail_at_(fail_at) {}
    long count = 0;
    void clique(const int*, int) override {
        // Throws only when the count equals fail_at. A further call would raise the count without
        // throwing, which the check of sink.count then reveals.
        if (++count == fail_at_) throw std::runtime_error("sink failed");
    }

  private:
    long fail_at_;
};

TEST(MaximalCliquesAgreement, SinkFailurePassesOut) {
    // The graph must have at least 20000 maximal cliques, or the last case would end without a
    // failure and leave what empty.
    const std::string graph = random_graph(60, 800, 5, layout::tabs);
    for (int workers : {1, 4}) {
        for (long fail_at : {1L, 500L, 20000L}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, failing at " +
                         std::to_string(fail_at));
            set_worker_count(workers);
            std::istringstream in(graph);
            failing_sink sink(fail_at);
            std::string what;
            try {
                maximal_cliques(nullptr, in, sink, clique_input::cliques_tab);
            } catch (const std::runtime_error& e) {
                what = e.what();
            }
            EXPECT_EQ(what, "sink failed");
            EXPECT_EQ(sink.count, fail_at);
        }
    }
    set_worker_count(0);
}

// Does next to nothing for each clique, so the time measured after a stop is that of the search
// and not of the sink.
class counting_sink : public clique_sink {
  public:
    long count = 0;
    void clique(const int*, int) override { ++count; }
};

// A stop from another thread, as the window's button gives it, reaches every worker. The bound
// is generous for slow builds; the benchmark gives the real figure.
TEST(MaximalCliquesAgreement, StopFromAnotherThreadEndsEveryWorker) {
    // The search on this graph has to last longer than the 100 ms before the stop is asked for;
    // one that finished earlier would report no failure.
    const std::string graph = random_graph(84, 870, 11, layout::tabs);
    for (int workers : {1, 4}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        set_worker_count(workers);
        stop_flag = false;
        std::istringstream in(graph);
        counting_sink sink;
        std::chrono::steady_clock::time_point asked;
        std::thread button([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            asked = std::chrono::steady_clock::now();
            stop_flag = true;
        });
        const std::string failure =
            thrown_text([&] { maximal_cliques(nullptr, in, sink, clique_input::cliques_tab); });
        // Taken before the join, so that waiting for the button thread does not count towards the
        // time to stop.
        const auto ended = std::chrono::steady_clock::now();
        // The join must come before asked is read: it orders the other thread's write before the
        // subtraction below.
        button.join();
        EXPECT_EQ(failure, texts::computing_stopped);
        EXPECT_LT(ended - asked, std::chrono::seconds(2));
    }
    stop_flag = false;
    set_worker_count(0);
}

}  // namespace
