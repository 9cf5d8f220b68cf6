/*
 * Keeps integer matrices as vectors of rows, checks access to them and converts them from and to
 * plain text. Indices are 1-based for callers and are lowered by one after the checks have passed.
 * Both matrix readers work line by line through read_line and stop at a line without digits, so
 * several matrices can follow one another in a stream. An adjacency matrix can also grow entry by
 * entry through new_row and add, with the length of its first row becoming the order.
 */
#include "int_matrix.h"

#include <climits>
#include <cmath>
#include <utility>

#include "core/string_holder.h"
#include "core/texts.h"

namespace {
// Wraps the text in a std::string because a handler for std::string would not catch a thrown const
// char*.
[[noreturn]] void fail(const char* text) {
    throw std::string(text);
}

// Takes the int that get() returns, so the end-of-file value can be passed in and simply gives
// false.
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

// value * 10 + digit, held at INT_MAX instead of overflowing.
int append_digit(int value, int digit) {
    // The limit is compared before multiplying, so nothing overflows. With a 32-bit int, 214748364
    // followed by 7 still fits as 2147483647, while followed by 8 it is held at INT_MAX. Further
    // digits keep it there.
    if (value > (INT_MAX - digit) / 10) return INT_MAX;
    return value * 10 + digit;
}

template <typename Row>
std::ostream& write_entries(std::ostream& out, const Row& row) {
    for (std::size_t j = 0; j < row.size(); ++j) {
        if (j > 0) out << ' ';
        out << row[j];
    }
    return out;
}
}  // namespace

// ---- int_matrix ----

int_row& int_matrix::row(int i) {
    // The checks live in the const overload; casting const away is valid because this object is
    // not const.
    return const_cast<int_row&>(std::as_const(*this).row(i));
}

const int_row& int_matrix::row(int i) const {
    if (!formed()) fail("Warning: Access to the row of unformed matrix!");
    if (i < 1 || i > row_count()) fail("Warning: The index of the matrix row is out of range!");
    return rows[i - 1];
}

void int_matrix::check_element(int i, int j) const {
    if (!formed()) fail("Warning: Access to the element of unformed matrix!");
    // The row index is tested before rows[i - 1] is touched. The row's own length matters too:
    // rows of lengths 3, 1 and 3 count as formed, yet element (2, 2) does not exist.
    if (i < 1 || j < 1 || i > row_count() || std::size_t(j) > rows.front().size() ||
        std::size_t(j) > rows[i - 1].size())
        fail("Warning: The element indices are out of range!");
}

int& int_matrix::element(int i, int j) {
    check_element(i, j);
    return rows[i - 1][j - 1];
}

const int& int_matrix::element(int i, int j) const {
    check_element(i, j);
    return rows[i - 1][j - 1];
}

void int_matrix::add_row(const int_row& row) {
    if (!rows.empty() && row.size() != rows.front().size()) fail(texts::illegal_entries);
    rows.push_back(row);
}

// ---- adjacency_matrix ----

adjacency_matrix::adjacency_matrix(const real_matrix& m) {
    const int n = m.order();
    rows.reserve(n);
    for (int i = 1; i <= n; ++i) {
        int_row& r = rows.emplace_back();
        r.reserve(n);
        // The tolerance is applied to the double the entry rounds to, so an extended value just
        // below 1e-12 that rounds up to it counts as an edge.
        for (int j = 1; j <= n; ++j)
            r.push_back(std::fabs(static_cast<double>(m.element(i, j))) >= 1e-12 ? 1 : 0);
    }
}

int_row& adjacency_matrix::row(int i) {
    return const_cast<int_row&>(std::as_const(*this).row(i));
}

const int_row& adjacency_matrix::row(int i) const {
    if (rows.empty()) fail("Warning: Access to the nonformed matrix row!");
    if (i < 1 || i > row_count()) fail("Warning: Row index is out of range!");
    return rows[i - 1];
}

void adjacency_matrix::check_edge(int i, int j) const {
    if (!complete()) fail("Warning: Access to the edge of unformed graph!");
    if (i < 1 || j < 1 || i > row_count() || std::size_t(j) > rows.front().size() ||
        std::size_t(j) > rows[i - 1].size())
        fail("Warning: Endvertices of the corresponding edge are out of range!");
}

int& adjacency_matrix::edge(int i, int j) {
    check_edge(i, j);
    return rows[i - 1][j - 1];
}

const int& adjacency_matrix::edge(int i, int j) const {
    check_edge(i, j);
    return rows[i - 1][j - 1];
}

void adjacency_matrix::new_row() {
    if (rows.empty()) fail(texts::illegal_entries);
    const std::size_t order = rows.front().size();
    if (rows.size() >= order) return;
    // A single row counts as finished whatever its length, since opening the second row is what
    // fixes the order. Later rows must have reached that length.
    if (rows.size() == 1 || rows.back().size() == order) {
        rows.emplace_back();
        return;
    }
    fail("Warning: Dealing with the new row before the previous is completed!");
}

// The second row has to be opened by new_row, because until then each entry lengthens the first.
// For order 3, after 0 1 1 and new_row, the next three entries fill row 2, the one after them
// opens row 3 by itself, and a tenth entry is refused.
void adjacency_matrix::add(int x) {
    if (rows.empty()) {
        rows.emplace_back().push_back(x);
        return;
    }
    // While there is a single row its length is still open.
    if (rows.size() >= 2 && rows.back().size() == rows.front().size()) {
        // Tested before a row is opened, so a full square is left unchanged by the failure.
        if (rows.size() == rows.front().size()) fail(texts::illegal_entries);
        rows.emplace_back();
    }
    rows.back().push_back(x);
}

void adjacency_matrix::add_entries(const int_row& row) {
    for (int x : row) add(x);
}

// ---- text ----

std::istream& read_int_matrix(std::istream& in, int_matrix& m) {
    m.rows.clear();
    int_row line;
    for (;;) {
        // An empty list means a line without digits or the end of the input, and either one ends
        // the matrix. The ending line is consumed, so a next read starts behind it.
        read_line(in, line);
        if (line.empty()) break;
        if (!m.rows.empty() && line.size() != m.rows.front().size()) fail(texts::illegal_entries);
        m.rows.push_back(line);
    }
    if (m.rows.empty()) fail("Warning: There is no matrix in the input file.");
    return in;
}

std::istream& operator>>(std::istream& in, int_matrix& m) {
    return read_int_matrix(in, m);
}

std::istream& read_adjacency_matrix(std::istream& in, adjacency_matrix& m) {
    m.rows.clear();
    int_row line;
    read_line(in, line);
    if (line.empty()) fail("Warning: There is no graph matrix!");
    const std::size_t order = line.size();
    m.rows.push_back(line);
    for (;;) {
        read_line(in, line);
        // The closing line is required to come exactly after as many rows as the first row has
        // entries: two rows for a first line "0 1".
        if (line.empty()) {
            if (m.rows.size() == order) return in;
            fail(texts::illegal_entries);
        }
        if (line.size() != order || m.rows.size() == order) fail(texts::illegal_entries);
        m.rows.push_back(line);
    }
}

std::istream& operator>>(std::istream& in, adjacency_matrix& m) {
    return read_adjacency_matrix(in, m);
}

std::ostream& write_adjacency_matrix(std::ostream& out, const adjacency_matrix& m) {
    if (m.rows.empty()) fail("Warning: Trying to writing down the graph which is not given!");
    if (m.rows.back().size() != m.rows.size())
        fail("Warning: Trying to writing down the graph which is not completely given!");
    for (std::size_t i = 0; i < m.rows.size(); ++i) {
        if (i > 0) out << '\n';
        write_entries(out, m.rows[i]);
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const adjacency_matrix& m) {
    return write_adjacency_matrix(out, m);
}

bool skip_to(std::istream& in, char c) {
    using traits = std::istream::traits_type;
    for (;;) {
        const auto got = in.get();
        if (traits::eq_int_type(got, traits::eof())) return false;
        // get() delivers the character as a non-negative int; converting it back to char lets
        // characters above 127 match c where char is signed.
        if (traits::to_char_type(got) == c) return true;
    }
}

// A sign or a letter is just a separator: "12a3 -4" gives 12, 3 and 4. The line feed may directly
// follow a number, so it is looked for in two places; missing it after a number would join the
// next line to this one.
std::istream& read_line(std::istream& in, int_row& list) {
    using traits = std::istream::traits_type;
    const auto eof = traits::eof();
    list.clear();
    for (;;) {
        auto c = in.get();
        if (traits::eq_int_type(c, eof) || c == '\n') return in;
        if (!is_digit(c)) continue;
        int value = 0;
        do {
            value = append_digit(value, int(c - '0'));
            c = in.get();
        } while (!traits::eq_int_type(c, eof) && is_digit(c));
        list.push_back(value);
        // The character that ended the number has been consumed as a separator.
        if (traits::eq_int_type(c, eof) || c == '\n') return in;
    }
}

std::ostream& write_row(std::ostream& out, const int_row& list) {
    return write_entries(out, list);
}

void open_workspace_file(const char* name, text_input_file& stream) {
    const string_holder path(std::string("workspace/") + name);
    stream.open(path.c_str());
    if (stream.fail()) throw std::string("File ") + name + " does not exist!";
}
