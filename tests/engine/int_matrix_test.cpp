/*
 * Checks the integer matrix classes, the readers and writers built on them, and the opening of
 * input files under workspace/. Most tests walk a table of cases: they build a matrix or an input
 * stream, run the call under test inside thrown_string, and compare the message with the expected
 * one, where no_failure stands for a call that throws nothing. They then compare the rows held
 * afterwards or the text left in the stream, so a failing call is also checked for what it leaves
 * behind. Matrix indices are 1-based throughout, while the int_row a matrix hands out is indexed
 * from 0.
 */
#include "int_matrix.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>

#include "test_support.h"

namespace {
using rows_t = std::vector<int_row>;

// Must match the text thrown_string yields when nothing is thrown, or the comparisons for
// successful calls would all fail.
const std::string no_failure = "<no failure>";
const std::string illegal = "Warning: Illegal entries!";

// Works on incomplete matrices too, because adjacency_matrix::row does not ask for completeness.
// That lets the build tests compare rows left half filled.
rows_t rows_of(const adjacency_matrix& m) {
    rows_t rows;
    for (int i = 1; i <= m.row_count(); ++i) rows.push_back(m.row(i));
    return rows;
}

// Unlike the adjacency overload, this one can throw: int_matrix::row refuses an unformed matrix,
// for example one with rows of lengths 3 and 2.
rows_t rows_of(const int_matrix& m) {
    rows_t rows;
    for (int i = 1; i <= m.row_count(); ++i) rows.push_back(m.row(i));
    return rows;
}

// What is left in the stream, read after clearing its state.
std::string rest_of(std::istream& in) {
    in.clear();
    // The iterator takes raw characters without skipping whitespace, so blanks and line ends still
    // unread show up in the comparison.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An exception from the writer passes through, which is why tests can wrap this call in
// thrown_string to get the message.
std::string written(const adjacency_matrix& m) {
    std::ostringstream out;
    write_adjacency_matrix(out, m);
    return out.str();
}

// ---- conversion from real_matrix ----

struct conversion_case {
    const char* name;
    long double value;
    int expected;
};

// The nearest long double below 1e-12. With a long double wider than double, converting it to
// double rounds back up to 1e-12, so the table expects 1: the tolerance applies to the rounded
// value, not to the extended one.
const long double just_below_double_1e_12 = std::nextafter(static_cast<long double>(1e-12), 0.0L);

// An entry becomes 1 when its magnitude, taken as a double, reaches 1e-12, and 0 otherwise; so
// -1e-12 gives 1 and 9.99e-13 gives 0. The limit itself is cast from the double literal because
// 1e-12L may be a slightly different number. NaN gives 0, as an ordered comparison with NaN is
// false.
const conversion_case conversion_cases[] = {
    {"exactly 1e-12", static_cast<long double>(1e-12), 1},
    {"9.99e-13", 9.99e-13L, 0},
    {"minus one", -1, 1},
    {"one half", 0.5L, 1},
    {"two", 2, 1},
    {"zero", 0, 0},
    {"1e-13", 1e-13L, 0},
    {"-1e-12", -static_cast<long double>(1e-12), 1},
    {"extended just below 1e-12, rounds up to it", just_below_double_1e_12, 1},
    {"not a number", std::numeric_limits<long double>::quiet_NaN(), 0},
    {"infinity", std::numeric_limits<long double>::infinity(), 1},
};

TEST(AdjacencyConversion, EachEntryAgainstTheTolerance) {
    // Makes sure the stepped value really is smaller as a long double; otherwise its table row
    // would merely repeat the exact 1e-12 case.
    ASSERT_LT(just_below_double_1e_12, static_cast<long double>(1e-12));
    for (const auto& c : conversion_cases) {
        SCOPED_TRACE(c.name);
        real_matrix m(3);
        m.element(1, 3) = c.value;
        const adjacency_matrix a(m);
        ASSERT_EQ(a.row_count(), 3);
        // Symmetric, since (1, 3) and (3, 1) are one cell of the real matrix.
        EXPECT_EQ(rows_of(a), (rows_t{{0, 0, c.expected}, {0, 0, 0}, {c.expected, 0, 0}}));
    }
}

TEST(AdjacencyConversion, OrderZeroGivesAnEmptyMatrix) {
    const adjacency_matrix a{real_matrix(0)};
    EXPECT_EQ(a.row_count(), 0);
    // An empty matrix has a message of its own here, distinct from the range message that row
    // gives for a bad index in a matrix with rows.
    EXPECT_EQ(thrown_string([&] { a.row(1); }), "Warning: Access to the nonformed matrix row!");
    EXPECT_EQ(thrown_string([&] { written(a); }),
              "Warning: Trying to writing down the graph which is not given!");
}

// ---- adjacency_matrix built entry by entry ----

// 'N' is new_row, any other step adds its value.
struct step {
    char op;
    int value;
};
constexpr step N{'N', 0};
constexpr step A(int x) {
    return {'A', x};
}

struct build_case {
    const char* name;
    // Must not be empty, since the test takes the last step with back(). Steps before the last run
    // outside thrown_string, so only the last one may throw.
    std::vector<step> steps;
    rows_t rows;          // after every step (unchanged by a failing last step)
    std::string failure;  // of the last step
};

// The first new_row fixes the width at the length of row 1. After that add opens rows by itself:
// with 1 2 3, N, 4 5 6, the value 7 finds row 2 full and starts row 3. new_row fails while the
// current row is short and further rows are still to come, as with row 3 of 4 holding one entry.
// With order 3 the third row is the last, so new_row there does nothing. Without new_row no width
// is known and row 1 just grows.
const build_case build_cases[] = {
    {"two by two", {A(0), A(1), N, A(1), A(0)}, {{0, 1}, {1, 0}}, no_failure},
    {"add on a full square", {A(0), A(1), N, A(1), A(0), A(1)}, {{0, 1}, {1, 0}}, illegal},
    {"new_row on a full square", {A(0), A(1), N, A(1), A(0), N}, {{0, 1}, {1, 0}}, no_failure},
    {"without new_row all goes to row 1", {A(0), A(1), A(1), A(0)}, {{0, 1, 1, 0}}, no_failure},
    {"new_row on a single row of length 1", {A(7), N}, {{7}}, no_failure},
    {"new_row on an empty matrix", {N}, {}, illegal},
    {"add opens rows 3 and on",
     {A(1), A(2), A(3), N, A(4), A(5), A(6), A(7), A(8), A(9)},
     {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
     no_failure},
    {"new_row before every row",
     {A(1), A(2), A(3), N, A(4), A(5), A(6), N, A(7), A(8), A(9)},
     {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
     no_failure},
    {"new_row on an unfinished second row",
     {A(0), A(1), A(1), N, A(1), A(0), N},
     {{0, 1, 1}, {1, 0}},
     "Warning: Dealing with the new row before the previous is completed!"},
    {"new_row once every row is open does nothing",
     {A(0), A(1), A(1), N, A(1), A(0), A(1), A(1), N},
     {{0, 1, 1}, {1, 0, 1}, {1}},
     no_failure},
    {"new_row on an unfinished third row of four",
     {A(0), A(1), A(1), A(1), N, A(1), A(0), A(1), A(1), A(1), N},
     {{0, 1, 1, 1}, {1, 0, 1, 1}, {1}},
     "Warning: Dealing with the new row before the previous is completed!"},
    {"add takes any int", {A(-3), A(5), N, A(INT_MAX), A(0)}, {{-3, 5}, {INT_MAX, 0}}, no_failure},
};

void apply(adjacency_matrix& m, const step& s) {
    if (s.op == 'N')
        m.new_row();
    else
        m.add(s.value);
}

TEST(AdjacencyBuild, Sequences) {
    for (const auto& c : build_cases) {
        SCOPED_TRACE(c.name);
        adjacency_matrix m;
        // Runs all steps but the last. Writing k + 1 < size() avoids size() - 1, which would wrap
        // around for an empty list.
        for (std::size_t k = 0; k + 1 < c.steps.size(); ++k) apply(m, c.steps[k]);
        EXPECT_EQ(thrown_string([&] { apply(m, c.steps.back()); }), c.failure);
        // Compared after a failure as well, which shows that the refused step changed no row.
        EXPECT_EQ(rows_of(m), c.rows);
    }
}

TEST(AdjacencyBuild, AddEntriesAddsInOrder) {
    adjacency_matrix m;
    m.add_entries({0, 1, 1});
    m.new_row();
    // Six values fill two rows: the width is 3, so 1 0 1 completes row 2 and the fourth value
    // opens row 3. The square is then full and the next value is refused.
    m.add_entries({1, 0, 1, 1, 1, 0});
    EXPECT_EQ(rows_of(m), (rows_t{{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}));
    EXPECT_EQ(thrown_string([&] { m.add_entries({1}); }), illegal);
}

// Order 5 with a third row of three entries: complete for edge and the writer, because the
// last row is as long as the number of rows.
adjacency_matrix short_order_five() {
    adjacency_matrix m;
    m.add_entries({0, 1, 0, 0, 1});
    m.new_row();
    m.add_entries({1, 0, 1, 0, 0});
    // Row 2 already holds five entries, so the first 0 opens row 3 without a call to new_row.
    m.add_entries({0, 1, 0});
    return m;
}

TEST(AdjacencyEdge, ShortLastRowCountsAsComplete) {
    adjacency_matrix m = short_order_five();
    EXPECT_EQ(written(m), "0 1 0 0 1\n1 0 1 0 0\n0 1 0");
    // The column limit is the length of the addressed row, not the number of rows: column 5 is
    // valid in row 1 although there are three rows, while column 4 is refused in row 3, which has
    // three entries.
    EXPECT_EQ(thrown_string([&] { m.edge(3, 4); }),
              "Warning: Endvertices of the corresponding edge are out of range!");
    EXPECT_EQ(m.edge(1, 5), 1);
    EXPECT_EQ(m.edge(3, 2), 1);
}

// Shared by the index tests of both matrix classes; failure is no_failure for a valid pair.
struct index_case {
    int i;
    int j;
    std::string failure;
};

TEST(AdjacencyEdge, Indices) {
    const std::string out_of_range =
        "Warning: Endvertices of the corresponding edge are out of range!";
    // The extreme values guard against a check that first shifts to 0-based indices: INT_MIN - 1
    // would overflow a signed int.
    const index_case cases[] = {
        {1, 1, no_failure},    {2, 1, no_failure},         {0, 1, out_of_range},
        {1, 0, out_of_range},  {3, 1, out_of_range},       {1, 3, out_of_range},
        {-1, 2, out_of_range}, {INT_MIN, 1, out_of_range}, {1, INT_MAX, out_of_range},
    };
    adjacency_matrix m;
    m.add_entries({0, 1, 1, 0});  // one row of four entries
    // A row of length 4 against a row count of 1 is not complete, so even the existing entry (1,
    // 1) is refused.
    EXPECT_EQ(thrown_string([&] { m.edge(1, 1); }),
              "Warning: Access to the edge of unformed graph!");
    m = adjacency_matrix();
    m.add_entries({0, 1});
    m.new_row();
    // Calling new_row is not enough: until row 2 has its two entries, edge refuses the whole
    // matrix, the filled row 1 included.
    EXPECT_EQ(thrown_string([&] { m.edge(1, 1); }),
              "Warning: Access to the edge of unformed graph!");
    m.add_entries({1, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "edge(" << c.i << ", " << c.j << ")");
        EXPECT_EQ(thrown_string([&] { m.edge(c.i, c.j); }), c.failure);
    }
    EXPECT_EQ(thrown_string([] { adjacency_matrix().edge(1, 1); }),
              "Warning: Access to the edge of unformed graph!");
}

TEST(AdjacencyRow, IndicesAndWrites) {
    const std::string out_of_range = "Warning: Row index is out of range!";
    adjacency_matrix m;
    m.add_entries({0, 1, 1});
    m.new_row();
    m.add(1);  // incomplete: row does not check completeness
    EXPECT_EQ(m.row(2), (int_row{1}));
    EXPECT_EQ(thrown_string([&] { m.row(0); }), out_of_range);
    EXPECT_EQ(thrown_string([&] { m.row(3); }), out_of_range);
    // row returns a reference into the matrix, so the write lands there. The inner index is
    // 0-based, so [2] is the third entry.
    m.row(1)[2] = 5;
    EXPECT_EQ(m.row(1), (int_row{0, 1, 5}));
    adjacency_matrix square;
    square.add_entries({0, 1, 1, 0});
    EXPECT_EQ(thrown_string([&] { square.row(1); }), no_failure);  // a single long row
    adjacency_matrix two;
    two.add_entries({0, 1});
    two.new_row();
    two.add_entries({1, 0});
    // Writes one cell only. Entry (1, 2) stays 1, so a caller who wants a symmetric matrix has to
    // set both directions.
    two.edge(2, 1) = 0;
    EXPECT_EQ(rows_of(two), (rows_t{{0, 1}, {0, 0}}));
}

TEST(AdjacencyMatrix, CopiesAreIndependent) {
    adjacency_matrix m = short_order_five();
    adjacency_matrix copy = m;
    // Writing through the reference would show up in m if the two matrices shared their rows.
    copy.row(1)[0] = 9;
    EXPECT_EQ(m.row(1)[0], 0);
    EXPECT_EQ(copy.row(1)[0], 9);
}

// ---- int_matrix ----

TEST(IntMatrix, FromRowsOfLengthsThreeTwoThree) {
    // A short row in the middle does not block access here, where the last row is as long as the
    // first. The next test leaves out the third row and access fails altogether. Columns are again
    // limited by the addressed row, so (2, 3) is refused and (2, 2) is 5.
    int_matrix m(rows_t{{1, 2, 3}, {4, 5}, {6, 7, 8}});
    EXPECT_EQ(m.row(2), (int_row{4, 5}));
    EXPECT_EQ(thrown_string([&] { m.element(2, 3); }),
              "Warning: The element indices are out of range!");
    EXPECT_EQ(m.element(2, 2), 5);
    EXPECT_EQ(m.element(3, 3), 8);
}

TEST(IntMatrix, FromRowsOfLengthsThreeTwoIsNotFormed) {
    const int_matrix m(rows_t{{1, 2, 3}, {4, 5}});
    EXPECT_EQ(thrown_string([&] { m.row(1); }), "Warning: Access to the row of unformed matrix!");
    EXPECT_EQ(thrown_string([&] { m.element(1, 1); }),
              "Warning: Access to the element of unformed matrix!");
    // A matrix without rows gives the same messages as an unformed one, not the range messages.
    const int_matrix empty;
    EXPECT_EQ(thrown_string([&] { empty.row(1); }),
              "Warning: Access to the row of unformed matrix!");
    EXPECT_EQ(thrown_string([&] { empty.element(1, 1); }),
              "Warning: Access to the element of unformed matrix!");
}

TEST(IntMatrix, Indices) {
    const std::string row_range = "Warning: The index of the matrix row is out of range!";
    const std::string element_range = "Warning: The element indices are out of range!";
    int_matrix m(rows_t{{1, 2, 3}, {4, 5, 6}});
    // As with edge, the extremes must be refused without overflowing on the way to a 0-based
    // index.
    const index_case element_cases[] = {
        {1, 1, no_failure},          {2, 3, no_failure},          {0, 1, element_range},
        {1, 0, element_range},       {3, 1, element_range},       {1, 4, element_range},
        {INT_MIN, 1, element_range}, {1, INT_MAX, element_range},
    };
    for (const auto& c : element_cases) {
        SCOPED_TRACE(testing::Message() << "element(" << c.i << ", " << c.j << ")");
        EXPECT_EQ(thrown_string([&] { m.element(c.i, c.j); }), c.failure);
    }
    for (int i : {0, 3, -1, INT_MAX}) {
        SCOPED_TRACE(testing::Message() << "row(" << i << ")");
        EXPECT_EQ(thrown_string([&] { m.row(i); }), row_range);
    }
    m.element(2, 1) = -7;
    EXPECT_EQ(m.row(2), (int_row{-7, 5, 6}));
}

TEST(IntMatrix, AddRowKeepsTheWidth) {
    int_matrix m;
    // The first row sets the width to 3. Later rows must match it exactly, so lengths 2 and 4 are
    // both refused, and the refused rows leave nothing behind.
    m.add_row({1, 2, 3});
    EXPECT_EQ(thrown_string([&] { m.add_row({4, 5}); }), illegal);
    EXPECT_EQ(thrown_string([&] { m.add_row({4, 5, 6, 7}); }), illegal);
    EXPECT_EQ(rows_of(m), (rows_t{{1, 2, 3}}));
    m.add_row({4, 5, 6});
    EXPECT_EQ(rows_of(m), (rows_t{{1, 2, 3}, {4, 5, 6}}));
}

TEST(IntMatrix, FirstRowMayBeEmpty) {
    int_matrix m;
    // An empty first row counts as a row and sets the width to 0. The matrix is therefore formed:
    // element reports a range error rather than an unformed matrix, {1} is refused, and another
    // empty row is accepted.
    m.add_row({});
    EXPECT_EQ(m.row(1), int_row{});
    EXPECT_EQ(thrown_string([&] { m.element(1, 1); }),
              "Warning: The element indices are out of range!");
    EXPECT_EQ(thrown_string([&] { m.add_row({1}); }), illegal);
    m.add_row({});
    EXPECT_EQ(m.row_count(), 2);
}

// ---- skip_to and read_line ----

struct skip_case {
    const char* input;
    bool found;
    std::string rest;
};

TEST(SkipTo, Cases) {
    // The search ends just past the first colon, so a:b:c leaves b:c for the next read. Without a
    // colon the input is used up and the result is false.
    const skip_case cases[] = {
        {"Maximal clique: 1 2\n", true, " 1 2\n"},
        {"a:b:c", true, "b:c"},
        {":", true, ""},
        {"no colon\n", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        EXPECT_EQ(skip_to(in, ':'), c.found);
        EXPECT_EQ(rest_of(in), c.rest);
    }
    std::istringstream failed(":");
    // With failbit set, the colon waiting in the buffer must not be found.
    failed.setstate(std::ios::failbit);
    EXPECT_FALSE(skip_to(failed, ':'));
}

struct line_case {
    const char* name;
    std::string input;
    int_row list;
    std::string rest;
};

// Any character other than a digit ends a number, so "12 ab3-4" gives 12, 3, 4, and a minus sign
// is lost. A value above INT_MAX is held at INT_MAX instead of wrapping: 2147483648 becomes
// 2147483647, and the numbers after it are read normally. Exactly one line end is consumed, so
// "5\n\n6" leaves "\n6" and the empty line is still there to be read.
const line_case line_cases[] = {
    {"mixed separators", "12 ab3-4\nnext", {12, 3, 4}, "next"},
    {"empty line", "\n1 2\n", {}, "1 2\n"},
    {"end of input", "", {}, ""},
    {"leading zeros", "007\n", {7}, ""},
    {"a point separates", "2.5\n", {2, 5}, ""},
    {"a minus sign is dropped", "-3 x\n", {3}, ""},
    {"no final line end", "1 2", {1, 2}, ""},
    {"blanks only", "  \t \nx", {}, "x"},
    {"tabs and a carriage return", "0\t1\t\r\n", {0, 1}, ""},
    {"the number's end is consumed", "5\n\n6", {5}, "\n6"},
    {"largest int", "2147483647\n", {INT_MAX}, ""},
    {"just above the largest int saturates", "2147483648\n", {INT_MAX}, ""},
    {"twenty digits saturate", "99999999999999999999 1\n", {INT_MAX, 1}, ""},
    {"ten digits below the limit", "1000000000\n", {1000000000}, ""},
    {"saturated then an ordinary number", "21474836470 214748364 7", {INT_MAX, 214748364, 7}, ""},
};

TEST(ReadLine, Cases) {
    for (const auto& c : line_cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        int_row list{42};  // cleared first
        read_line(in, list);
        EXPECT_EQ(list, c.list);
        EXPECT_EQ(rest_of(in), c.rest);
    }
}

TEST(ReadLine, FailedStreamGivesAnEmptyList) {
    std::istringstream in("1 2 3\n");
    in.setstate(std::ios::failbit);
    // Starts non-empty to show that the list is cleared even when the stream has already failed
    // and nothing can be read.
    int_row list{1};
    read_line(in, list);
    EXPECT_TRUE(list.empty());
}

TEST(ReadLine, SuccessiveLines) {
    std::istringstream in("Maximal clique: 3 5 9\nMaximal clique: 10\n");
    int_row list;
    // skip_to drops the label and read_line consumes the rest of the line with its end, so the
    // next skip_to starts at the following label. Its false result after the last line can end a
    // caller's loop.
    ASSERT_TRUE(skip_to(in, ':'));
    read_line(in, list);
    EXPECT_EQ(list, (int_row{3, 5, 9}));
    ASSERT_TRUE(skip_to(in, ':'));
    read_line(in, list);
    EXPECT_EQ(list, (int_row{10}));
    EXPECT_FALSE(skip_to(in, ':'));
}

// ---- readers ----

struct reader_case {
    const char* name;
    std::string input;
    rows_t rows;  // held afterwards, also after a failure
    std::string failure;
    std::string rest;
};

TEST(ReadIntMatrix, Cases) {
    // A line that yields no numbers ends the matrix and is itself consumed, so "1\nx y\n2\n"
    // leaves "2\n". A line of the wrong width is read whole before it is refused: after "3 4 5"
    // the stream stands at "6 7", and the matrix keeps the rows accepted so far.
    const reader_case cases[] = {
        {"stops at an empty line", "1 2\n3 4\n\n5 6\n", {{1, 2}, {3, 4}}, no_failure, "5 6\n"},
        {"short second row", "1 2\n3\n", {{1, 2}}, illegal, ""},
        {"long second row", "1 2\n3 4 5\n6 7\n", {{1, 2}}, illegal, "6 7\n"},
        {"no final line end", "1 2 3\n4 5 6", {{1, 2, 3}, {4, 5, 6}}, no_failure, ""},
        {"a line without digits ends it", "1\nx y\n2\n", {{1}}, no_failure, "2\n"},
        {"empty input", "", {}, "Warning: There is no matrix in the input file.", ""},
        {"empty first line",
         "\n1 2\n",
         {},
         "Warning: There is no matrix in the input file.",
         "1 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        // The old width of 4 makes leftovers visible: if it survived, rows such as 1 2 would be
        // refused.
        int_matrix m(rows_t{{9, 9, 9, 9}});  // replaced
        EXPECT_EQ(thrown_string([&] { in >> m; }), c.failure);
        EXPECT_EQ(m.row_count(), int(c.rows.size()));
        if (!c.rows.empty()) {
            EXPECT_EQ(rows_of(m), c.rows);
        }
        EXPECT_EQ(rest_of(in), c.rest);
    }
}

TEST(ReadAdjacencyMatrix, Cases) {
    const reader_case cases[] = {
        {"order two", "0 1\n1 0\n", {{0, 1}, {1, 0}}, no_failure, ""},
        {"stops at an empty line", "0 1\n1 0\n\nrest", {{0, 1}, {1, 0}}, no_failure, "rest"},
        {"no final line end", "0 1\n1 0", {{0, 1}, {1, 0}}, no_failure, ""},
        {"order one", "0\n", {{0}}, no_failure, ""},
        {"a single line of two", "0 1\n", {{0, 1}}, illegal, ""},
        {"a fourth row of three",
         "0 1 1\n1 0 1\n1 1 0\n0 0 0\n",
         {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}},
         illegal,
         ""},
        {"a short row", "0 1\n1\n", {{0, 1}}, illegal, ""},
        {"entries are not checked", "3 5\n-1 0\n", {{3, 5}, {1, 0}}, no_failure, ""},
        {"empty input", "", {}, "Warning: There is no graph matrix!", ""},
        {"empty first line",
         "\n0 1\n1 0\n",
         {},
         "Warning: There is no graph matrix!",
         "0 1\n1 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        adjacency_matrix m;
        m.add(4);  // replaced
        EXPECT_EQ(thrown_string([&] { in >> m; }), c.failure);
        EXPECT_EQ(rows_of(m), c.rows);
        EXPECT_EQ(rest_of(in), c.rest);
    }
}

// ---- writers ----

TEST(WriteAdjacencyMatrix, Layout) {
    adjacency_matrix one;
    one.add(0);
    EXPECT_EQ(written(one), "0");
    adjacency_matrix two;
    two.add_entries({0, 1});
    two.new_row();
    two.add_entries({1, 0});
    std::ostringstream out;
    // The bar right after the last 0 proves that the writer adds neither a blank nor a line end
    // after the matrix.
    out << two << '|';
    EXPECT_EQ(out.str(), "0 1\n1 0|");
}

TEST(WriteAdjacencyMatrix, FailuresWriteNothing) {
    adjacency_matrix partial;
    partial.add_entries({0, 1, 1});
    partial.new_row();
    partial.add(1);
    // One stream serves all three failing calls, so the final check covers them together:
    // completeness has to be tested before the first character goes out.
    std::ostringstream out;
    EXPECT_EQ(thrown_string([&] { write_adjacency_matrix(out, partial); }),
              "Warning: Trying to writing down the graph which is not completely given!");
    adjacency_matrix long_row;
    // Two entries in a single row: the last row's length, 2, differs from the row count, 1.
    long_row.add_entries({0, 1});
    EXPECT_EQ(thrown_string([&] { write_adjacency_matrix(out, long_row); }),
              "Warning: Trying to writing down the graph which is not completely given!");
    EXPECT_EQ(thrown_string([&] { write_adjacency_matrix(out, adjacency_matrix()); }),
              "Warning: Trying to writing down the graph which is not given!");
    EXPECT_EQ(out.str(), "");
}

TEST(WriteAdjacencyMatrix, ReadsBackUnchanged) {
    // The fixed seed gives the same matrices on each run, so a failing order can be reproduced.
    std::mt19937 random(20261221);
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE(n);
        real_matrix source(n);
        // Filling the pairs with i < j is enough, as the real matrix stores both directions in one
        // cell. The diagonal stays 0, and order 1 has no pairs at all. The entries are 0 or 1,
        // which matters for the round trip, since a negative entry would lose its sign when read
        // back.
        for (int i = 1; i <= n; ++i)
            for (int j = i + 1; j <= n; ++j) source.element(i, j) = random() % 2;
        const adjacency_matrix m(source);
        std::istringstream in(written(m) + "\n");
        adjacency_matrix back;
        in >> back;
        EXPECT_EQ(rows_of(back), rows_of(m));
    }
}

TEST(WriteRow, Layout) {
    // Blanks stand only between entries. The sign of -4 is written, although read_line would not
    // bring it back.
    const std::pair<int_row, std::string> cases[] = {
        {{}, ""}, {{5}, "5"}, {{1, 0, 12}, "1 0 12"}, {{-4, INT_MAX}, "-4 2147483647"}};
    for (const auto& [row, text] : cases) {
        std::ostringstream out;
        write_row(out, row);
        EXPECT_EQ(out.str(), text);
    }
}

// ---- workspace files ----

TEST(OpenWorkspaceFile, OpensUnderWorkspace) {
    scoped_workspace workspace;
    // The carriage returns are harmless to the reader: they are not digits, so they count as
    // separators before the line end.
    write_file("workspace/graphs.txt", "0 1\r\n1 0\r\n");
    text_input_file in;
    // The name is relative to workspace/, so the folder is not repeated in it.
    open_workspace_file("graphs.txt", in);
    adjacency_matrix m;
    in >> m;
    EXPECT_EQ(rows_of(m), (rows_t{{0, 1}, {1, 0}}));
}

TEST(OpenWorkspaceFile, MissingFile) {
    scoped_workspace workspace;
    write_file("graphs.txt", "0");  // beside workspace/, not in it
    const char* names[] = {"graphs.txt", "cliques/none.txt", ""};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // A new stream for each name keeps the error state of one failed open out of the next
        // case.
        text_input_file in;
        // The message quotes the name as the caller gave it, without the workspace/ folder in
        // front.
        EXPECT_EQ(thrown_string([&] { open_workspace_file(name, in); }),
                  std::string("File ") + name + " does not exist!");
    }
}

TEST(OpenWorkspaceFile, SubfolderPath) {
    scoped_workspace workspace;
    write_file("workspace/cliques/g.txt", "7\n");
    text_input_file in;
    // The name may contain a subfolder; it is resolved below workspace/ in the same way as a plain
    // file name.
    open_workspace_file("cliques/g.txt", in);
    int_row list;
    read_line(in, list);
    EXPECT_EQ(list, int_row{7});
}
}  // namespace
