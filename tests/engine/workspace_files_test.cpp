// What the three computations do with file names that do not name plain files of their own:
// an output that is the input, FIFOs and devices, and outputs that share one name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "cliques/cliques.h"
#include "core/texts.h"
#include "extensions/extensions.h"
#include "isomorphism/isomorphism_classes.h"
#include "test_support.h"

namespace {
namespace fs = std::filesystem;

constexpr const char* none = "<no failure>";
constexpr const char* star_input = "0 1 0 0\n1 0 1 0\n0 1 0 1\n0 0 1 0\n1\n";  // P4, mu = 1

struct entry {
    const char* name;
    const char* input;
    const char* input_text;
    std::vector<std::string> outputs;
    std::string no_input;  // the text for an input that cannot be read
    // Runs the entry with the input and outputs given, returns the text it throws.
    std::function<std::string(const std::string&, const std::vector<std::string>&)> run;
    // The text when the last output is not a plain file, if it is not the one of the others.
    std::string last_output_refused = texts::output_not_created;
};

std::string run_extensions(const std::string& in, const std::vector<std::string>& out) {
    recording_sink sink;
    return thrown_text([&] {
        compute_maximal_extensions(&sink, in.c_str(), out[0].c_str(), out[1].c_str(),
                                   out[2].c_str(), out[3].c_str());
    });
}

const std::vector<std::string> extension_outputs = {
    "workspace/extensions/goodvert.txt", "workspace/extensions/egraph.txt",
    "workspace/extensions/goodsets.txt", "workspace/extensions/maxext.txt"};

std::vector<entry> entries() {
    return {
        {"extensions", "workspace/extensions/input.txt", star_input,
         extension_outputs,
         "",
         run_extensions},
        {"extensions without good vectors", "workspace/extensions/input.txt", "0\n2\n",
         extension_outputs,
         "",
         run_extensions,
         // Emptying the maximal extensions file after the cliques stage failed is no write of a
         // result: the stage's own text stands.
         texts::no_extensions},
        {"cliques", "workspace/cliques/egraph.txt", "0 1 0\n1 0 1\n0 1 0\n",
         {"workspace/cliques/cliques.txt"}, texts::no_input_file,
         [](const std::string& in, const std::vector<std::string>& out) {
             recording_sink sink;
             return thrown_text(
                 [&] { compute_maximal_cliques(&sink, in.c_str(), out[0].c_str()); });
         }},
        {"isomorphism", "workspace/isomorphisms/graphs.txt", "1\n0 1\n1 0\n2\n0 1\n1 0\n",
         {"workspace/isomorphisms/classes.txt"}, texts::no_input_file,
         [](const std::string& in, const std::vector<std::string>& out) {
             recording_sink sink;
             return thrown_text(
                 [&] { compute_isomorphism_classes(&sink, in.c_str(), out[0].c_str()); });
         }},
    };
}

std::string no_input_text(const entry& e, const std::string& input) {
    return e.no_input.empty() ? "No input file\"" + input + "\"." : e.no_input;
}

// Each output in turn named as the input, in each way a name can reach the same file: the input
// and every other output keep what they held.
TEST(WorkspaceFiles, AnOutputThatIsTheInputIsRefusedBeforeAnythingIsTouched) {
    const std::vector<std::pair<const char*, std::function<std::string(const std::string&)>>>
        namings = {
            {"the same name", [](const std::string& in) { return in; }},
            {"with ./ in front", [](const std::string& in) { return "./" + in; }},
            {"through a folder and back",
             [](const std::string& in) {
                 const fs::path p(in);
                 return (p.parent_path() / ".." / p.parent_path().filename() / p.filename())
                     .string();
             }},
            {"a hard link",
             [](const std::string& in) {
                 fs::create_hard_link(in, "workspace/hard-link");
                 return std::string("workspace/hard-link");
             }},
            {"a symbolic link",
             [](const std::string& in) {
                 fs::create_symlink(fs::absolute(in), "workspace/soft-link");
                 return std::string("workspace/soft-link");
             }},
        };
    for (const entry& e : entries())
        for (std::size_t slot = 0; slot < e.outputs.size(); ++slot)
            for (const auto& [how, name_of] : namings) {
                SCOPED_TRACE(std::string(e.name) + ", output " + std::to_string(slot + 1) + ", " +
                             how);
                scoped_workspace workspace;
                write_file(e.input, e.input_text);
                std::vector<std::string> outputs = e.outputs;
                for (const std::string& out : outputs) write_file(out, "earlier result\n");
                outputs[slot] = name_of(e.input);
                EXPECT_EQ(e.run(e.input, outputs), texts::output_is_input);
                EXPECT_EQ(read_file(e.input), e.input_text);
                for (std::size_t other = 0; other < outputs.size(); ++other)
                    if (other != slot) {
                        EXPECT_EQ(read_file(outputs[other]), "earlier result\n");
                    }
            }
}

// Runs f with a time limit; a FIFO whose open blocks is freed by opening its other end, so a
// faulty entry fails the test instead of hanging it.
std::string run_unblocked(const std::function<std::string()>& f, const char* fifo) {
    std::future<std::string> result = std::async(std::launch::async, f);
    if (result.wait_for(std::chrono::seconds(10)) == std::future_status::ready) return result.get();
    const int reader = ::open(fifo, O_RDONLY | O_NONBLOCK);
    const int writer = ::open(fifo, O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    const std::string text = result.get();
    if (reader >= 0) ::close(reader);
    return "blocked, then: " + text;
}

TEST(WorkspaceFiles, FifosAndDevicesAreNeitherReadNorWritten) {
    for (const entry& e : entries()) {
        SCOPED_TRACE(e.name);
        {
            SCOPED_TRACE("a FIFO as the input");
            scoped_workspace workspace;
            ASSERT_EQ(::mkfifo(e.input, 0600), 0);
            EXPECT_EQ(run_unblocked([&] { return e.run(e.input, e.outputs); }, e.input),
                      no_input_text(e, e.input));
            for (const std::string& out : e.outputs) EXPECT_FALSE(file_exists(out)) << out;
        }
        for (std::size_t slot = 0; slot < e.outputs.size(); ++slot) {
            SCOPED_TRACE("output " + std::to_string(slot + 1));
            for (const bool fifo : {true, false}) {
                SCOPED_TRACE(fifo ? "a FIFO" : "a device");
                scoped_workspace workspace;
                write_file(e.input, e.input_text);
                std::vector<std::string> outputs = e.outputs;
                if (fifo)
                    ASSERT_EQ(::mkfifo(outputs[slot].c_str(), 0600), 0);
                else
                    outputs[slot] = "/dev/null";
                const std::string text = run_unblocked([&] { return e.run(e.input, outputs); },
                                                       outputs[slot].c_str());
                EXPECT_EQ(text, slot + 1 == outputs.size() ? e.last_output_refused
                                                           : std::string(texts::output_not_created));
            }
        }
    }
}

// The extensions computation writes its outputs in the order good vectors, extendability
// graph, maximal extensions, good sets; two outputs of one name hold what was written last, and
// the good sets never keep stale lines of another file.
TEST(WorkspaceFiles, ExtensionOutputsThatShareAName) {
    const entry e = entries().front();
    std::vector<std::string> reference(4);
    {
        scoped_workspace workspace;
        write_file(e.input, e.input_text);
        ASSERT_EQ(e.run(e.input, e.outputs), none);
        for (std::size_t k = 0; k < 4; ++k) reference[k] = read_file(e.outputs[k]);
    }
    // The slots in the order they are last written.
    const std::size_t good_vert = 0, e_graph = 1, good_sets = 2, max_ext = 3;
    const std::size_t write_order[] = {good_vert, e_graph, max_ext, good_sets};
    for (std::size_t a = 0; a < 4; ++a)
        for (std::size_t b = a + 1; b < 4; ++b) {
            const std::size_t first = write_order[a], last = write_order[b];
            SCOPED_TRACE(e.outputs[first] + " and " + e.outputs[last]);
            scoped_workspace workspace;
            write_file(e.input, e.input_text);
            std::vector<std::string> outputs = e.outputs;
            // A long earlier file shows any stale tail.
            write_file(outputs[last], std::string(5000, 'x'));
            outputs[first] = outputs[last];
            const std::string text = e.run(e.input, outputs);
            if (first == max_ext && last == good_sets) {
                // The good sets are read from the file that writing them empties: a failure,
                // never a success over a lost result.
                EXPECT_EQ(text, "Unexpected end of file '" + outputs[max_ext] + "'");
                EXPECT_EQ(read_file(outputs[last]), "The good sets are:\n\n");
            } else {
                EXPECT_EQ(text, none);
                EXPECT_EQ(read_file(outputs[last]), reference[last]);
            }
            for (std::size_t k = 0; k < 4; ++k)
                if (k != first && k != last) {
                    EXPECT_EQ(read_file(outputs[k]), reference[k]);
                }
        }
}

}  // namespace
