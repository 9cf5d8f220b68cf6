#include "extensions/good_vectors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/failure.h"
#include "core/stop.h"
#include "core/texts.h"
#include "exact_multiplicity.h"
#include "test_support.h"

namespace {
constexpr const char* no_matrix = "Warning: There is no input matrix!";
constexpr const char* none = "<no failure>";

std::vector<std::vector<long double>> entries_of(const real_matrix& m) {
    std::vector<std::vector<long double>> rows(std::size_t(m.order()));
    for (int i = 1; i <= m.order(); ++i)
        for (int j = 1; j <= m.order(); ++j) rows[i - 1].push_back(m.element(i, j));
    return rows;
}

std::string rest_of(std::istream& in) {
    in.clear();
    std::string rest;
    std::getline(in, rest, '\0');
    return rest;
}

struct reader_case {
    const char* name;
    const char* text;
    const char* failure;
    std::vector<std::vector<long double>> matrix;  // when there is no failure
    bool stream_failed;                             // the reader stopped at text that is no number
    const char* rest;                               // what follows, for a reader that ran through
};

TEST(ReadStarComplement, Cases) {
    const std::vector<reader_case> cases = {
        {"empty file", "", no_matrix, {}, false, ""},
        {"only comments and empty lines", "% a comment\n\n  # another\n\t\n", no_matrix, {}, false, ""},
        {"a first line beginning with 1 is row 1", "1st comment\n0 1\n1 0\n2\n",
         texts::illegal_entries, {}, false, ""},
        {"the example file", "% star complement\n\n0 1 0\n1 0 1\n0 1 0\n2\n", none,
         {{0, 1, 0}, {1, 0, 1}, {0, 1, 0}}, false, "\n2\n"},
        {"entries need no blanks", "0110\n1 0 0 1\n1 0 0 1\n0 1 1 0\n1\n", none,
         {{0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 1, 0}}, false, "\n1\n"},
        {"a note drops the rest of its line and row 1 goes on", "0 1 % note 0 0\n1 0\n"
         "1 0 0 1\n1 0 0 1\n0 1 1 0\n1\n", none,
         {{0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 1, 0}}, false, "\n1\n"},
        {"a digit 2 in row 1 drops the rest of its line", "0 2 1 1\n1\n1 0\n2\n", none,
         {{0, 1}, {1, 0}}, false, "\n2\n"},
        {"blanks and tabs before row 1", " \t0\t1\n1 0\n3\n", none, {{0, 1}, {1, 0}}, false, "\n3\n"},
        {"a lone carriage return starts a dropped line", "\r0 0\n0 1\n1 0\n3\n", none,
         {{0, 1}, {1, 0}}, false, "\n3\n"},
        {"order 1 stops after the line feed of row 1", "0\n1", none, {{0}}, false, "1"},
        {"order 1 at the end of the input", "0", none, {{0}}, true, ""},
        {"row 1 at the end of the input", "0 1", texts::illegal_entries, {}, false, ""},
        {"a comment between row 1 and row 2 stops the reading", "0 1\n% no\n1 0\n2\n", none,
         {{0, 1}, {1, 0}}, true, ""},
        {"commas stop the reading", "0 1 1\n1, 0, 1\n1 1 0\n2\n", none,
         {{0, 1, 1}, {1, 0, 0}, {1, 0, 0}}, true, ""},
        {"the last entry at the end of the input", "0 1\n1 0", texts::illegal_entries, {}, false, ""},
        {"the last entry followed by a line feed", "0 1\n1 0\n", none, {{0, 1}, {1, 0}}, false, "\n"},
        {"too few numbers", "0 1 0\n1 0 1\n0 1\n", texts::illegal_entries, {}, false, ""},
        {"entry (2, 1) differs from row 1", "0 1\n0 0\n2\n", texts::illegal_entries, {}, false, ""},
        {"an asymmetric pair", "0 1 0\n1 0 1\n0 0 0\n2\n", texts::illegal_entries, {}, false, ""},
        {"a diagonal entry that is not 0", "0 1\n1 1\n2\n", texts::illegal_entries, {}, false, ""},
        {"1 and 1.0 and +1 and 1e0 are equal", "0 1 1\n1.0 0 +1\n1e0 1 0\n2\n", none,
         {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}, false, "\n2\n"},
        {"rows split over lines and shared", "0 1 0\n1\n0 2 0 2\n0\n7\n", none,
         {{0, 1, 0}, {1, 0, 2}, {0, 2, 0}}, false, "\n7\n"},
        {"other reals right of the diagonal", "0 0 1\n0 0 -2.5\n1 -2.5 0\n2\n", none,
         {{0, 0, 1}, {0, 0, -2.5L}, {1, -2.5L, 0}}, false, "\n2\n"},
    };
    for (const reader_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.text);
        real_matrix m;
        EXPECT_EQ(thrown_text([&] { m = read_star_complement(in); }), c.failure);
        if (std::string(c.failure) != none) continue;
        EXPECT_EQ(entries_of(m), c.matrix);
        EXPECT_EQ(in.fail(), c.stream_failed);
        if (!c.stream_failed) {
            EXPECT_EQ(rest_of(in), c.rest);
        } else {
            long double mu;
            EXPECT_FALSE(in >> mu);
        }
    }
}

TEST(ReadStarComplement, StopIsSeenWhileReading) {
    for (const char* text : {"0 1\n1 0\n2\n", "% comment\n0\n1\n"}) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        stop_flag = true;
        EXPECT_EQ(thrown_text([&] { read_star_complement(in); }), texts::computing_stopped);
        stop_flag = false;
    }
}

real_matrix graph_matrix(const int_square& a) {
    real_matrix m(int(a.size()), 0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = i + 1; j < a.size(); ++j) m.element(int(i) + 1, int(j) + 1) = a[i][j];
    return m;
}

TEST(FindGoodVectors, OrderOne) {
    good_vector_list found;
    find_good_vectors(graph_matrix({{0}}), 1, found);
    EXPECT_EQ(found, good_vector_list{{1}});
    found.clear();
    find_good_vectors(graph_matrix({{0}}), 2, found);
    EXPECT_TRUE(found.empty());
}

TEST(FindGoodVectors, CounterOrderAndAppending) {
    // Two isolated vertices and mu = 1: one pendant edge is good, a path on three is not.
    good_vector_list found = {{7, 7}};
    find_good_vectors(graph_matrix({{0, 0}, {0, 0}}), 1, found);
    EXPECT_EQ(found, (good_vector_list{{7, 7}, {1, 0}, {0, 1}}));
    // mu = 2 on an edge: only the triangle (1, 1) is good.
    found.clear();
    find_good_vectors(graph_matrix({{0, 1}, {1, 0}}), 2, found);
    EXPECT_EQ(found, (good_vector_list{{1, 1}}));
    // mu = sqrt(2) on the edge: both pendant paths are good, in counter order.
    found.clear();
    find_good_vectors(graph_matrix({{0, 1}, {1, 0}}), std::sqrt(2.0L), found);
    EXPECT_EQ(found, (good_vector_list{{1, 0}, {0, 1}}));
}

// Every candidate in counter order, judged by an exact rank computation instead of the
// Jacobi routine: random graphs of orders 1 to 6 and integer eigenvalues.
TEST(FindGoodVectors, AgreesWithExactMultiplicities) {
    std::mt19937 random(20240601);
    int checked = 0;
    for (int round = 0; round < 120; ++round) {
        const int t = 1 + round % 6;
        int_square a(std::size_t(t), std::vector<long long>(std::size_t(t), 0));
        for (int i = 0; i < t; ++i)
            for (int j = i + 1; j < t; ++j) a[i][j] = a[j][i] = random() % 2;
        const long long mu = std::vector<long long>{1, 2, -2, -3}[round % 4];
        if (exact_multiplicity(a, mu) != 0) continue;
        ++checked;
        good_vector_list expected;
        std::vector<int> vector(std::size_t(t), 0);
        for (unsigned bits = 1; bits < (1u << t); ++bits) {
            for (int k = 0; k < t; ++k) vector[k] = (bits >> k) & 1;
            if (exact_multiplicity(bordered(a, vector), mu) > 0) expected.push_back(vector);
        }
        good_vector_list found;
        find_good_vectors(graph_matrix(a), mu, found);
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(found, expected);
    }
    EXPECT_GT(checked, 60);
}

TEST(FindGoodVectors, StopIsSeen) {
    good_vector_list found;
    stop_flag = true;
    EXPECT_EQ(thrown_text([&] { find_good_vectors(graph_matrix({{0, 1}, {1, 0}}), 2, found); }),
              texts::computing_stopped);
    stop_flag = false;
    EXPECT_TRUE(found.empty());
}

TEST(SkipPast, ConsumesUpToAndIncludingTheCharacter) {
    std::istringstream in("abc\nd");
    skip_past('\n', in, "file.txt");
    EXPECT_EQ(in.get(), 'd');
}

TEST(SkipPast, EndOfInputNamesTheFile) {
    std::istringstream in("abc");
    const char* raised = nullptr;
    try {
        skip_past('\n', in, "workspace/extensions/maxext.txt");
    } catch (const char* text) {
        raised = text;
    }
    ASSERT_NE(raised, nullptr);
    EXPECT_STREQ(raised, "Unexpected end of file 'workspace/extensions/maxext.txt'");
    // Raised from the process-wide holder, so it outlives the function that built it.
    EXPECT_EQ(raised, failure_text.c_str());
}

TEST(SkipPast, FailedStreamEndsAtOnce) {
    std::istringstream in("abc\n");
    in.setstate(std::ios::failbit);
    EXPECT_EQ(thrown_text([&] { skip_past('\n', in, "x"); }), "Unexpected end of file 'x'");
}

TEST(SkipPast, StopIsSeen) {
    std::istringstream in("abc\n");
    stop_flag = true;
    EXPECT_EQ(thrown_text([&] { skip_past('\n', in, "x"); }), texts::computing_stopped);
    stop_flag = false;
}
}  // namespace
