#include "extensions/good_vectors.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/failure.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "core/texts.h"
#include "exact_multiplicity.h"
#include "good_vectors_reference.h"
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
    bool stream_failed;                            // the reader stopped at text that is no number
    const char* rest;                              // what follows, for a reader that ran through
};

TEST(ReadStarComplement, Cases) {
    const std::vector<reader_case> cases = {
        {"empty file", "", no_matrix, {}, false, ""},
        {"only comments and empty lines",
         "% a comment\n\n  # another\n\t\n",
         no_matrix,
         {},
         false,
         ""},
        {"a first line beginning with 1 is row 1",
         "1st comment\n0 1\n1 0\n2\n",
         texts::illegal_entries,
         {},
         false,
         ""},
        {"the example file",
         "% star complement\n\n0 1 0\n1 0 1\n0 1 0\n2\n",
         none,
         {{0, 1, 0}, {1, 0, 1}, {0, 1, 0}},
         false,
         "\n2\n"},
        {"entries need no blanks",
         "0110\n1 0 0 1\n1 0 0 1\n0 1 1 0\n1\n",
         none,
         {{0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 1, 0}},
         false,
         "\n1\n"},
        {"a note drops the rest of its line and row 1 goes on",
         "0 1 % note 0 0\n1 0\n"
         "1 0 0 1\n1 0 0 1\n0 1 1 0\n1\n",
         none,
         {{0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 1, 0}},
         false,
         "\n1\n"},
        {"a digit 2 in row 1 drops the rest of its line",
         "0 2 1 1\n1\n1 0\n2\n",
         none,
         {{0, 1}, {1, 0}},
         false,
         "\n2\n"},
        {"blanks and tabs before row 1",
         " \t0\t1\n1 0\n3\n",
         none,
         {{0, 1}, {1, 0}},
         false,
         "\n3\n"},
        {"a lone carriage return starts a dropped line",
         "\r0 0\n0 1\n1 0\n3\n",
         none,
         {{0, 1}, {1, 0}},
         false,
         "\n3\n"},
        {"order 1 stops after the line feed of row 1", "0\n1", none, {{0}}, false, "1"},
        {"order 1 at the end of the input", "0", none, {{0}}, true, ""},
        {"row 1 at the end of the input", "0 1", texts::illegal_entries, {}, false, ""},
        // The eigenvalue cannot be read after these, so no matrix is made.
        {"a comment between row 1 and row 2 stops the reading",
         "0 1\n% no\n1 0\n2\n",
         none,
         {},
         true,
         ""},
        {"commas stop the reading", "0 1 1\n1, 0, 1\n1 1 0\n2\n", none, {}, true, ""},
        {"the last entry at the end of the input",
         "0 1\n1 0",
         texts::illegal_entries,
         {},
         false,
         ""},
        {"the last entry followed by a line feed",
         "0 1\n1 0\n",
         none,
         {{0, 1}, {1, 0}},
         false,
         "\n"},
        {"too few numbers", "0 1 0\n1 0 1\n0 1\n", texts::illegal_entries, {}, false, ""},
        {"entry (2, 1) differs from row 1", "0 1\n0 0\n2\n", texts::illegal_entries, {}, false, ""},
        {"an asymmetric pair", "0 1 0\n1 0 1\n0 0 0\n2\n", texts::illegal_entries, {}, false, ""},
        {"a diagonal entry that is not 0", "0 1\n1 1\n2\n", texts::illegal_entries, {}, false, ""},
        {"1 and 1.0 and +1 and 1e0 are equal",
         "0 1 1\n1.0 0 +1\n1e0 1 0\n2\n",
         none,
         {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}},
         false,
         "\n2\n"},
        {"rows split over lines and shared",
         "0 1 0\n1\n0 2 0 2\n0\n7\n",
         none,
         {{0, 1, 0}, {1, 0, 2}, {0, 2, 0}},
         false,
         "\n7\n"},
        {"other reals right of the diagonal",
         "0 0 1\n0 0 -2.5\n1 -2.5 0\n2\n",
         none,
         {{0, 0, 1}, {0, 0, -2.5L}, {1, -2.5L, 0}},
         false,
         "\n2\n"},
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
    EXPECT_EQ(thrown_text([&] {
                  find_good_vectors(graph_matrix({{0, 1}, {1, 0}}), 2, found);
              }),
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

// ---- the search on every core against the plain one ----

class GoodVectorsOnWorkers : public on_workers {};


// Random graphs (some with other reals right of the diagonal) and eigenvalues: integers,
// algebraic values typed as decimals, and values just beside the spectrum of H, where the
// prefilter must stand aside. One plain search serves every worker count.
TEST(FindGoodVectors, SameListAsThePlainSearchOnEveryWorkerCount) {
    std::mt19937 random(777);
    for (int round = 0; round < 20; ++round) {
        const int t = 1 + round % 8;
        const real_matrix h = random_star_complement(random, t, round % 4 == 3);
        const std::vector<long double> spectrum = h.eigenvalues();
        std::vector<long double> mus = {1, 2, -2, 1.414213562373L, -1.618033988749895L};
        mus.push_back(spectrum.back() + 1e-7L);
        mus.push_back(spectrum.front() - 1e-3L);
        for (const long double mu : mus) {
            SCOPED_TRACE("round " + std::to_string(round) + ", mu " + std::to_string(double(mu)));
            good_vector_list plain = {{9}};
            reference::find_good_vectors(h, mu, plain);
            for (const int workers : {1, 3, 8}) {
                set_worker_count(workers);
                good_vector_list fast = {{9}};
                find_good_vectors(h, mu, fast);
                EXPECT_EQ(fast, plain) << workers << " workers";
            }
            set_worker_count(0);
        }
    }
}

// K1,10 and five isolated vertices for mu = 1: whether a new vertex passes depends only on
// whether it is joined to the centre and on how many leaves and isolated vertices it is joined
// to, so the exact list in counter order follows from a few exact rank computations. With 16
// vertices the search spans several jobs and many Gray-code walks.
TEST_P(GoodVectorsOnWorkers, StarAndIsolatedVerticesExactly) {
    const int leaves = 10;
    const int isolated = 5;
    const int t = 1 + leaves + isolated;
    int_square a(std::size_t(t), std::vector<long long>(std::size_t(t), 0));
    for (int j = 1; j <= leaves; ++j) a[0][j] = a[j][0] = 1;
    std::vector<std::vector<std::vector<bool>>> good(
        2, std::vector<std::vector<bool>>(leaves + 1, std::vector<bool>(isolated + 1)));
    for (int centre = 0; centre <= 1; ++centre)
        for (int l = 0; l <= leaves; ++l)
            for (int i = 0; i <= isolated; ++i) {
                std::vector<int> vector(std::size_t(t), 0);
                vector[0] = centre;
                for (int j = 1; j <= l; ++j) vector[j] = 1;
                for (int j = 0; j < i; ++j) vector[1 + leaves + j] = 1;
                good[centre][l][i] = exact_multiplicity(bordered(a, vector), 1) > 0;
            }
    good_vector_list expected;
    for (unsigned bits = 1; bits < (1u << t); ++bits) {
        const unsigned leaf_bits = (bits >> 1) & ((1u << leaves) - 1);
        const unsigned isolated_bits = bits >> (1 + leaves);
        if (!good[bits & 1][__builtin_popcount(leaf_bits)][__builtin_popcount(isolated_bits)])
            continue;
        std::vector<int> vector(static_cast<std::size_t>(t), 0);
        for (int k = 0; k < t; ++k) vector[k] = (bits >> k) & 1;
        expected.push_back(vector);
    }
    real_matrix h(t, 0);
    for (int j = 2; j <= leaves + 1; ++j) h.element(1, j) = 1;
    good_vector_list found;
    find_good_vectors(h, 1, found);
    EXPECT_GT(expected.size(), 500u);
    EXPECT_EQ(found.size(), expected.size());
    EXPECT_TRUE(found == expected);
}

// A stop reaches every worker: the search of 2^23 - 1 candidates ends soon after the request.
TEST_P(GoodVectorsOnWorkers, StopEndsALongSearchSoon) {
    real_matrix h(23, 0);
    for (int j = 2; j <= 23; ++j) h.element(1, j) = 1;
    std::atomic<bool> stopped{false};
    std::chrono::steady_clock::time_point returned;
    std::thread search([&] {
        good_vector_list found;
        stopped = thrown_text([&] { find_good_vectors(h, 2, found); }) == texts::computing_stopped;
        returned = std::chrono::steady_clock::now();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto requested = std::chrono::steady_clock::now();
    stop_flag = true;
    search.join();
    EXPECT_TRUE(stopped);
    // Generous for a loaded machine and the sanitizers; the benchmark gives the real figure.
    EXPECT_LT(returned - requested, std::chrono::seconds(2));
}

INSTANTIATE_TEST_SUITE_P(Workers, GoodVectorsOnWorkers, ::testing::Values(1, 3, 8));

// ---- memory follows what has been read ----

long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A first row of 30,000 entries once sized 14 GB before the rows were read.
TEST(ReadStarComplement, MemoryFollowsTheRowsRead) {
    std::string zeros;
    for (int k = 0; k < 30000; ++k) zeros += "0 ";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"a long first row and nothing else", zeros},
        {"a long first row and a short second row", zeros + "\n0 0 0\n"},
        {"a long first row with its line feed", zeros + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const long before = peak_kib();
        std::istringstream in(c.text);
        EXPECT_EQ(thrown_text([&] { read_star_complement(in); }), texts::illegal_entries);
        EXPECT_LT(peak_kib() - before, 64 * 1024);
    }
    // Text where row 2 should begin ends the reading; the eigenvalue cannot follow.
    const long before = peak_kib();
    std::istringstream in(zeros + "\n% a note\n");
    real_matrix m;
    EXPECT_EQ(thrown_text([&] { m = read_star_complement(in); }), "<no failure>");
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(m.order(), 0);
    EXPECT_LT(peak_kib() - before, 64 * 1024);
}

TEST(ReadStarComplement, SameAsThePlainReaderOnRandomFiles) {
    std::mt19937 random(4242);
    const char* pieces[] = {"0", "1", " ", "\n", "1.0", "-2.5", "%", "x", "\t", "0 ", "1 "};
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = int(random() % 40);
        for (int k = 0; k < length; ++k) text += pieces[random() % 11];
        SCOPED_TRACE(text);
        std::istringstream fast_in(text);
        std::istringstream plain_in(text);
        real_matrix fast;
        real_matrix plain;
        EXPECT_EQ(thrown_text([&] { fast = read_star_complement(fast_in); }),
                  thrown_text([&] { plain = reference::read_star_complement(plain_in); }));
        // Where the reading stopped early no matrix is made; the eigenvalue cannot follow.
        const bool stopped_early = fast_in.fail() && fast.order() == 0 && plain.order() > 1;
        EXPECT_TRUE(fast == plain || stopped_early);
        EXPECT_EQ(fast_in.rdstate(), plain_in.rdstate());
        EXPECT_EQ(rest_of(fast_in), rest_of(plain_in));
    }
}
}  // namespace
