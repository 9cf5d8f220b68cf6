/*
 * Drives compute_maximal_extensions end to end on small graphs, each run in a scoped_workspace,
 * and checks three things: the text it throws, the lines it logs and what its result files hold.
 * The run helper turns a throw into a string, a recording_sink keeps the log, and read_results
 * collects the files. Most of the weight lies on failures: a table stops the computation or fills
 * the disk at a chosen stage, then compares each file with its old text and with the output of an
 * undisturbed run. Stops travel through the process-wide stop_flag, so a test that arms a
 * stage_watch must destroy it and lower the flag before the next computation.
 */
#include "extensions/extensions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/stop.h"
#include "core/texts.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;

// What thrown_text gives back when nothing was thrown, so success and failure can be compared in
// the same way.
constexpr const char* none = "<no failure>";
constexpr const char* real_number_expected = "Warning: Real number expected!";
constexpr const char* eigenvalue_excluded =
    "Warning: The eigenvalue must be distinct from 0 and -1!";
constexpr const char* eigenvalue_in_spectrum =
    "Warning: The graph spectrum contains given eigenvalue!";

// Paths are relative to the workspace a test sets up. A test changes one field to send a single
// file elsewhere and leaves the rest at their defaults.
struct extension_paths {
    std::string input = "workspace/extensions/input.txt";
    std::string good_vert = "workspace/extensions/goodvert.txt";
    std::string e_graph = "workspace/extensions/egraph.txt";
    std::string good_sets = "workspace/extensions/goodsets.txt";
    std::string max_ext = "workspace/extensions/maxext.txt";
};

// Gives the thrown text, or none when the computation returns normally. The pointers passed on
// belong to p, which outlives the call even when it is the default temporary.
std::string run(recording_sink& sink, const extension_paths& p = {}) {
    return thrown_text([&] {
        compute_maximal_extensions(&sink, p.input.c_str(), p.good_vert.c_str(), p.e_graph.c_str(),
                                   p.good_sets.c_str(), p.max_ext.c_str());
    });
}

// The five result files, in the order of the table below.
struct result_files {
    // Filled by position in read_results and in the table of old texts. All five are strings, so a
    // changed order would still compile and silently compare the wrong files.
    std::string good_sets, good_vectors, e_graph, cliques, max_ext;
};

// The names the computation once used for its temporaries; it must leave files of these names
// alone.
constexpr const char* extension_cliques_file = "workspace/extensions/cliques.txt";
constexpr const char* extension_graphs_file = "maxexts.tmp";

// Only plain files are read: a folder or a link to /dev/full stands in for a file that cannot be
// created or written, and /dev/full would never end.
std::string read_plain_file(const std::string& path) {
    // symlink_status looks at the link itself, so even a link to an ordinary file is not followed.
    // A file that does not exist gets the same placeholder as a folder, which lets two runs that
    // both leave a file out compare equal.
    return fs::is_regular_file(fs::symlink_status(path)) ? read_file(path) : "<not a plain file>";
}

// Reads the default paths whatever paths the run was given. When a test redirects an output, the
// default file is therefore expected to keep its old text.
result_files read_results() {
    const extension_paths p;
    return {read_plain_file(p.good_sets), read_plain_file(p.good_vert), read_plain_file(p.e_graph),
            read_plain_file(extension_cliques_file), read_plain_file(p.max_ext)};
}

// The star complement of order 1 and mu = 1: one good vector, one maximal graph, the edge.
TEST(MaximalExtensions, WorkedExample) {
    // The same problem in four spellings: without a final line end, with one, with CRLF, and with
    // a comment and a blank line ahead of the matrix. All must give identical output.
    for (const char* input : {"0\n1", "0\n1\n", "0\r\n1\r\n", "% H = (0)\r\n\r\n0\r\n1"}) {
        SCOPED_TRACE(input);
        scoped_workspace workspace;
        write_file("workspace/extensions/input.txt", input);
        recording_sink sink;
        ASSERT_EQ(run(sink), none);
        // The spectrum is that of the 1 by 1 zero matrix, the single value 0.
        EXPECT_EQ(sink.lines, (std::vector<std::string>{"The star complement spectrum is", "0",
                                                        "Maximal graphs computing...",
                                                        "Maximal extensions computed!"}));
        const result_files r = read_results();
        // Joining a new vertex to the only vertex gives an edge, whose eigenvalues are -1 and 1.
        // So the vector (1) is good for mu = 1, and the extendability graph has one vertex and no
        // edges.
        EXPECT_EQ(r.good_vectors, "1\n");
        EXPECT_EQ(r.e_graph, "0\t\n");
        EXPECT_FALSE(file_exists(extension_cliques_file));
        // After the heading come the number of the graph, its adjacency matrix and its spectrum;
        // the blanks and empty lines are part of the expected format.
        EXPECT_EQ(r.max_ext, "The maximal graphs are:\n\n1\n\n0 1 \n1 0 \n\n\n[-1,1]\n\n");
        EXPECT_EQ(r.good_sets, "The good sets are:\n\n1\n\n1\n\n");
        EXPECT_FALSE(file_exists(extension_graphs_file));
    }
}

// A path on four vertices and mu = 1: four good vectors, two maximal graphs (one of them the
// 6-cycle, from which the path is a star complement).
constexpr const char* path_input = "0 1 0 0\n1 0 1 0\n0 1 0 1\n0 0 1 0\n1\n";

// Runs the same graph from an LF and from a CRLF file and compares every result file. The first
// run sits in its own block so that its workspace is gone before the second is set up; lf is
// declared outside to survive it.
TEST(MaximalExtensions, CrlfInputReadsLikeLf) {
    result_files lf;
    {
        scoped_workspace workspace;
        write_file("workspace/extensions/input.txt", path_input);
        recording_sink sink;
        ASSERT_EQ(run(sink), none);
        // The path on four vertices has the eigenvalues 2cos(k*pi/5), about 1.618, 0.618, -0.618
        // and -1.618. As mu = 1 is not among them, the run passes the spectrum check.
        EXPECT_EQ(sink.lines,
                  (std::vector<std::string>{
                      "The star complement spectrum is", "-1.61803", "-0.618034", "0.618034",
                      "1.61803", "Maximal graphs computing...", "Maximal extensions computed!"}));
        lf = read_results();
    }
    scoped_workspace workspace;
    // The CRLF text also starts with a comment and an empty line, which must not change the
    // results.
    write_file("workspace/extensions/input.txt",
               "% the path P4\r\n\r\n0 1 0 0\r\n1 0 1 0\r\n0 1 0 1\r\n0 0 1 0\r\n1\r\n");
    recording_sink sink;
    ASSERT_EQ(run(sink), none);
    const result_files crlf = read_results();
    EXPECT_EQ(crlf.good_vectors, lf.good_vectors);
    EXPECT_EQ(crlf.e_graph, lf.e_graph);
    EXPECT_EQ(crlf.cliques, lf.cliques);
    EXPECT_EQ(crlf.max_ext, lf.max_ext);
    EXPECT_EQ(crlf.good_sets, lf.good_sets);
    // Comparing the two runs would not notice an error they share, so the vectors are also pinned
    // outright. Read with the first entry as the lowest bit they are 1, 3, 8 and 12, so the order
    // is that of a rising binary counter.
    EXPECT_EQ(lf.good_vectors, "1 0 0 0\n1 1 0 0\n0 0 0 1\n0 0 1 1\n");
}

// Catches the pointer itself instead of going through run, because the test also checks where the
// text is stored.
TEST(MaximalExtensions, MissingInputFile) {
    scoped_workspace workspace;
    recording_sink sink;
    const char* raised = nullptr;
    try {
        // The outputs get short names of their own, so that a file created despite the missing
        // input would be found below.
        compute_maximal_extensions(&sink, "workspace/extensions/input.txt", "g", "e", "s", "m");
    } catch (const char* text) {
        raised = text;
    }
    ASSERT_NE(raised, nullptr);
    EXPECT_STREQ(raised, "No input file\"workspace/extensions/input.txt\".");
    // Compares addresses, not characters: the thrown pointer must point into failure_text, which
    // keeps the text alive after the throw.
    EXPECT_EQ(raised, failure_text.c_str());
    EXPECT_TRUE(sink.lines.empty());
    for (const char* untouched : {"g", "e", "s", "m", extension_cliques_file})
        EXPECT_FALSE(file_exists(untouched)) << untouched;
    // A folder does not open as an input file either.
    extension_paths folder;
    // The path exists here, so this covers a failure to open as opposed to a missing name.
    folder.input = "workspace/extensions";
    EXPECT_EQ(run(sink, folder), "No input file\"workspace/extensions\".");
}

struct input_case {
    const char* name;
    const char* input;
    const char* failure;
    // The complete expected log. Empty means the run must fail before it reports the spectrum.
    std::vector<std::string> log;
};

// Checks which message each faulty input gives and how far the run gets before it. The excluded
// values 0 and -1 are refused with nothing logged, while a clash with the spectrum is found only
// after the spectrum has been logged.
TEST(MaximalExtensions, InputAndEigenvalueChecks) {
    const std::vector<std::string> edge_log = {"The star complement spectrum is", "-1", "1"};
    // The tolerance cases lie on both sides of 1e-12: 1e-13 counts as 0, -1.0000000000005 is 5e-13
    // from -1 and is refused, but -0.99999999999 is 1e-11 away and goes through to the search. In
    // the last case the only candidate is an edge with eigenvalues -1 and 1, so mu = 2 finds
    // nothing.
    const std::vector<input_case> cases = {
        {"only comments", "% nothing\n\n", "Warning: There is no input matrix!", {}},
        {"first entry 1", "1 0\n0 0\n2\n", texts::illegal_entries, {}},
        {"last entry at the end of the file", "0 1\n1 0", texts::illegal_entries, {}},
        {"no eigenvalue after the last line feed", "0 1\n1 0\n", real_number_expected, {}},
        {"text for the eigenvalue", "0 1\n1 0\nmu\n", real_number_expected, {}},
        {"a comment between the rows", "0 1\n% row 2\n1 0\n2\n", real_number_expected, {}},
        {"commas between entries", "0 1 1\n1, 0, 1\n1 1 0\n2\n", real_number_expected, {}},
        {"order 1 without an eigenvalue", "0", real_number_expected, {}},
        {"mu = -1", "0 1\n1 0\n-1\n", eigenvalue_excluded, {}},
        {"mu = 0", "0 1\n1 0\n0\n", eigenvalue_excluded, {}},
        {"mu within 1e-12 of 0", "0 1\n1 0\n1e-13\n", eigenvalue_excluded, {}},
        {"mu within 1e-12 of -1", "0 1\n1 0\n-1.0000000000005\n", eigenvalue_excluded, {}},
        {"mu = 1 in the spectrum of an edge", "0 1\n1 0\n1\n", eigenvalue_in_spectrum, edge_log},
        {"mu within 1e-12 of the spectrum", "0 1\n1 0\n0.9999999999995\n", eigenvalue_in_spectrum,
         edge_log},
        {"mu = -1 + 1e-11 is allowed",
         "0\n-0.99999999999\n",
         texts::no_extensions,
         {"The star complement spectrum is", "0"}},
        {"no good vector", "0\n2", texts::no_extensions, {"The star complement spectrum is", "0"}},
    };
    for (const input_case& c : cases) {
        SCOPED_TRACE(c.name);
        scoped_workspace workspace;
        write_file("workspace/extensions/input.txt", c.input);
        // Gives the file some content, so that finding it empty afterwards proves the run
        // truncated it.
        write_file("workspace/extensions/goodsets.txt", "old");
        recording_sink sink;
        EXPECT_EQ(run(sink), c.failure);
        EXPECT_EQ(sink.lines, c.log);
        // Emptied before the input is read, whatever follows.
        EXPECT_EQ(read_file("workspace/extensions/goodsets.txt"), "");
    }
}

// What each file holds after a failure in each stage. Before every run each file holds text of
// an earlier computation, so "unchanged" can be told from "empty".
enum class held { unchanged, empty, written, partly_written, not_checked };

// One row of the failure table: how to provoke the failure, the text expected and the state
// expected of each file. The five states stand in the same order as the members of result_files.
struct failure_row {
    const char* name;
    // Called after the input and the old files are in place and just before the run. It may
    // replace the input, redirect a path or arm a watch.
    std::function<void(extension_paths&)> arrange;
    const char* failure;
    held good_sets, good_vectors, e_graph, cliques, max_ext;
    int graph_list_left;  // 1: "maxexts.tmp" exists afterwards, 0: it does not, -1: not checked
};

// Judges one file by its text now, its text before the run and the text of an undisturbed run on
// path_input. The states written and partly_written thus only make sense for rows that keep that
// input.
void expect_held(const char* file, held expected, const std::string& now, const std::string& old,
                 const std::string& reference) {
    SCOPED_TRACE(file);
    switch (expected) {
        case held::unchanged:
            EXPECT_EQ(now, old);
            break;
        case held::empty:
            EXPECT_EQ(now, "");
            break;
        case held::written:
            EXPECT_EQ(now, reference);
            break;
        case held::partly_written:
            // The text must be a proper, non-empty prefix of the reference. For example, the good
            // vectors stopped after six entries are "1 0 0 0\n1 1 ", the first 12 of 32
            // characters.
            EXPECT_FALSE(now.empty());
            EXPECT_LT(now.size(), reference.size());
            EXPECT_EQ(reference.compare(0, now.size(), now), 0) << now;
            break;
        case held::not_checked:
            break;
    }
}

// The row's stop or full disk, watched for until the computation has returned.
std::unique_ptr<stage_watch> watch;
// The disk fills up when the given stage starts: from then on no file can grow.
std::unique_ptr<file_size_limit> disk_full;

// Builds an arrange step that sets the size limit to 0 only once the given stage begins, so files
// written in earlier stages stay complete. The limit goes into the global disk_full because it
// must outlast the callback that creates it.
std::function<void(extension_paths&)> full_disk_at(extensions_stage stage) {
    return [stage](extension_paths&) {
        watch = std::make_unique<stage_watch>(
            stage, [] { disk_full = std::make_unique<file_size_limit>(0); });
    };
}

// Takes a reference from one undisturbed run, then gives every row a fresh workspace filled with
// old texts, provokes its failure and checks all files. Run in this way, the table records which
// files a caller can still rely on after each kind of failure.
TEST(MaximalExtensions, FilesAfterAFailure) {
    result_files reference;
    {
        scoped_workspace workspace;
        write_file("workspace/extensions/input.txt", path_input);
        recording_sink sink;
        ASSERT_EQ(run(sink), none);
        reference = read_results();
    }
    using h = held;
    const auto input = [](const char* text) {
        // Overwrites the path graph that the loop has already written as input.
        return [text](extension_paths&) { write_file("workspace/extensions/input.txt", text); };
    };
    using stage = extensions_stage;
    // With poll 0 the stop comes as the stage starts; a larger number lets the stage run on until
    // that poll, so poll 7 in a stage that polls before each entry leaves six entries written.
    const auto stop = [](extensions_stage at, long poll = 0) {
        return [at, poll](extension_paths&) { watch = std::make_unique<stage_watch>(at, poll); };
    };
    // Names a folder that the loop creates in each workspace. An output redirected to it cannot be
    // opened for writing.
    const std::string folder = "workspace/extensions/folder";
    // The rows follow the computation from stage to stage, so the files turn from unchanged to
    // written down the table. The good sets file is the exception: it is emptied first and filled
    // last, and so stays empty through most failures. The good vectors file is opened only after
    // the search, which is why a stop during the search leaves its old text. The maximal
    // extensions file is already empty when the cliques stage is stopped.
    const std::vector<failure_row> rows = {
        {"no input file", [](extension_paths&) { fs::remove("workspace/extensions/input.txt"); },
         "No input file\"workspace/extensions/input.txt\".", h::unchanged, h::unchanged,
         h::unchanged, h::unchanged, h::unchanged, 0},
        {"good sets cannot be created", [&](extension_paths& p) { p.good_sets = folder; },
         texts::output_not_created, h::unchanged, h::unchanged, h::unchanged, h::unchanged,
         h::unchanged, 0},
        {"illegal entries", input("0 1\n0 0\n1\n"), texts::illegal_entries, h::empty, h::unchanged,
         h::unchanged, h::unchanged, h::unchanged, 0},
        {"no eigenvalue", input("0 1\n1 0\n"), real_number_expected, h::empty, h::unchanged,
         h::unchanged, h::unchanged, h::unchanged, 0},
        {"mu = 0", input("0 1\n1 0\n0\n"), eigenvalue_excluded, h::empty, h::unchanged,
         h::unchanged, h::unchanged, h::unchanged, 0},
        {"stop while logging", stop(stage::logging_spectrum), texts::computing_stopped, h::empty,
         h::unchanged, h::unchanged, h::unchanged, h::unchanged, 0},
        {"mu in the spectrum", input("0 1\n1 0\n1\n"), eigenvalue_in_spectrum, h::empty,
         h::unchanged, h::unchanged, h::unchanged, h::unchanged, 0},
        {"stop in the good vector search", stop(stage::finding_good_vectors),
         texts::computing_stopped, h::empty, h::unchanged, h::unchanged, h::unchanged, h::unchanged,
         0},
        {"good vectors cannot be created", [&](extension_paths& p) { p.good_vert = folder; },
         texts::output_not_created, h::empty, h::unchanged, h::unchanged, h::unchanged,
         h::unchanged, 0},
        {"good vectors to a full disk", full_disk_at(stage::writing_good_vectors),
         texts::output_not_written, h::empty, h::empty, h::unchanged, h::unchanged, h::unchanged,
         0},
        {"good vectors to a device", [](extension_paths& p) { p.good_vert = "/dev/full"; },
         texts::output_not_created, h::empty, h::unchanged, h::unchanged, h::unchanged,
         h::unchanged, 0},
        {"stop after six entries", stop(stage::writing_good_vectors, 7), texts::computing_stopped,
         h::empty, h::partly_written, h::unchanged, h::unchanged, h::unchanged, 0},
        {"stop as the pairs start", stop(stage::testing_pairs), texts::computing_stopped, h::empty,
         h::written, h::unchanged, h::unchanged, h::unchanged, 0},
        {"stop amid the pairs", stop(stage::testing_pairs, 20), texts::computing_stopped, h::empty,
         h::written, h::unchanged, h::unchanged, h::unchanged, 0},
        {"extendability graph cannot be created", [&](extension_paths& p) { p.e_graph = folder; },
         texts::output_not_created, h::empty, h::written, h::unchanged, h::unchanged, h::unchanged,
         0},
        {"extendability graph to a full disk", full_disk_at(stage::writing_extendability_graph),
         texts::output_not_written, h::empty, h::written, h::empty, h::unchanged, h::unchanged, 0},
        {"no good vector", input("0\n2\n"), texts::no_extensions, h::empty, h::empty, h::empty,
         h::unchanged, h::empty, 0},
        {"stop in the cliques stage", stop(stage::finding_cliques), texts::computing_stopped,
         h::empty, h::written, h::written, h::unchanged, h::empty, 0},
        {"a folder named like the old graph list is left alone",
         [](extension_paths&) { fs::create_directory(extension_graphs_file); }, none, h::written,
         h::written, h::written, h::unchanged, h::written, 1},
        {"maximal extensions cannot be created", [&](extension_paths& p) { p.max_ext = folder; },
         texts::output_not_created, h::empty, h::written, h::written, h::unchanged, h::unchanged,
         0},
        {"stop in the isomorphism stage", stop(stage::writing_maximal_graphs),
         texts::computing_stopped, h::empty, h::written, h::written, h::unchanged,
         h::partly_written, 0},
        {"maximal extensions to a full disk", full_disk_at(stage::writing_maximal_graphs),
         texts::output_not_written, h::empty, h::written, h::written, h::unchanged, h::empty, 0},
        {"stop amid the good sets", stop(stage::writing_good_sets, 4), texts::computing_stopped,
         h::partly_written, h::written, h::written, h::unchanged, h::written, 0},
        {"good sets to a full disk", full_disk_at(stage::writing_good_sets),
         texts::output_not_written, h::empty, h::written, h::written, h::unchanged, h::written, 0},
        {"good sets to a device", [](extension_paths& p) { p.good_sets = "/dev/full"; },
         texts::output_not_created, h::unchanged, h::unchanged, h::unchanged, h::unchanged,
         h::unchanged, 0},
    };
    // Each text is different, so a file that received another one's content would not pass as
    // unchanged.
    const result_files old = {"old good sets\n", "old good vectors\n", "old graph\n",
                              "old cliques\n", "old extensions\n"};
    for (const failure_row& row : rows) {
        SCOPED_TRACE(row.name);
        scoped_workspace workspace;
        extension_paths paths;
        write_file(paths.input, path_input);
        write_file(paths.good_sets, old.good_sets);
        write_file(paths.good_vert, old.good_vectors);
        write_file(paths.e_graph, old.e_graph);
        write_file(extension_cliques_file, old.cliques);
        write_file(paths.max_ext, old.max_ext);
        fs::create_directory(folder);
        // Must come after the files above are written: a row may remove or replace the input, and
        // an armed watch or limit is meant for the computation, not for this setup.
        row.arrange(paths);
        recording_sink sink;
        EXPECT_EQ(run(sink, paths), row.failure);
        // The watch goes first, so that nothing can request a stop or create a new limit any more;
        // then the limit is lifted and the flag lowered. A leftover of any of them would disturb
        // the next row, whose setup writes files again.
        watch.reset();
        disk_full.reset();
        stop_flag = false;
        // The conversion to std::string makes this a comparison of characters; two const char
        // pointers would be compared by address. After a failure the log must not end with the
        // message of success.
        if (row.failure != std::string(none)) {
            EXPECT_TRUE(sink.lines.empty() || sink.lines.back() != "Maximal extensions computed!");
        }

        const result_files now = read_results();
        expect_held("good sets", row.good_sets, now.good_sets, old.good_sets, reference.good_sets);
        expect_held("good vectors", row.good_vectors, now.good_vectors, old.good_vectors,
                    reference.good_vectors);
        expect_held("extendability graph", row.e_graph, now.e_graph, old.e_graph,
                    reference.e_graph);
        expect_held("cliques", row.cliques, now.cliques, old.cliques, reference.cliques);
        expect_held("maximal extensions", row.max_ext, now.max_ext, old.max_ext, reference.max_ext);
        // Only the row that makes a folder of this name itself expects 1; the others check that
        // the run created nothing there.
        if (row.graph_list_left >= 0) {
            EXPECT_EQ(file_exists(extension_graphs_file), row.graph_list_left == 1);
        }
    }
}

// The table only asks for some proper prefix of the maximal extensions file. This pins the exact
// text: the heading without even its line end.
TEST(MaximalExtensions, StopAtTheHeaderOfTheIsomorphismStageLeavesOnlyTheHeader) {
    scoped_workspace workspace;
    write_file("workspace/extensions/input.txt", path_input);
    recording_sink sink;
    {
        // The inner block destroys the watch before the flag is lowered, so it cannot raise the
        // flag again.
        const stage_watch stop(extensions_stage::writing_maximal_graphs);
        EXPECT_EQ(run(sink), texts::computing_stopped);
    }
    stop_flag = false;
    EXPECT_EQ(read_file("workspace/extensions/maxext.txt"), "The maximal graphs are:");
    // The last line logged still announces the stage, so no completion was reported.
    EXPECT_EQ(sink.lines.back(), "Maximal graphs computing...");
}

// Pins the exact text behind the table's row for a stop after six entries.
TEST(MaximalExtensions, StopAmidTheGoodVectorsKeepsTheEntriesWritten) {
    scoped_workspace workspace;
    write_file("workspace/extensions/input.txt", path_input);
    recording_sink sink;
    {
        // One poll per entry, before it is written.
        const stage_watch stop(extensions_stage::writing_good_vectors, 7);
        EXPECT_EQ(run(sink), texts::computing_stopped);
    }
    stop_flag = false;
    // The seventh poll stops the run, so six entries remain: the four of the first vector with its
    // line end, and two of the second. What was written before the stop is kept, not rolled back.
    EXPECT_EQ(read_file("workspace/extensions/goodvert.txt"), "1 0 0 0\n1 1 ");
}

// A later computation in the same process after a stopped one gives the full results.
TEST(MaximalExtensions, RunAfterAStopGivesFullResults) {
    result_files first;
    // Round 0 records a clean result. Round 1 is stopped in the cliques stage and then run again
    // in the same workspace, so neither state kept in the process nor files left by the stopped
    // run may affect the outcome.
    for (int round = 0; round < 2; ++round) {
        scoped_workspace workspace;
        write_file("workspace/extensions/input.txt", path_input);
        recording_sink sink;
        if (round == 1) {
            {
                const stage_watch stop(extensions_stage::finding_cliques);
                EXPECT_EQ(run(sink), texts::computing_stopped);
            }
            // The computation does not lower the flag for the caller here; left raised, it would
            // stop the second run too.
            stop_flag = false;
            sink.lines.clear();
        }
        ASSERT_EQ(run(sink), none);
        const result_files r = read_results();
        if (round == 0) {
            first = r;
        } else {
            EXPECT_EQ(r.cliques, first.cliques);
            EXPECT_EQ(r.max_ext, first.max_ext);
            EXPECT_EQ(r.good_sets, first.good_sets);
        }
    }
}
}  // namespace
