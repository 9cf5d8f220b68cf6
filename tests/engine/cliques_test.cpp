/*
 * Checks the search for maximal cliques at two levels: maximal_cliques on string streams, and
 * compute_maximal_cliques on files in a workspace. Helpers turn a graph into rows of 0/1 text and
 * run the stage on it. The output is then either compared as exact text with lines_for, or split
 * by parse_lines and compared with an independent enumeration. Failures are compared by their
 * text, which thrown_text returns. The global stop_flag is shared between the tests and the stage,
 * so a test that raises it has to lower it again before the next run.
 */
#include "cliques/cliques.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cliques/cliques_debug.h"
#include "core/stop.h"
#include "core/texts.h"
#include "test_support.h"

namespace {

using clique = std::vector<int>;  // 1-based members, ascending

// Builds the expected output text. A blank follows the last member too, so {1, 2} becomes "Maximal
// clique: 1 2 " and a line end.
std::string lines_for(const std::vector<clique>& cliques) {
    std::string text;
    for (const clique& c : cliques) {
        text += "Maximal clique: ";
        for (int v : c) text += std::to_string(v) + " ";
        text += "\n";
    }
    return text;
}

// A failure of the stage passes through to the caller, so tests that expect one wrap this call in
// thrown_text.
std::string run_stage(const std::string& input, clique_input from = clique_input::cliques_tab,
                      progress_sink* window = nullptr) {
    std::istringstream in(input);
    std::ostringstream out;
    maximal_cliques(window, in, out, from);
    return out.str();
}

// Rows of 0/1 entries separated by blanks.
std::string matrix_text(const std::vector<std::vector<int>>& rows) {
    std::string text;
    for (const auto& row : rows) {
        for (std::size_t k = 0; k < row.size(); ++k) {
            if (k) text += ' ';
            // Holds for one-digit entries, so the rows passed in contain just 0 and 1.
            text += char('0' + row[k]);
        }
        text += '\n';
    }
    return text;
}

// Draws each pair i < j once and writes it to both halves, so the matrix is symmetric with a zero
// diagonal, as the reader demands. The C++ standard fixes the sequence of mt19937, and no
// distribution object is used, so a seed gives the same graph with any standard library.
std::vector<std::vector<int>> random_graph(int n, int per_mille, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::vector<int>> rows(n, std::vector<int>(n, 0));
    // The comparison binds tighter than the assignments: with per_mille 300 a draw of 299 stores 1
    // in both places and a draw of 300 stores 0.
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) rows[i][j] = rows[j][i] = int(rng() % 1000) < per_mille;
    return rows;
}

std::vector<std::vector<int>> complete_graph(int n) {
    std::vector<std::vector<int>> rows(n, std::vector<int>(n, 1));
    // The diagonal goes back to 0 because a 1 there is an illegal entry.
    for (int i = 0; i < n; ++i) rows[i][i] = 0;
    return rows;
}

// Bron-Kerbosch with pivoting on 64-bit vertex sets: an enumeration that shares nothing with
// the stage's counters.
void bron_kerbosch(const std::vector<std::uint64_t>& adj, std::uint64_t r, std::uint64_t p,
                   std::uint64_t x, std::vector<clique>& found) {
    // r is the clique so far, p the vertices that can still extend it, x those that could but were
    // already dealt with. With both empty nothing extends r, so it is maximal. With p empty and x
    // not, r lies in a clique reported earlier; the loop below then has no candidates and nothing
    // is added.
    if (p == 0 && x == 0) {
        clique c;
        for (int v = 0; v < 64; ++v)
            if (r >> v & 1) c.push_back(v + 1);
        found.push_back(c);
        return;
    }
    // The pivot may come from x as well as p. The vertex with the most neighbours in p leaves the
    // fewest branches.
    const std::uint64_t px = p | x;
    int pivot = 0;
    // Starts below 0 so that a vertex covering nothing is still taken as pivot; with 0 here, pivot
    // could stay at vertex 0, which need not be in p or x.
    int best = -1;
    for (int u = 0; u < 64; ++u) {
        if (!(px >> u & 1)) continue;
        const int covered = __builtin_popcountll(p & adj[u]);
        if (covered > best) best = covered, pivot = u;
    }
    // A maximal clique holds the pivot or a vertex not adjacent to it, so neighbours of the pivot
    // need no branch of their own. A pivot in p is among the candidates, as its own bit in adj is
    // 0. The candidates are fixed before the loop changes p; the step clears the lowest set bit.
    for (std::uint64_t candidates = p & ~adj[pivot]; candidates; candidates &= candidates - 1) {
        const int v = __builtin_ctzll(candidates);
        const std::uint64_t bit = std::uint64_t(1) << v;
        bron_kerbosch(adj, r | bit, p & adj[v], x & adj[v], found);
        // Moving v from p to x keeps later branches from reporting a clique that contains v a
        // second time.
        p &= ~bit;
        x |= bit;
    }
}

// Works for 1 to 64 vertices, since a vertex set is one 64-bit word. The cliques come in the order
// of this search, not the stage's, so callers compare them as sets.
std::vector<clique> reference_cliques(const std::vector<std::vector<int>>& rows) {
    const int n = int(rows.size());
    std::vector<std::uint64_t> adj(64, 0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (rows[i][j]) adj[i] |= std::uint64_t(1) << j;
    // Shifting a 64-bit word by 64 is undefined, hence the separate case. For n = 3 the other
    // branch gives 8 - 1 = 7, the bits of vertices 0 to 2.
    const std::uint64_t all = n == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1;
    std::vector<clique> found;
    bron_kerbosch(adj, 0, all, 0, found);
    return found;
}

// Splits the stage's output into cliques, checking the layout of every line on the way.
std::vector<clique> parse_lines(const std::string& text) {
    std::vector<clique> cliques;
    std::istringstream lines(text);
    std::string line;
    const std::string prefix = "Maximal clique: ";
    while (std::getline(lines, line)) {
        EXPECT_EQ(line.compare(0, prefix.size(), prefix), 0) << line;
        EXPECT_EQ(line.back(), ' ') << line;
        std::istringstream members(line.substr(prefix.size()));
        clique c;
        // The loop ends at the first thing that is not a number, normally the end of the line.
        for (int v; members >> v;) c.push_back(v);
        EXPECT_TRUE(std::is_sorted(c.begin(), c.end())) << line;
        cliques.push_back(c);
    }
    // getline accepts a last line without its line end, so that has to be checked on the whole
    // text.
    EXPECT_TRUE(text.empty() || text.back() == '\n');
    return cliques;
}

// The order of the cliques in expected counts, because the comparison is on the whole text.
struct output_case {
    const char* name;
    std::string input;
    std::vector<clique> expected;
};

TEST(MaximalCliques, WritesTheCliquesInSearchOrder) {
    // The matrix starts at the first 0 of the input, and row 1 alone fixes the order. In "later
    // rows broken differently", row 1 is 0 1 1, so the order is 3; the six entries after it read 1
    // 0 1 and 1 1 0, wherever their lines break. In "header whose 0 starts row 1" the x is skipped
    // and row 1 is 0 1.
    const output_case cases[] = {
        {"single vertex", "0", {{1}}},
        {"zero matrix", "0 0 0 0\n0 0 0 0\n0 0 0 0\n0 0 0 0\n", {{1}, {2}, {3}, {4}}},
        {"complete graph", matrix_text(complete_graph(5)), {{1, 2, 3, 4, 5}}},
        {"5-cycle",
         "0 1 0 0 1\n1 0 1 0 0\n0 1 0 1 0\n0 0 1 0 1\n1 0 0 1 0\n",
         {{1, 2}, {1, 5}, {2, 3}, {3, 4}, {4, 5}}},
        {"star on three vertices", "0 1 1\n1 0 0\n1 0 0\n", {{1, 2}, {1, 3}}},
        {"header without a 0", "Graph: 1 (one)\n0 1\n1 0\n", {{1, 2}}},
        {"header whose 0 starts row 1", "x0 1\n1 0\n", {{1, 2}}},
        {"row 1 without separators", "011\n1 0 1\n1 1 0\n", {{1, 2, 3}}},
        {"later rows without blanks", "0 1 1\n101\n110\n", {{1, 2, 3}}},
        {"later rows broken differently", "0 1 1\n1 0\n1 1\n1 0\n", {{1, 2, 3}}},
        {"extendability graph layout", "0\t1\t0\t\n1\t0\t1\t\n0\t1\t0\t\n", {{1, 2}, {2, 3}}},
        {"whitespace after the last row", "0 1\n1 0\n\n \t\r\n  ", {{1, 2}}},
        {"no final line end", "0 1\n1 0", {{1, 2}}},
        {"two triangles sharing a vertex",
         "0 1 1 0 0\n1 0 1 0 0\n1 1 0 1 1\n0 0 1 0 1\n0 0 1 1 0\n",
         {{1, 2, 3}, {3, 4, 5}}},
    };
    for (const output_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run_stage(c.input), lines_for(c.expected));
    }
}

TEST(MaximalCliques, EachMaximalCliqueOnceOnRandomGraphs) {
    // Orders stay at or below 64, the limit of the reference. With 5 densities and 3 repeats this
    // makes 11 * 5 * 3 = 165 graphs, each from its own seed.
    const int orders[] = {1, 2, 3, 4, 6, 9, 13, 20, 30, 45, 60};
    const int densities[] = {100, 300, 500, 700, 800};  // per mille
    std::uint32_t seed = 20240611;
    for (int n : orders) {
        for (int density : densities) {
            for (int repeat = 0; repeat < 3; ++repeat) {
                const auto rows = random_graph(n, density, ++seed);
                SCOPED_TRACE("order " + std::to_string(n) + ", density " + std::to_string(density) +
                             ", seed " + std::to_string(seed));
                const std::vector<clique> written = parse_lines(run_stage(matrix_text(rows)));
                const std::set<clique> distinct(written.begin(), written.end());
                // The set drops duplicates, so this comparison of sizes is what catches a clique
                // written twice; the comparison with the reference could not.
                EXPECT_EQ(distinct.size(), written.size()) << "a clique written twice";
                const std::vector<clique> reference = reference_cliques(rows);
                EXPECT_EQ(distinct, std::set<clique>(reference.begin(), reference.end()));
            }
        }
    }
}

// The member from matters where the input has no 0 at all: the text is then illegal_entries for
// the cliques tab and no_extensions for an extendability graph.
struct failure_case {
    const char* name;
    std::string input;
    clique_input from;
    const char* expected;
};

TEST(MaximalCliques, RejectsIllegalInputWithoutWriting) {
    constexpr clique_input tab = clique_input::cliques_tab;
    constexpr clique_input e_graph = clique_input::extendability_graph;
    // In "header whose 0 cuts the matrix short" the first 0 is the one in "10". Row 1 is then that
    // single 0, the order is 1, and the real matrix counts as characters after the last row. The
    // last case shows that a bad entry gives illegal_entries for an extendability graph too.
    const failure_case cases[] = {
        {"empty input", "", tab, texts::illegal_entries},
        {"no 0 at all", "1 1 1\nabc\n", tab, texts::illegal_entries},
        {"empty extendability graph", "", e_graph, texts::no_extensions},
        {"extendability graph without a 0", "1\t1\t\n", e_graph, texts::no_extensions},
        {"a 2 in row 1", "0 2\n1 0\n", tab, texts::illegal_entries},
        {"a letter in row 1", "0 1 x\n1 0 0\n0 0 0\n", tab, texts::illegal_entries},
        {"a lone carriage return in row 1", "0 1\r1 0\n", tab, texts::illegal_entries},
        {"a 1 on the diagonal", "0 1\n1 1\n", tab, texts::illegal_entries},
        {"an asymmetric pair", "0 1 0\n1 0 1\n1 1 0\n", tab, texts::illegal_entries},
        {"a 2 in a later row", "0 1\n2 0\n", tab, texts::illegal_entries},
        {"a letter in a later row", "0 1\nx 0\n", tab, texts::illegal_entries},
        {"too few entries", "0 1 1\n1 0 1\n1 1\n", tab, texts::illegal_entries},
        {"row 1 only", "0 1\n", tab, texts::illegal_entries},
        {"a character after the last row", "0 1\n1 0\n.", tab, texts::illegal_entries},
        {"an entry too many", "0 1\n1 0 0\n", tab, texts::illegal_entries},
        {"header whose 0 cuts the matrix short", "Graph 10\n0 1\n1 0\n", tab,
         texts::illegal_entries},
        {"illegal entries inside the extensions computation", "0 1\n1 1\n", e_graph,
         texts::illegal_entries},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        std::ostringstream out;
        EXPECT_EQ(thrown_text([&] { maximal_cliques(nullptr, in, out, c.from); }), c.expected);
        // Some of these faults sit behind the last row, so nothing may be written until the whole
        // input has been checked.
        EXPECT_EQ(out.str(), "");
    }
}

TEST(MaximalCliques, LogsStartAndEnd) {
    recording_sink sink;
    run_stage("0 1\n1 0\n", clique_input::cliques_tab, &sink);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"Maximal cliques computing...",
                                                    "Maximal cliques computed."}));

    recording_sink failed;
    EXPECT_EQ(thrown_text([&] { run_stage("0 2", clique_input::cliques_tab, &failed); }),
              texts::illegal_entries);
    // The start is logged before the input is found illegal, and the end line is left out on
    // failure.
    EXPECT_EQ(failed.lines, std::vector<std::string>{"Maximal cliques computing..."});
}

TEST(MaximalCliques, UnreadableStreamReadsAsEmpty) {
    // Opening a file that does not exist sets the failure state, so reads deliver nothing and the
    // result is the same as for an empty extendability graph.
    std::ifstream missing("no-such-file-anywhere.txt");
    std::ostringstream out;
    EXPECT_EQ(thrown_text([&] {
                  maximal_cliques(nullptr, missing, out, clique_input::extendability_graph);
              }),
              texts::no_extensions);
}


TEST(MaximalCliques, StopKeepsEarlierLinesAndLeavesNoTrace) {
    const std::string graph = matrix_text(random_graph(60, 800, 77));
    const std::string full = run_stage(graph);
    const std::vector<clique> all = parse_lines(full);
    // The full output must be far longer than one block of lines, or a stopped run could reach the
    // end and the check for fewer lines would fail.
    ASSERT_GT(all.size(), 20000u);

    for (int stop_after : {1, 2, 7, 40}) {
        SCOPED_TRACE("stop after " + std::to_string(stop_after) + " lines");
        stop_flag = false;
        recording_sink sink;
        std::istringstream in(graph);
        line_stop_buffer buffer(stop_after);
        std::ostream out(&buffer);
        EXPECT_EQ(thrown_text([&] { maximal_cliques(&sink, in, out, clique_input::cliques_tab); }),
                  texts::computing_stopped);
        // Lines go out in blocks, so the stop is seen after the block holding the line that
        // asked for it; the output is still the start of the full one, in whole lines.
        const std::vector<clique> kept = parse_lines(buffer.text);
        EXPECT_GE(kept.size(), std::size_t(stop_after));
        EXPECT_LT(kept.size(), all.size());
        // Compares with the first lines of the full run, so a gap, a changed order or a
        // half-written line shows up as well as a wrong count.
        EXPECT_EQ(buffer.text,
                  lines_for(std::vector<clique>(all.begin(), all.begin() + kept.size())));
        EXPECT_EQ(sink.lines, std::vector<std::string>{"Maximal cliques computing..."});

        // Counters and flags were left half-way; the next call must not see them.
        stop_flag = false;
        EXPECT_EQ(run_stage(graph), full);
    }
    // The flag is global and would stop the searches of later tests.
    stop_flag = false;
}

// Takes the first `room` bytes and then fails every write, as a disk that fills up; counts
// what is offered after that.
class filling_buffer : public std::streambuf {
  public:
    // No put area is set, so single characters arrive in overflow and longer runs in xsputn; both
    // end up in the same count.
    explicit filling_buffer(std::size_t room) : room_(room) {}
    std::string text;
    std::size_t offered_after_full = 0;

  protected:
    int_type overflow(int_type c) override {
        // An end-of-file argument carries no character to store, so it is answered with success.
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        // text never grows beyond room_, so the subtraction cannot wrap. With room 1000, 990 bytes
        // held and 64 offered, 10 are taken and 54 are counted as offered after the buffer was
        // full. The short return value makes the stream set its error state.
        const std::size_t fits = std::min(room_ - text.size(), std::size_t(n));
        text.append(s, fits);
        if (fits < std::size_t(n)) offered_after_full += std::size_t(n) - fits;
        return std::streamsize(fits);
    }

  private:
    std::size_t room_;
};

TEST(MaximalCliques, FullOutputEndsTheSearchSoon) {
    const std::string graph = matrix_text(random_graph(60, 800, 78));
    const std::string full = run_stage(graph);
    // Makes the bound below meaningful: even with room for 100,000 bytes, a search that ran to its
    // end would offer over 900,000 more, well above the 262,144 allowed.
    ASSERT_GT(full.size(), std::size_t(1) << 20);

    for (std::size_t room : {std::size_t(0), std::size_t(1000), std::size_t(100000)}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        std::istringstream in(graph);
        filling_buffer buffer(room);
        std::ostream out(&buffer);
        // The stage leaves the report to its caller's check of the stream.
        EXPECT_EQ(
            thrown_text([&] { maximal_cliques(nullptr, in, out, clique_input::cliques_tab); }),
            "<no failure>");
        EXPECT_TRUE(out.fail());
        EXPECT_EQ(buffer.text, full.substr(0, room)) << "what was written stays";
        // One block of lines is offered after the failure at most, not the rest of the search.
        EXPECT_LT(buffer.offered_after_full, std::size_t(1) << 18);
    }
}

// The stop wins over the check of the input: the empty input would otherwise fail with
// illegal_entries.
TEST(MaximalCliques, StopBeforeTheSearchWritesNothing) {
    stop_flag = true;
    std::ostringstream out;
    for (const char* input : {"", "0 1\n1 0\n"}) {
        std::istringstream in(input);
        EXPECT_EQ(
            thrown_text([&] { maximal_cliques(nullptr, in, out, clique_input::cliques_tab); }),
            texts::computing_stopped);
    }
    stop_flag = false;
    EXPECT_EQ(out.str(), "");
}

// Runs f on a thread with a stack of the given size, as small as a worker thread may get.
template <typename F>
void run_with_stack(std::size_t bytes, F f) {
    // A failed ASSERT returns from this function but not from the test that called it. The caller
    // therefore needs a value that shows whether f ran.
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer pthread_create takes. f
    // travels by address, which stays valid because the thread is joined before this function
    // returns.
    auto body = [](void* argument) -> void* {
        (*static_cast<F*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, body, &f), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(MaximalCliques, DeepSearchFitsASmallThreadStack) {
    // The search goes one level deeper per vertex; 1 MiB is a common default thread stack.
    const int n = 2000;
    const std::string graph = matrix_text(complete_graph(n));
    std::string output;
    // Stays like this if the thread could not be started, so the test fails instead of passing on
    // an empty output.
    std::string failure = "<not run>";
    run_with_stack(std::size_t(1) << 20,
                   [&] { failure = thrown_text([&] { output = run_stage(graph); }); });
    EXPECT_EQ(failure, "<no failure>");
    clique everyone(n);
    for (int v = 0; v < n; ++v) everyone[v] = v + 1;
    EXPECT_EQ(output, lines_for({everyone}));
}

TEST(MaximalCliques, DebugPrintersShowTheLatestGraph) {
    // The printers take no graph; they show what the last run of the stage left behind, so this
    // call has to come first.
    run_stage("0 1 0 0 1\n1 0 1 0 0\n0 1 0 1 0\n0 0 1 0 1\n1 0 0 1 0\n");
    std::ostringstream lists;
    dump_lists(lists);
    // Vertices count from 0 here, unlike in the output. A line holds a vertex and then those it is
    // not joined to: in the 5-cycle vertex 0 has neighbours 1 and 4, so its line is 0 2 3.
    EXPECT_EQ(lists.str(), "0 2 3 \n1 3 4 \n2 0 4 \n3 0 1 \n4 1 2 \n");
    std::ostringstream adjacency;
    dump_adjacency(adjacency);
    // The upper half of the matrix from the diagonal on, with row i indented by 2 * i blanks to
    // keep the columns aligned.
    EXPECT_EQ(adjacency.str(), "0 1 0 0 1 \n  0 1 0 0 \n    0 1 0 \n      0 1 \n        0 \n");
}

// The entry of the cliques tab, on workspace files.
class ComputeMaximalCliques : public ::testing::Test {
  protected:
    scoped_workspace workspace;
    // GoogleTest builds a new fixture for each test, so the lines start empty; a test that runs
    // the stage twice and checks them has to clear them in between.
    recording_sink sink;
    const char* input = "workspace/cliques/egraph.txt";
    const char* output = "workspace/cliques/cliques.txt";
};

TEST_F(ComputeMaximalCliques, WritesTheOutputFile) {
    write_file(input, "0 1 1\n1 0 0\n1 0 0\n");
    compute_maximal_cliques(&sink, input, output);
    EXPECT_EQ(read_file(output), lines_for({{1, 2}, {1, 3}}));
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"Maximal cliques computing...",
                                                    "Maximal cliques computed."}));
}

// Output of many megabytes goes to the disk as it is written and the writer waits for it now
// and then; the file is still exactly the stage's text, and a stop on the way still leaves its
// start in whole lines, however far the disk had got.
TEST_F(ComputeMaximalCliques, LargeOutputFileAndAStopInIt) {
    const std::string graph = matrix_text(random_graph(88, 750, 79));
    const std::string full = run_stage(graph);
    // Leaves at least 6 MiB to go after the stop at 10 MiB, so that the stop can take effect
    // before the search ends.
    ASSERT_GT(full.size(), std::size_t(16) << 20);
    write_file(input, graph);
    compute_maximal_cliques(&sink, input, output);
    // A plain comparison, because EXPECT_EQ would print many megabytes on failure.
    EXPECT_TRUE(read_file(output) == full);

    const std::uintmax_t stop_at = std::uintmax_t(10) << 20;
    std::atomic<bool> returned{false};
    // The finished file of the first run would already be past stop_at, and the stop would come
    // before the second run had written anything.
    std::filesystem::remove(output);
    std::thread stopper([&] {
        // Ends when the file is large enough or when the computation has returned, so join cannot
        // wait forever. The error_code form of file_size matters: until the output exists the call
        // fails, and an exception leaving the thread would end the program.
        for (std::error_code e; !returned; std::this_thread::yield()) {
            const std::uintmax_t size = std::filesystem::file_size(output, e);
            if (!e && size >= stop_at) break;
        }
        stop_flag = true;
    });
    sink.lines.clear();
    const std::string failure = thrown_text([&] { compute_maximal_cliques(&sink, input, output); });
    // The order counts: returned releases the thread, join waits for it, and stop_flag is cleared
    // last, since the thread sets it on its way out in either case.
    returned = true;
    stopper.join();
    stop_flag = false;
    // Placed after the join and the reset, because a failed ASSERT leaves the test at once; a
    // thread still joinable at that point would end the program.
    ASSERT_EQ(failure, texts::computing_stopped);
    const std::string kept = read_file(output);
    EXPECT_GE(kept.size(), stop_at);
    EXPECT_LT(kept.size(), full.size());
    EXPECT_TRUE(kept == full.substr(0, kept.size()));
    EXPECT_EQ(kept.back(), '\n');
    EXPECT_EQ(sink.lines, std::vector<std::string>{"Maximal cliques computing..."});
}

TEST_F(ComputeMaximalCliques, ReadsWindowsLineEnds) {
    const output_case cases[] = {
        {"blank separated", "Header\r\n0 1 0\r\n1 0 1\r\n0 1 0\r\n", {{1, 2}, {2, 3}}},
        {"extendability graph layout", "0\t1\t1\t\r\n1\t0\t1\t\r\n1\t1\t0\t\r\n", {{1, 2, 3}}},
        {"single vertex", "0\r\n", {{1}}},
    };
    for (const output_case& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(input, c.input);
        compute_maximal_cliques(&sink, input, output);
        EXPECT_EQ(read_file(output), lines_for(c.expected));
    }
    // A carriage return of its own is no line end.
    write_file(input, "0 1\r1 0\r\n");
    EXPECT_EQ(thrown_text([&] { compute_maximal_cliques(&sink, input, output); }),
              texts::illegal_entries);
}

// The input is checked before the output is opened, so the earlier result survives and not even
// the start is logged.
TEST_F(ComputeMaximalCliques, MissingInputLeavesTheOutputAlone) {
    write_file(output, "earlier result\n");
    EXPECT_EQ(thrown_text([&] { compute_maximal_cliques(&sink, input, output); }),
              texts::no_input_file);
    EXPECT_EQ(read_file(output), "earlier result\n");
    EXPECT_TRUE(sink.lines.empty());

    // The input is checked first, whatever the output.
    EXPECT_EQ(thrown_text(
                  [&] { compute_maximal_cliques(&sink, input, "workspace/nowhere/cliques.txt"); }),
              texts::no_input_file);
}

TEST_F(ComputeMaximalCliques, FailsWhenTheOutputCannotBeCreated) {
    // The second content is no legal graph, yet the failure is the same: the output is opened
    // before the input is parsed.
    for (const char* content : {"0 1\n1 0\n", "not a graph"}) {
        SCOPED_TRACE(content);
        write_file(input, content);
        EXPECT_EQ(thrown_text([&] {
                      compute_maximal_cliques(&sink, input, "workspace/nowhere/cliques.txt");
                  }),
                  texts::output_not_created);
        EXPECT_TRUE(sink.lines.empty()) << "nothing may be computed";
    }
}

TEST_F(ComputeMaximalCliques, FailsWhenTheOutputCannotBeWritten) {
    // The graph is 20 rows of 40 bytes, 800 in all, so it has to be written before the 64-byte
    // limit is in force.
    write_file(input, matrix_text(random_graph(20, 500, 5)));
    const file_size_limit full_disk(64);
    EXPECT_EQ(thrown_text([&] { compute_maximal_cliques(&sink, input, output); }),
              texts::output_not_written);
    // The end is logged although the file is incomplete: the stage does not report the failed
    // stream itself, and the check comes after it has returned.
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"Maximal cliques computing...",
                                                    "Maximal cliques computed."}));
}

TEST_F(ComputeMaximalCliques, IllegalInputLeavesAnEmptyOutput) {
    write_file(input, "");
    write_file(output, "earlier result\n");
    EXPECT_EQ(thrown_text([&] { compute_maximal_cliques(&sink, input, output); }),
              texts::illegal_entries);
    // Unlike with a missing input, the output has been opened and emptied by the time the graph
    // turns out to be illegal, so the earlier result is gone.
    EXPECT_EQ(read_file(output), "");
}

}  // namespace
