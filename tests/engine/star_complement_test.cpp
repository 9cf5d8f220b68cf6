/*
 * Checks read_star_complement by a table of written inputs, by the memory it takes on a long first
 * row, and against the plain reference reader on random texts. The reader runs inside thrown_text,
 * which turns a failure into a string to compare. The table and the random test then look at the
 * matrix, the stream state and the text left over, because the eigenvalue is read next from the
 * same stream.
 */
#include "extensions/star_complement.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/stop.h"
#include "core/texts.h"
#include "good_vectors_reference.h"
#include "test_support.h"

namespace {
constexpr const char* no_matrix = "Warning: There is no input matrix!";
// Has to equal what thrown_text returns when nothing is thrown, since the table lists it in the
// same column as real messages.
constexpr const char* none = "<no failure>";

// Matrix indices count from 1 and vector indices from 0, so element (1, 1) lands in rows[0][0].
std::vector<std::vector<long double>> entries_of(const real_matrix& m) {
    std::vector<std::vector<long double>> rows(std::size_t(m.order()));
    for (int i = 1; i <= m.order(); ++i)
        for (int j = 1; j <= m.order(); ++j) rows[i - 1].push_back(m.element(i, j));
    return rows;
}

// Clears the stream first, because getline takes nothing from a stream that has failed. With a
// zero character as delimiter it runs over line feeds to the end. The old state is lost, so
// callers check it beforehand.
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

// Row 1 fixes the order. In the example file it is 0 1 0, so the order is 3 and six more numbers
// follow; the reading ends right after the ninth entry and leaves "\n2\n". With order 1 no row
// follows, and the line feed of row 1 is already taken, so "0\n1" leaves "1".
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
        // The table gives no matrix or leftover text for inputs that fail.
        if (std::string(c.failure) != none) continue;
        EXPECT_EQ(entries_of(m), c.matrix);
        EXPECT_EQ(in.fail(), c.stream_failed);
        if (!c.stream_failed) {
            EXPECT_EQ(rest_of(in), c.rest);
        } else {
            // Stands for the eigenvalue: reading it must fail as well, or a number after the
            // broken text could pass for it.
            long double mu;
            EXPECT_FALSE(in >> mu);
        }
    }
}

// The flag is up before the first character is read. The second text has order 1, so the stop must
// be noticed without any later row to read.
TEST(ReadStarComplement, StopIsSeenWhileReading) {
    for (const char* text : {"0 1\n1 0\n2\n", "% comment\n0\n1\n"}) {
        SCOPED_TRACE(text);
        std::istringstream in(text);
        stop_flag = true;
        EXPECT_EQ(thrown_text([&] { read_star_complement(in); }), texts::computing_stopped);
        stop_flag = false;
    }
}

// Linux gives ru_maxrss in KiB as a high-water mark that never falls, so the difference of two
// calls shows only growth beyond the earlier peak.
long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A first row of 30,000 entries would take 14 GB if the matrix were sized before its rows are read.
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
        // The bound of 64 MiB leaves ample room: at 16 bytes an entry, row 1 takes about 470 KiB.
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

// The fixed seed gives the same 300 texts on every run, each of 0 to 39 pieces joined without
// separators.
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
        // The matrices may differ only where the reading broke off after row 1: for "0 1\nx" the
        // fast reader gives order 0 and the plain one may give order 2. Order 1 is not excused,
        // because its single entry is complete even when the stream has failed.
        EXPECT_TRUE(fast == plain || stopped_early);
        EXPECT_EQ(fast_in.rdstate(), plain_in.rdstate());
        EXPECT_EQ(rest_of(fast_in), rest_of(plain_in));
    }
}
}  // namespace
