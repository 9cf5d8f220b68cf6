#include "extensions/extension_graphs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/texts.h"
#include "test_support.h"

namespace {
constexpr const char* none = "<no failure>";

real_matrix symmetric(const std::vector<std::vector<long double>>& rows) {
    real_matrix m(int(rows.size()), 0);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = i + 1; j < rows.size(); ++j) m.element(int(i) + 1, int(j) + 1) = rows[i][j];
    return m;
}

// One edge; good vectors 1 to 4 and no chosen adjacencies but between 1 and 2.
struct small_setting {
    real_matrix h = symmetric({{0, 1}, {1, 0}});
    good_vector_list vectors = {{0, 1}, {1, 1}, {0, 1}, {1, 0}};
    real_matrix pairs = symmetric({{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
};

std::string run(const std::string& cliques, const real_matrix& h, const real_matrix& pairs,
                const good_vector_list& vectors) {
    write_file(extension_cliques_file, cliques);
    write_extension_graphs(h, pairs, vectors);
    return read_file(extension_graphs_file);
}

struct writer_case {
    const char* name;
    const char* cliques;
    const char* expected;
};

TEST(WriteExtensionGraphs, Records) {
    scoped_workspace workspace;
    const small_setting s;
    const std::vector<writer_case> cases = {
        {"an empty cliques file", "", ""},
        {"one member", "Maximal clique: 4 \n", "1\n\n0 1 1\n1 0 0\n1 0 0\n\n"},
        {"two members joined by their chosen adjacency", "Maximal clique: 1 2 \n",
         "1\n\n0 1 0 1\n1 0 1 1\n0 1 0 1\n1 1 1 0\n\n"},
        {"the members' order fixes the new vertices' order", "Maximal clique: 2 1 \n",
         "1\n\n0 1 1 0\n1 0 1 1\n1 1 0 1\n0 1 1 0\n\n"},
        {"no number after the colon", "Maximal clique: \n", "1\n\n0 1\n1 0\n\n"},
        {"a last line without line end", "Maximal clique: 4\nMaximal clique: 3",
         "1\n\n0 1 1\n1 0 0\n1 0 0\n\n2\n\n0 1 0\n1 0 1\n0 1 0\n\n"},
        {"text before the colon and lines without one are skipped",
         "noise 12 34\nabc 1: 4\n", "1\n\n0 1 1\n1 0 0\n1 0 0\n\n"},
        {"a second colon separates", "x: 3:4\n",
         "1\n\n0 1 0 1\n1 0 1 0\n0 1 0 0\n1 0 0 0\n\n"},
        {"signs and letters separate", "x: -3a4\n",
         "1\n\n0 1 0 1\n1 0 1 0\n0 1 0 0\n1 0 0 0\n\n"},
        {"carriage returns before the line feeds", "Maximal clique: 4 \r\nMaximal clique: 3 \r\n",
         "1\n\n0 1 1\n1 0 0\n1 0 0\n\n2\n\n0 1 0\n1 0 1\n0 1 0\n\n"},
        {"a member above q on the third line ends the list",
         "Maximal clique: 4 \nMaximal clique: 3 \nMaximal clique: 5 \nMaximal clique: 1 \n",
         "1\n\n0 1 1\n1 0 0\n1 0 0\n\n2\n\n0 1 0\n1 0 1\n0 1 0\n\n"},
        {"a member 0 on the third line ends the list",
         "Maximal clique: 4 \nMaximal clique: 3 \nMaximal clique: 1 0 \nMaximal clique: 1 \n",
         "1\n\n0 1 1\n1 0 0\n1 0 0\n\n2\n\n0 1 0\n1 0 1\n0 1 0\n\n"},
    };
    for (const writer_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.cliques, s.h, s.pairs, s.vectors), c.expected);
    }
}

TEST(WriteExtensionGraphs, ThreeMembersInLineOrder) {
    scoped_workspace workspace;
    // H: two isolated vertices; vector c is (c % 2, c / 2 % 2) for c = 1 to 9.
    good_vector_list vectors;
    for (int c = 1; c <= 9; ++c) vectors.push_back({c % 2, c / 2 % 2});
    real_matrix pairs(9, 0);
    pairs.element(3, 9) = 1;
    EXPECT_EQ(run("Maximal clique: 3 5 9 \n", symmetric({{0, 0}, {0, 0}}), pairs, vectors),
              "1\n\n"
              "0 0 1 1 1\n"
              "0 0 1 0 0\n"
              "1 1 0 0 1\n"
              "1 0 0 0 0\n"
              "1 0 1 0 0\n\n");
}

TEST(WriteExtensionGraphs, RecordsAreNumberedByLine) {
    scoped_workspace workspace;
    const small_setting s;
    std::string cliques;
    std::string expected;
    for (int line = 1; line <= 11; ++line) {
        cliques += "Maximal clique: \n";
        expected += std::to_string(line) + "\n\n0 1\n1 0\n\n";
    }
    EXPECT_EQ(run(cliques, s.h, s.pairs, s.vectors), expected);
}

TEST(WriteExtensionGraphs, StarComplementEntriesBecomeZeroOrOne) {
    scoped_workspace workspace;
    const real_matrix h = symmetric({{0, 2, 1e-13L}, {2, 0, 0}, {1e-13L, 0, 0}});
    EXPECT_EQ(run("Maximal clique: \n", h, real_matrix(0, 0), {}), "1\n\n0 1 0\n1 0 0\n0 0 0\n\n");
}

TEST(WriteExtensionGraphs, DamagedCliquesFilesEndTheListQuietly) {
    scoped_workspace workspace;
    const small_setting s;
    // No good vectors at all, and a member named: nothing can be built.
    EXPECT_EQ(run("Maximal clique: \nMaximal clique: 1 \n", s.h, real_matrix(0, 0), {}),
              "1\n\n0 1\n1 0\n\n");
    EXPECT_EQ(run("Maximal clique: 1 \n", s.h, real_matrix(0, 0), {}), "");
}

TEST(WriteExtensionGraphs, MissingCliquesFileGivesAnEmptyList) {
    scoped_workspace workspace;
    const small_setting s;
    write_file(extension_graphs_file, "old contents");
    write_extension_graphs(s.h, s.pairs, s.vectors);
    EXPECT_EQ(read_file(extension_graphs_file), "");
}

TEST(WriteExtensionGraphs, OutputThatCannotBeCreatedOrWritten) {
    scoped_workspace workspace;
    const small_setting s;
    write_file(extension_cliques_file, "Maximal clique: 4 \n");
    std::filesystem::create_directory(extension_graphs_file);
    EXPECT_EQ(thrown_text([&] { write_extension_graphs(s.h, s.pairs, s.vectors); }),
              texts::output_not_created);
    std::filesystem::remove(extension_graphs_file);
    // A full disk: every record is flushed, so the failure shows when the list is closed.
    const file_size_limit full_disk(0);
    EXPECT_EQ(thrown_text([&] { write_extension_graphs(s.h, s.pairs, s.vectors); }),
              texts::output_not_written);
    // An empty list to a full disk writes nothing, so nothing is lost.
    write_file(extension_cliques_file, "");
    EXPECT_EQ(thrown_text([&] { write_extension_graphs(s.h, s.pairs, s.vectors); }), none);
}
}  // namespace
