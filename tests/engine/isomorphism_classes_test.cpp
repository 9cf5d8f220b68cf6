/*
 * Runs the classification stage on graph lists and compares its output text, its log lines and the
 * text of the exceptions it throws. The stream tests feed isomorphism_classes from strings, and
 * the file tests put compute_isomorphism_classes between an input and an output file. Where the
 * grouping matters more than the layout, listed_classes parses the full form back into lists of
 * graph numbers. Two large tests check that grouping against independent answers: a table of all
 * graphs on six vertices and a plain pairwise search. Stop tests share the global stop_flag, so
 * they hold a scoped_workspace, which clears it again for the next test.
 */
#include "isomorphism/isomorphism_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/stop.h"
#include "isomorphism/isomorphism_search.h"
#include "isomorphism_helpers.h"
#include "test_support.h"

namespace {

using iso_test::matrix;
using lines = std::vector<std::string>;

// The tests that use these paths construct a scoped_workspace before they write or read there.
constexpr const char* input_path = "workspace/isomorphisms/graphs.txt";
constexpr const char* output_path = "workspace/isomorphisms/classes.txt";

// Two single edges and two isolated vertices, numbered 1, 2, 3.
const std::string example_input = "1\n\n0 1\n1 0\n\n2\n\n0 1\n1 0\n\n3\n\n0 0\n0 0\n";

// In this form a representative keeps its input number, so the second block is headed 3. The blank
// after each matrix entry and the one after "are :" are part of the compared text.
const std::string example_full =
    "Equivalence classes are :\n"
    "\n"
    "{1,2}\n"
    "{3}\n"
    "\n"
    "\n"
    "The represents are : \n"
    "\n"
    "1\n"
    "\n"
    "0 1 \n"
    "1 0 \n"
    "\n"
    "\n"
    "[-1,1]\n"
    "\n"
    "\n"
    "\n"
    "3\n"
    "\n"
    "0 0 \n"
    "0 0 \n"
    "\n"
    "\n"
    "[0,0]\n"
    "\n";

// Each block opens with two line ends and closes with an empty line, and no heading comes first.
// The edgeless graph is number 3 in the input but 2 here, as it represents the second class.
const std::string example_representatives =
    "\n"
    "\n"
    "1\n"
    "\n"
    "0 1 \n"
    "1 0 \n"
    "\n"
    "\n"
    "[-1,1]\n"
    "\n"
    "\n"
    "\n"
    "2\n"
    "\n"
    "0 0 \n"
    "0 0 \n"
    "\n"
    "\n"
    "[0,0]\n"
    "\n";

constexpr classes_output full_form = classes_output::with_listing;
constexpr classes_output representatives_only = classes_output::representatives_only;

// A null window runs the stage without a log. An exception passes through and the partial output
// is lost with it, so the tests that expect a failure call the stage themselves and keep their own
// stream.
std::string run_stage(const std::string& input, classes_output form,
                      progress_sink* window = nullptr) {
    std::istringstream in(input);
    std::ostringstream out;
    isomorphism_classes(window, in, out, form);
    return out.str();
}

// The class lines of a full-form output, each as its list of graph numbers.
std::vector<std::vector<int>> listed_classes(const std::string& output) {
    std::istringstream text(output);
    std::string line;
    std::getline(text, line);
    EXPECT_EQ(line, "Equivalence classes are :");
    // Skips the empty line under the heading. Without this the loop below would take it for the
    // end of the listing and return no classes.
    std::getline(text, line);
    std::vector<std::vector<int>> classes;
    // The listing ends at the first empty line, before the representatives, whose matrix rows
    // would not parse as classes.
    while (std::getline(text, line) && !line.empty()) {
        EXPECT_EQ(line.front(), '{');
        EXPECT_EQ(line.back(), '}');
        std::vector<int> members;
        // Drops the braces, then splits at the commas: "{3,8,1}" becomes "3,8,1" and then 3, 8, 1
        // in the order written.
        std::istringstream numbers(line.substr(1, line.size() - 2));
        for (std::string number; std::getline(numbers, number, ',');)
            members.push_back(std::stoi(number));
        classes.push_back(members);
    }
    return classes;
}

TEST(IsomorphismClasses, FullFormOfTheExample) {
    EXPECT_EQ(run_stage(example_input, full_form), example_full);
    // Checks the literal itself: 18 line ends up to the second representative and 8 from there on.
    EXPECT_EQ(std::count(example_full.begin(), example_full.end(), '\n'), 26);
}

TEST(IsomorphismClasses, RepresentativesOnlyFormRenumbers) {
    EXPECT_EQ(run_stage(example_input, representatives_only), example_representatives);
    // Whatever numbers the input holds, the representatives are numbered 1, 2, 3.
    const std::string input = iso_test::record_text(40, iso_test::path(3)) +
                              iso_test::record_text(-2, iso_test::cycle(3)) +
                              iso_test::record_text(40, iso_test::path(3)) +
                              iso_test::record_text(17, iso_test::empty_graph(1));
    // record_text already ends its last row with a line end, so the "\n\n" before a spectrum
    // yields two empty lines. Eigenvalues ascend with their multiplicity: the triangle gives -1,
    // -1, 2, and the path on three vertices gives 0 and plus or minus the square root of 2,
    // printed to six digits.
    std::string expected;
    expected +=
        "\n\n" + iso_test::record_text(1, iso_test::path(3)) + "\n\n[-1.41421,0,1.41421]\n\n";
    expected += "\n\n" + iso_test::record_text(2, iso_test::cycle(3)) + "\n\n[-1,-1,2]\n\n";
    expected += "\n\n" + iso_test::record_text(3, iso_test::empty_graph(1)) + "\n\n[0]\n\n";
    EXPECT_EQ(run_stage(input, representatives_only), expected);
    // The full form keeps the input numbers, even negative or repeated ones. Both paths are
    // numbered 40, so their class reads {40,40}, and the classes follow the order of their first
    // graphs rather than the size of the numbers.
    EXPECT_EQ(listed_classes(run_stage(input, full_form)),
              (std::vector<std::vector<int>>{{40, 40}, {-2}, {17}}));
}

TEST(IsomorphismClasses, HeaderOfTheExtensionsFileStandsAlone) {
    std::istringstream in(example_input);
    std::ostringstream out;
    // The caller's heading has 23 characters and no line end. The stage's own two line ends and
    // the digit 1 make up the 26 compared below, so the heading gets its line and an empty line
    // follows.
    out << "The maximal graphs are:";
    isomorphism_classes(nullptr, in, out, representatives_only);
    EXPECT_EQ(out.str().substr(0, 26), "The maximal graphs are:\n\n1");
}

TEST(IsomorphismClasses, LogOfTheExample) {
    recording_sink window;
    run_stage(example_input, full_form, &window);
    // The log holds the class lines but not the representatives. Its heading is a single entry
    // that carries its own line ends, unlike the heading in the output.
    EXPECT_EQ(window.lines, (lines{"Graph 1 ... done", "Graph 2 ... done", "Graph 3 ... done",
                                   "\n\nEquivalence classes are :\n", "{1,2}", "{3}"}));
}

// Records the log as it happens, undo included.
class event_sink : public progress_sink {
  public:
    void append_line(const std::string& text) override { events.push_back("+" + text); }
    // An undo becomes an event of its own and removes nothing, so the sequence of append, undo,
    // append stays visible. The final lines of a recording_sink show just the result.
    void undo_line() override { events.push_back("-"); }
    lines events;
};

TEST(IsomorphismClasses, EachProgressLineIsReplacedByItsDoneForm) {
    event_sink window;
    // Two one-vertex records, each with its number and its single row on one line. The
    // representatives-only form logs no class lines, so the events below are purely the progress
    // ones.
    run_stage("-4 0\n7 0\n", representatives_only, &window);
    EXPECT_EQ(window.events, (lines{"+Graph -4 ...", "-", "+Graph -4 ... done", "+Graph 7 ...", "-",
                                    "+Graph 7 ... done"}));
}

// The expected classes hold the numbers given in the input, ordered as the listing prints them.
struct listing_case {
    const char* name;
    std::string input;
    std::vector<std::vector<int>> classes;
};

TEST(IsomorphismClasses, Listings) {
    using iso_test::record_text;
    matrix loops = iso_test::empty_graph(3);
    // Vertices 1 and 2 get a loop each and no edge. Their rows hold a single 1, just as in the
    // graph with the edge 1-2, so row sums alone can't tell the two graphs apart.
    loops[1][1] = loops[2][2] = 1;
    const matrix p4 = iso_test::path(4);
    // The relabelling {2, 0, 3, 1} turns the path 0-1-2-3 into 2-0-3-1, an isomorphic graph with a
    // different matrix. In the last case row 1 ends with its line and fixes the order; after that
    // entries are counted, so "1 0 2 0 1" finishes graph 1 and starts graph 2.
    const listing_case cases[] = {
        {"same number twice", record_text(5, p4) + record_text(5, p4), {{5, 5}}},
        {"relabellings join the first one's class",
         record_text(9, iso_test::empty_graph(2)) + record_text(3, p4) +
             record_text(8, iso_test::relabel(p4, {2, 0, 3, 1})) +
             record_text(1, iso_test::relabel(p4, {3, 2, 1, 0})),
         {{9}, {3, 8, 1}}},
        {"different orders never share a class",
         record_text(1, iso_test::empty_graph(1)) + record_text(2, iso_test::empty_graph(2)) +
             record_text(3, iso_test::empty_graph(3)) + record_text(4, iso_test::empty_graph(2)),
         {{1}, {2, 4}, {3}}},
        {"equal degrees, not isomorphic",
         record_text(6, iso_test::cycle(6)) + record_text(33, iso_test::two_triangles()) +
             record_text(7, iso_test::relabel(iso_test::cycle(6), {1, 3, 5, 0, 2, 4})),
         {{6, 7}, {33}}},
        {"loops are not edges",
         record_text(1, loops) + record_text(2, iso_test::from_edges(3, {{1, 2}})) +
             record_text(3, iso_test::relabel(loops, {0, 2, 1})),
         {{1, 3}, {2}}},
        {"free layout and a last record at the end of the input",
         "1 0 1\n1 0 2 0 1\n1 0 3 0",
         {{1, 2}, {3}}},
    };
    for (const listing_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(listed_classes(run_stage(c.input, full_form)), c.classes);
    }
}

// The 6-cycle and the two triangles agree in every degree but differ in spectrum. The star has one
// centre and four leaves, so its extreme eigenvalues are plus and minus the square root of 4, with
// 0 three times between them.
TEST(IsomorphismClasses, Spectra) {
    const std::string output = run_stage(iso_test::record_text(1, iso_test::cycle(6)) +
                                             iso_test::record_text(2, iso_test::two_triangles()) +
                                             iso_test::record_text(3, iso_test::star(5)),
                                         representatives_only);
    // The line ends around the brackets belong to the searched text, so the spectrum must stand
    // alone between its empty lines.
    EXPECT_NE(output.find("\n\n[-2,-1,-1,1,1,2]\n\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\n\n[-1,-1,-1,-1,2,2]\n\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\n\n[-2,0,0,0,2]\n\n"), std::string::npos) << output;
}

TEST(IsomorphismClasses, SpectrumIgnoresLoops) {
    matrix looped = iso_test::path(2);
    // The loop stays in the printed matrix, as "1 1" in row 2, but is left out of the spectrum.
    // Counted as a diagonal 1 it would give about -0.618 and 1.618 instead of -1 and 1.
    looped[1][1] = 1;
    EXPECT_EQ(run_stage(iso_test::record_text(4, looped), representatives_only),
              "\n\n1\n\n0 1 \n1 1 \n\n\n[-1,1]\n\n");
}

TEST(IsomorphismClasses, OneVertexGraph) {
    EXPECT_EQ(
        run_stage("5\n0\n", full_form),
        "Equivalence classes are :\n\n{5}\n\n\nThe represents are : \n\n5\n\n0 \n\n\n[0]\n\n");
}

struct end_case {
    const char* name;
    std::string input;
};

TEST(IsomorphismClasses, EmptyListsAreNoFailure) {
    const end_case cases[] = {{"empty", ""}, {"white space", " \n\t\n\n"}};
    for (const end_case& c : cases) {
        SCOPED_TRACE(c.name);
        recording_sink window;
        // Without graphs the full form still writes both headings. Nothing follows the second one,
        // not even a line end, because the line ends before a representative are written with that
        // representative.
        EXPECT_EQ(run_stage(c.input, full_form, &window),
                  "Equivalence classes are :\n\n\n\nThe represents are : ");
        EXPECT_EQ(window.lines, lines{"\n\nEquivalence classes are :\n"});
        EXPECT_EQ(run_stage(c.input, representatives_only), "");
    }
}

TEST(IsomorphismClasses, WhiteSpaceAfterTheLastRecordEndsTheList) {
    for (const char* tail : {"", "\n", "\n\n  \t\n"}) {
        // Names the tail by its length, since white space would be unreadable in a failure
        // message.
        SCOPED_TRACE(std::string("tail ") + std::to_string(std::string(tail).size()));
        EXPECT_EQ(run_stage(example_input + tail, full_form), example_full);
    }
}

// The expected text is that of the exception; both output forms must fail with the same one.
struct failure_case {
    const char* name;
    std::string input;
    const char* text;
};

// A record cut short at the end of the input is a bad record like any other: the run fails
// instead of dropping the graph.
TEST(IsomorphismClasses, BadRecordsFailTheRun) {
    // A first row "0 1 1" fixes the order at 3 and leaves six entries to come. The case with
    // missing rows has none of them, and the one with an incomplete last row has five.
    const failure_case cases[] = {
        {"number without a matrix", example_input + "4\n", "Warning: Illegal entries!"},
        {"number and white space", example_input + "4\n\n \n", "Warning: Illegal entries!"},
        {"rows missing", example_input + "4\n0 1 1\n", "Warning: Illegal entries!"},
        {"last row incomplete", example_input + "4\n0 1 1\n1 0 1\n1 1",
         "Warning: Illegal entries!"},
        {"asymmetric record in the middle", "1\n0 1\n0 0\n" + example_input,
         "Warning: Illegal entries!"},
        {"word after the last record", example_input + "end\n",
         "Warning: The graph identifier expected!"},
        {"sign alone at the end", example_input + "-", "Warning: The graph identifier expected!"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stream is built afresh for each form, because the failed run has already consumed
        // part of it.
        for (const classes_output form : {full_form, representatives_only}) {
            std::istringstream in(c.input);
            std::ostringstream out;
            EXPECT_EQ(thrown_text([&] { isomorphism_classes(nullptr, in, out, form); }), c.text);
            EXPECT_EQ(out.str(), "");  // nothing is written before every graph is classified
        }
    }
}

// Sets the stop flag when a given line is logged.
class stopping_sink : public recording_sink {
  public:
    explicit stopping_sink(std::string trigger) : trigger_(std::move(trigger)) {}
    void append_line(const std::string& text) override {
        recording_sink::append_line(text);
        // The line is recorded before the flag goes up, so the trigger itself is in the log when
        // the stage next polls. The text must match in full: "Graph 2 ..." does not fire on "Graph
        // 2 ... done".
        if (text == trigger_) stop_flag = true;
    }

  private:
    std::string trigger_;
};

TEST(IsomorphismClasses, StopDuringComparisonsLeavesTheProgressLine) {
    scoped_workspace workspace;  // clears the flag again afterwards
    // Graph 1 starts the first class, so graph 2 is the first one with a class to be compared
    // with. The stop comes before its progress line is undone, which is why that line stays last
    // in the log.
    stopping_sink window("Graph 2 ...");
    std::istringstream in(example_input);
    std::ostringstream out;
    EXPECT_EQ(thrown_text([&] { isomorphism_classes(&window, in, out, full_form); }),
              "Computing stopped");
    EXPECT_EQ(window.lines, (lines{"Graph 1 ... done", "Graph 2 ..."}));
    EXPECT_EQ(out.str(), "");
}

TEST(IsomorphismClasses, StopWhileListing) {
    scoped_workspace workspace;
    // The class line is already in the output when it is logged, so the stop takes effect at the
    // next line, {3}, which must not appear.
    stopping_sink window("{1,2}");
    std::istringstream in(example_input);
    std::ostringstream out;
    EXPECT_EQ(thrown_text([&] { isomorphism_classes(&window, in, out, full_form); }),
              "Computing stopped");
    // Every class line polls, one-member lines too.
    EXPECT_EQ(out.str(), "Equivalence classes are :\n\n{1,2}\n");
    EXPECT_EQ(window.lines.back(), "{1,2}");
}

// Classes of one graph each have no members after the first to poll for; the line itself is
// polled for, so the listing still ends at a stop.
TEST(IsomorphismClasses, StopWhileListingOneGraphClasses) {
    scoped_workspace workspace;
    stopping_sink window("{2}");
    // No two of these graphs are isomorphic, so three classes of one graph are due. The stop at
    // {2} must keep {3} out.
    std::istringstream in(iso_test::record_text(1, iso_test::path(3)) +
                          iso_test::record_text(2, iso_test::cycle(3)) +
                          iso_test::record_text(3, iso_test::star(4)));
    std::ostringstream out;
    EXPECT_EQ(thrown_text([&] { isomorphism_classes(&window, in, out, full_form); }),
              "Computing stopped");
    EXPECT_EQ(out.str(), "Equivalence classes are :\n\n{1}\n{2}\n");
}

// A graph of an order the eigenvalue routine takes without its shadow, whose labelling and
// spectrum poll within their long passes. Its spectrum would take hours: a stop at a log line,
// or one while any of the work goes on, ends the run with the listing's first line at most.
TEST(IsomorphismClasses, StopsAmidTheWorkOfALargeGraph) {
    // The list is built once for all three delays. The large graph has about half of all possible
    // edges and no loops, and it stands between two small graphs of other orders, so it forms a
    // class of its own.
    std::mt19937 rng(2100);
    const std::string list = iso_test::record_text(1, iso_test::path(3)) +
                             iso_test::record_text(2, iso_test::random_graph(2100, 500, rng, 0)) +
                             iso_test::record_text(3, iso_test::star(4));
    for (const int delay_ms : {0, 20, 300}) {
        SCOPED_TRACE(delay_ms ? "a stop after " + std::to_string(delay_ms) + " ms"
                              : std::string("a stop at Graph 3"));
        scoped_workspace workspace;
        // With a delay of 0 the log line of the last graph raises the flag; otherwise the timer
        // thread below does.
        stopping_sink window(delay_ms ? "" : "Graph 3 ...");
        std::istringstream in(list);
        std::ostringstream out;
        // The thread is started for a delay of 0 too and returns at once, so the join below needs
        // no condition.
        std::thread stopper([delay_ms] {
            if (!delay_ms) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            stop_flag = true;
        });
        EXPECT_EQ(thrown_text([&] { isomorphism_classes(&window, in, out, full_form); }),
                  "Computing stopped");
        // The join must come before the end of the loop body: destroying a joinable thread ends
        // the program, and a late write to stop_flag could reach the next round after the
        // workspace has cleared it. The check above is an EXPECT, so a mismatch can't return past
        // this line.
        stopper.join();
        // The listing starts once the first spectra are done or stopped, and polls before its
        // first line; a stop while reading or labelling leaves nothing.
        const std::string listing_start = "Equivalence classes are :\n\n";
        if (!delay_ms) {
            EXPECT_EQ(out.str(), listing_start);
        } else {
            // How far the run gets in the given time depends on the machine, so either result is
            // accepted; a class line is not.
            EXPECT_TRUE(out.str().empty() || out.str() == listing_start) << out.str();
        }
    }
}

// Every labelled graph on 6 vertices, relabelled at random, the copies shuffled into one
// list: exactly the 156 isomorphism types come out, each holding the copies of the graphs of
// one type and nothing else.
TEST(IsomorphismClasses, AllGraphsOnSixVerticesFallIntoTheirClasses) {
    // Six vertices have 15 pairs, hence 32768 edge sets, and class_of gives the type of each,
    // found by applying all 720 permutations.
    const iso_test::labelled_graphs six(6);
    ASSERT_EQ(six.first.size(), 156u);
    std::mt19937 rng(156);
    // After the shuffle, record number k + 1 holds a relabelled copy of the graph codes[k]. The
    // checks below go back from a number to its type through codes[id - 1].
    std::vector<std::uint32_t> codes(six.class_of.size());
    std::iota(codes.begin(), codes.end(), 0u);
    std::shuffle(codes.begin(), codes.end(), rng);
    std::string input;
    for (std::size_t k = 0; k < codes.size(); ++k)
        input += iso_test::record_text(
            int(k) + 1,
            iso_test::relabel(six.graph(codes[k]), iso_test::random_permutation(6, rng)));

    const std::vector<std::vector<int>> classes = listed_classes(run_stage(input, full_form));
    ASSERT_EQ(classes.size(), 156u);
    // The number of labelled graphs of each type, which is the size its class must have in the
    // listing.
    std::vector<std::size_t> type_sizes(156, 0);
    for (const int type : six.class_of) ++type_sizes[std::size_t(type)];
    std::set<int> types_seen;
    std::vector<int> first_members;
    for (const std::vector<int>& members : classes) {
        const int type = six.class_of[codes[std::size_t(members.front() - 1)]];
        for (int id : members) ASSERT_EQ(six.class_of[codes[std::size_t(id - 1)]], type);
        // One shared type shows that nothing foreign got in, and the full size shows that no copy
        // is missing.
        EXPECT_EQ(members.size(), type_sizes[std::size_t(type)]);
        EXPECT_TRUE(std::is_sorted(members.begin(), members.end()));
        // The insertion fails if the type was seen before, which would mean that one type was
        // split over two classes.
        EXPECT_TRUE(types_seen.insert(type).second);
        first_members.push_back(members.front());
    }
    // Classes come in the input order of their first graphs.
    EXPECT_TRUE(std::is_sorted(first_members.begin(), first_members.end()));
}

// The stage against the plain rule, each graph tested against every class in order, on random
// graphs with relabelled copies, loops, 2-switched near misses and several orders.
TEST(IsomorphismClasses, SameClassesAsTestingEveryClassInTurn) {
    std::mt19937 rng(31337);
    std::vector<matrix> list;
    for (int k = 0; k < 300; ++k) {
        // Kind 0 makes a relabelled copy, 1 a near miss, 2 a random graph that may have loops and
        // 3 one without. While the list is empty, kinds 0 and 1 fall through to the random graph.
        const int kind = int(rng() % 4);
        if (!list.empty() && kind == 0) {
            const matrix& earlier = list[rng() % list.size()];
            matrix copy;
            // This ends because no graph in the list has a loop on vertex 0: a permutation that
            // keeps vertex 0 in place is accepted. The reader would reject a first row that starts
            // with 1.
            do
                copy = iso_test::relabel(earlier,
                                         iso_test::random_permutation(int(earlier.size()), rng));
            while (iso_test::loop_on_first(copy));
            list.push_back(copy);
        } else if (!list.empty() && kind == 1) {
            matrix near = list[rng() % list.size()];  // one 2-switch keeps every degree
            const int n = int(near.size());
            // Up to 50 random choices of four distinct vertices. If none fits, or the order is
            // below 4, the graph goes in unchanged and is a plain duplicate.
            for (int tries = 0; tries < 50 && n >= 4; ++tries) {
                const std::vector<int> p = iso_test::random_permutation(n, rng);
                const std::size_t a = std::size_t(p[0]), b = std::size_t(p[1]),
                                  c = std::size_t(p[2]), d = std::size_t(p[3]);
                // Edges a-b and c-d are replaced by a-c and b-d. Each of the four vertices loses
                // one neighbour and gains one, and the diagonal is untouched, so degrees and loops
                // can't tell the result from its source.
                if (near[a][b] && near[c][d] && !near[a][c] && !near[b][d]) {
                    near[a][b] = near[b][a] = near[c][d] = near[d][c] = 0;
                    near[a][c] = near[c][a] = near[b][d] = near[d][b] = 1;
                    break;
                }
            }
            list.push_back(near);
        } else {
            const int n = 1 + int(rng() % 9);
            list.push_back(
                iso_test::random_graph(n, 300 + int(rng() % 400), rng, kind == 2 ? 200 : 0));
        }
    }
    std::string input;
    std::vector<isomorphism_graph> graphs;
    for (std::size_t k = 0; k < list.size(); ++k) {
        input += iso_test::record_text(int(k) + 1, list[k]);
        graphs.push_back(iso_test::make_graph(int(k) + 1, list[k]));
    }
    std::vector<std::vector<int>> expected;
    // Runs parallel to expected: representatives[c] is the index of the first graph of class c,
    // and later graphs are compared with that one alone.
    std::vector<std::size_t> representatives;
    for (std::size_t g = 0; g < graphs.size(); ++g) {
        bool found = false;
        for (std::size_t c = 0; c < representatives.size() && !found; ++c) {
            graph_pair pair(graphs[g], graphs[representatives[c]]);
            if (isomorphic(pair)) {
                expected[c].push_back(graphs[g].id);
                found = true;
            }
        }
        if (!found) {
            representatives.push_back(g);
            expected.push_back({graphs[g].id});
        }
    }
    EXPECT_EQ(listed_classes(run_stage(input, full_form)), expected);
    // Makes sure that at least one class has several members; otherwise the comparison above would
    // say nothing about grouping.
    EXPECT_LT(expected.size(), list.size());
}

TEST(ComputeIsomorphismClasses, WritesTheFullFormAndLogs) {
    scoped_workspace workspace;
    write_file(input_path, example_input);
    recording_sink window;
    compute_isomorphism_classes(&window, input_path, output_path);
    EXPECT_EQ(read_file(output_path), example_full);
    // Compared with the stream version, the log starts with one more heading; the rest is the
    // same.
    EXPECT_EQ(window.lines, (lines{"Calculating the Isomorphism Classes\n", "Graph 1 ... done",
                                   "Graph 2 ... done", "Graph 3 ... done",
                                   "\n\nEquivalence classes are :\n", "{1,2}", "{3}"}));
}

TEST(ComputeIsomorphismClasses, CrlfInputReadsLikeLf) {
    scoped_workspace workspace;
    std::string crlf;
    // Turns each "\n" into "\r\n". The record reader rejects a carriage return in row 1 of a plain
    // stream, so the line ends must be folded when the file is read.
    for (char c : example_input) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    write_file(input_path, crlf);
    recording_sink window;
    compute_isomorphism_classes(&window, input_path, output_path);
    EXPECT_EQ(read_file(output_path), example_full);
}

TEST(ComputeIsomorphismClasses, MissingInputLeavesTheOutputAlone) {
    scoped_workspace workspace;
    write_file(output_path, "old");
    recording_sink window;
    EXPECT_EQ(thrown_text([&] { compute_isomorphism_classes(&window, input_path, output_path); }),
              "Warning: No input file.");
    // The old content survives because a missing input is reported before the output is opened,
    // and before anything is logged.
    EXPECT_EQ(read_file(output_path), "old");
    EXPECT_TRUE(window.lines.empty());
}

TEST(ComputeIsomorphismClasses, OutputThatCannotBeCreated) {
    scoped_workspace workspace;
    write_file(input_path, example_input);
    recording_sink window;
    EXPECT_EQ(thrown_text([&] {
                  // The directory "none" was not made, so the output can't be opened. The log
                  // stays empty, as its heading comes after both files are open.
                  compute_isomorphism_classes(&window, input_path, "workspace/none/classes.txt");
              }),
              "Warning: Output file can not be created!");
    EXPECT_TRUE(window.lines.empty());
}

TEST(ComputeIsomorphismClasses, OutputThatCannotBeWritten) {
    scoped_workspace workspace;
    write_file(input_path, example_input);
    recording_sink window;
    // The full form is longer than 64 characters, so writing it hits the limit. The input file is
    // written before the limit is set.
    const file_size_limit full_disk(64);
    EXPECT_EQ(thrown_text([&] { compute_isomorphism_classes(&window, input_path, output_path); }),
              "Warning: Output file can not be written!");
}

TEST(ComputeIsomorphismClasses, BadInputLeavesAnEmptyOutput) {
    const failure_case cases[] = {
        {"cut short", example_input + "4\n0 1\n", "Warning: Illegal entries!"},
        {"not a number", example_input + "x", "Warning: The graph identifier expected!"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        scoped_workspace workspace;
        write_file(input_path, c.input);
        write_file(output_path, "old");
        recording_sink window;
        EXPECT_EQ(
            thrown_text([&] { compute_isomorphism_classes(&window, input_path, output_path); }),
            c.text);
        // The output is opened, and so emptied, before the list is read; a bad record therefore
        // costs the old content and leaves an empty file.
        EXPECT_EQ(read_file(output_path), "");
        EXPECT_EQ(window.lines.front(), "Calculating the Isomorphism Classes\n");
    }
}

TEST(ComputeIsomorphismClasses, StopRequest) {
    scoped_workspace workspace;
    write_file(input_path, example_input);
    recording_sink window;
    // Raised before the call, so the first poll ends the run. By then the output exists but
    // nothing has been written to it.
    stop_flag = true;
    EXPECT_EQ(thrown_text([&] { compute_isomorphism_classes(&window, input_path, output_path); }),
              "Computing stopped");
    EXPECT_EQ(read_file(output_path), "");
}

}  // namespace
