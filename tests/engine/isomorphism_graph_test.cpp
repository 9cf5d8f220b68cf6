/*
 * Checks how graph records are read and written, and the bit rows that hold their adjacency. The
 * reader takes a number, skips to the first 0, reads row 1 up to its line end to learn the order
 * n, then collects the remaining n(n - 1) entries however they are laid out. Tables of accepted
 * and rejected texts pin this down together with the stream position or end state left behind.
 * Round trips through the writer then compare whole records, and the last test compares bit rows
 * built in different ways.
 */
#include "isomorphism/isomorphism_graph.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include "core/stop.h"
#include "core/text_file.h"
#include "isomorphism_helpers.h"
#include "test_support.h"

namespace {

using iso_test::matrix;

// The first text belongs to failures at the number, the second to anything wrong after it.
constexpr const char* identifier_expected = "Warning: The graph identifier expected!";
constexpr const char* illegal_entries = "Warning: Illegal entries!";

// Neighbour lists exactly the 1 bits of each row, ascending; rows all n bits long.
void expect_consistent(const isomorphism_graph& g) {
    const int n = g.order();
    // An ASSERT, because the loop below indexes neighbours by row. It leaves just this helper, not
    // the calling test.
    ASSERT_EQ(g.neighbours.size(), std::size_t(n));
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(g.adjacency[std::size_t(i)].size(), n);
        std::vector<int> ones;
        for (int j = 0; j < n; ++j)
            if (g.adjacency[std::size_t(i)][j]) ones.push_back(j);
        EXPECT_EQ(g.neighbours[std::size_t(i)], ones) << "row " << i;
    }
}

// One text with the record it must give, and the characters that must remain for the next read.
struct accepted_case {
    const char* name;
    std::string input;
    int id;
    matrix rows;
    std::string rest;  // what the reader leaves in the stream
};

TEST(IsomorphismGraphReader, AcceptedLayouts) {
    const matrix p3 = iso_test::path(3);
    const matrix k2 = iso_test::path(2);
    const matrix c4 = iso_test::cycle(4);
    matrix loop = iso_test::path(3);
    loop[1][1] = 1;
    // Row 1 can start at the first 0 because vertex 0 may not have a loop. The number is read
    // whole first, so the 0 in "10" or "100" is not mistaken for a row. In "8 x01" the row is
    // "01", which makes the order 2. In later rows a character other than 1 counts as 0, so the 2
    // in row 2 agrees with the 0 it mirrors.
    const accepted_case cases[] = {
        {"written form", "7\n\n0 1 0 \n1 0 1 \n0 1 0 \n", 7, p3, " \n"},
        {"maxexts form", "7\n0 1 0\n1 0 1\n0 1 0\n\n", 7, p3, "\n\n"},
        {"number 10", "10\n0 1\n1 0\n", 10, k2, "\n"},
        {"number 20", "20\n\n0 1 0\n1 0 1\n0 1 0\n", 20, p3, "\n"},
        {"number 100 of order 1 at the end", "100 0", 100, iso_test::empty_graph(1), ""},
        {"order 1 with line end", "5\n0\n", 5, iso_test::empty_graph(1), ""},
        {"negative number", "-3\n0 1\n1 0", -3, k2, ""},
        {"number and row 1 on one line", "3 0 1 0\n1 0 1\n0 1 0\n", 3, p3, "\n"},
        {"no blanks", "4\n0101\n1010\n0101\n1010\n", 4, c4, "\n"},
        {"tabs", "4\t0\t1\t0\t1\n1 0 1 0\n0 1 0 1\n1 0 1 0\n", 4, c4, "\n"},
        {"free layout of later rows", "4\n0 1 0 1\n1 0\n1 0 0 1 0\n1 1 0 1\n0\n", 4, c4, "\n"},
        {"later rows on one line", "4\n0101\n1010 0101 1010 tail", 4, c4, " tail"},
        {"text without 0 skipped", "8 order 2:\n0 1\n1 0\n", 8, k2, "\n"},
        {"0 inside the text starts row 1", "8 x01\n10\n", 8, k2, "\n"},
        {"loop on a later row", "1\n0 1 0\n1 1 1\n0 1 0\n", 1, loop, "\n"},
        {"2 below the diagonal, mirror 0", "1\n0 0 1\n2 0 1\n1 1 0\n", 1,
         iso_test::from_edges(3, {{0, 2}, {1, 2}}), "\n"},
        {"other characters count as 0", "1\n0 1 0\n1 x 1\n. 1 -\n", 1, p3, "\n"},
        {"next record starts after the last entry", "1 0 1\n1 0 2 0\n", 1, k2, " 2 0\n"},
    };
    for (const accepted_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        isomorphism_graph g;
        read_isomorphism_graph(in, g);
        EXPECT_EQ(g.id, c.id);
        EXPECT_EQ(iso_test::matrix_of(g), c.rows);
        expect_consistent(g);
        in.clear();
        // The reader stops right after the last entry. The written form therefore leaves the blank
        // and the line end of its last row, and a following " 2 0" stays whole for the next
        // record.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.rest);
    }
}

TEST(IsomorphismGraphReader, LoopCountsOnceAmongNeighbours) {
    std::istringstream in("1\n0 1 0\n1 1 1\n0 1 0\n");
    isomorphism_graph g;
    in >> g;
    // Vertex 1 is listed among its own neighbours, once, in ascending order with the others.
    EXPECT_EQ(g.neighbours[1], (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(g.has_loop(1));
    EXPECT_FALSE(g.has_loop(0));
}

struct rejected_case {
    const char* name;
    std::string input;
    const char* text;
    bool at_end;  // the end-of-file state after the failure
};

TEST(IsomorphismGraphReader, Failures) {
    // Row 1 is stricter than the later rows: a 2 or a carriage return there is an error, not a 0.
    // Below the diagonal a 2 still counts as 0, so it fails in the last case because its mirror
    // entry is 1.
    const rejected_case cases[] = {
        {"empty input", "", identifier_expected, true},
        {"only white space", " \n\t\n", identifier_expected, true},
        {"word", "graph 1\n0\n", identifier_expected, false},
        {"word at the very end", "x", identifier_expected, false},
        {"number out of range", "99999999999\n0\n", identifier_expected, false},
        {"number without matrix", "5", illegal_entries, true},
        {"number and white space only", "5\n \n", illegal_entries, true},
        {"text without 0 after the number", "5 abc\n", illegal_entries, true},
        {"bad character in row 1", "1\n0 2\n1 0\n", illegal_entries, false},
        {"carriage return in row 1 of an unfolded stream", "1\n0 1\r\n1 0\r\n", illegal_entries,
         false},
        {"0 in the skipped text, then junk", "9 v0 x\n", illegal_entries, false},
        {"rows missing", "1\n0 1\n", illegal_entries, true},
        {"row 1 ended by the input, rows missing", "1\n0 1", illegal_entries, true},
        {"last row incomplete", "1\n0 1 1\n1 0 1\n1 1", illegal_entries, true},
        {"asymmetric", "1\n0 1\n0 0\n", illegal_entries, false},
        {"2 below the diagonal, mirror 1", "1\n0 1\n2 0\n", illegal_entries, false},
    };
    for (const rejected_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        isomorphism_graph g;
        EXPECT_EQ(thrown_text([&] { read_isomorphism_graph(in, g); }), c.text);
        // The end state is set where the input ran out and clear where a character, a number or
        // the finished matrix was refused.
        EXPECT_EQ(in.eof(), c.at_end);
    }
}

TEST(IsomorphismGraphReader, CrlfFileReadsLikeLf) {
    scoped_workspace workspace;
    write_file("graphs.txt", "12\r\n\r\n0 1 0 \r\n1 0 1 \r\n0 1 0 \r\n");
    // The carriage returns are folded by text_input_file; the same bytes in a plain string stream
    // would fail at row 1.
    text_input_file in("graphs.txt");
    isomorphism_graph g;
    read_isomorphism_graph(in, g);
    EXPECT_EQ(g.id, 12);
    EXPECT_EQ(iso_test::matrix_of(g), iso_test::path(3));
}

TEST(IsomorphismGraphReader, StopRequest) {
    scoped_workspace workspace;  // clears the flag again afterwards
    stop_flag = true;
    std::istringstream in("1\n0 1\n1 0\n");
    isomorphism_graph g;
    EXPECT_EQ(thrown_text([&] { read_isomorphism_graph(in, g); }), "Computing stopped");
}

TEST(IsomorphismGraphWriter, WrittenForm) {
    std::ostringstream out;
    write_isomorphism_graph(out, iso_test::make_graph(7, iso_test::path(3)));
    // Each entry is followed by a blank, the last of a row included, and an empty line separates
    // the number from the matrix.
    EXPECT_EQ(out.str(), "7\n\n0 1 0 \n1 0 1 \n0 1 0 \n");

    std::ostringstream negative;
    negative << iso_test::make_graph(-12, iso_test::empty_graph(1));
    EXPECT_EQ(negative.str(), "-12\n\n0 \n");

    std::ostringstream none;
    // A default record has number 0 and no rows, so the number and the empty line are all that is
    // written. The reader would not accept this text.
    none << isomorphism_graph{};
    EXPECT_EQ(none.str(), "0\n\n");
}

TEST(IsomorphismGraphWriter, StopRequest) {
    scoped_workspace workspace;
    // Made before the flag is raised, because make_graph goes through the reader, which would stop
    // too.
    const isomorphism_graph g = iso_test::make_graph(1, iso_test::path(2));
    stop_flag = true;
    std::ostringstream out;
    EXPECT_EQ(thrown_text([&] { write_isomorphism_graph(out, g); }), "Computing stopped");
}

// Orders past one word of bits, loops included.
TEST(IsomorphismGraph, ReadingTheWrittenFormGivesTheSameRecord) {
    std::mt19937 rng(20240611);
    // The orders lie on both sides of 32 and reach 65, one bit more than a row keeps inside the
    // record.
    for (int n : {1, 2, 3, 7, 31, 32, 33, 40, 65}) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("order " + std::to_string(n));
            // Numbers from -1000 to 1000, so the sign makes the round trip as well.
            const int id = int(rng() % 2001) - 1000;
            const isomorphism_graph original =
                iso_test::make_graph(id, iso_test::random_graph(n, 400, rng, 200));
            expect_consistent(original);
            std::stringstream text;
            write_isomorphism_graph(text, original);
            isomorphism_graph copy;
            read_isomorphism_graph(text, copy);
            EXPECT_EQ(copy, original);
        }
    }
}

TEST(IsomorphismGraph, RecordsFollowOneAnother) {
    // The first read leaves the line ends after its matrix, which the second skips as white space
    // before the number. Record 2 has its number and row 1 on one line: "0 0 1" gives order 3.
    std::istringstream in("1\n0 1\n1 0\n\n2 0 0 1\n0 0 1\n1 1 0\n");
    isomorphism_graph a;
    isomorphism_graph b;
    in >> a >> b;
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(iso_test::matrix_of(a), iso_test::path(2));
    EXPECT_EQ(b.id, 2);
    EXPECT_EQ(iso_test::matrix_of(b), iso_test::from_edges(3, {{0, 2}, {1, 2}}));
}

}  // namespace

namespace {

// A row built bit by bit, or zeroed to a length and set, against a plain list of its bits,
// across the length where the words move out of the record (64 bits) and back.
TEST(BitRow, WordsInAndOutOfTheRecord) {
    std::mt19937 random(64);
    // Lengths just below, at and just above 32, 64 and 96, where a word fills up or the storage
    // changes.
    for (const int length : {0, 1, 31, 32, 33, 63, 64, 65, 66, 96, 97, 130}) {
        SCOPED_TRACE(length);
        std::vector<bool> bits(static_cast<std::size_t>(length));
        for (std::size_t k = 0; k < bits.size(); ++k) bits[k] = random() % 2;
        bit_row grown;
        for (const bool bit : bits) grown.push_back(bit);
        // Rebuilt from rows that were longer and shorter before.
        for (const int before : {0, 40, 64, 65, 200}) {
            bit_row zeroed;
            zeroed.assign_zeros(before);
            // Leaves a 1 in the last place of the earlier row. assign_zeros must clear it when the
            // row is reused: bit 39 of a 40-bit row would otherwise show up in one of 65 bits.
            if (before) zeroed.set(before - 1);
            zeroed.assign_zeros(length);
            for (std::size_t k = 0; k < bits.size(); ++k)
                if (bits[k]) zeroed.set(int(k));
            EXPECT_EQ(zeroed, grown) << "after a row of " << before;
        }
        ASSERT_EQ(grown.size(), length);
        for (int k = 0; k < length; ++k) EXPECT_EQ(grown[k], bits[std::size_t(k)]) << k;
        // The tail of the last word stays 0, so whole words compare.
        const int words = bit_row::words_for(length);
        // Shifting out the used bits must leave 0. A length that fills its last word has no tail,
        // and length 0 has no last word to look at, so both are skipped.
        if (length % bit_row::word_bits) {
            EXPECT_EQ(grown.words()[words - 1] >> (length % bit_row::word_bits), 0u);
        }
        const bit_row copy = grown;
        bit_row moved_into;
        // Copies into a temporary and moves that in, so both operations are covered while copy and
        // grown keep their bits.
        moved_into = bit_row(copy);
        EXPECT_EQ(moved_into, grown);
        bit_row longer = grown;
        // One more 0 sets no new bit, yet the rows must differ: the length takes part in the
        // comparison.
        longer.push_back(false);
        EXPECT_NE(longer, grown);
    }
}

}  // namespace
