#pragma once
// Integer matrices held as rows with 1-based checked access: a general int_matrix and the square
// 0/1 adjacency_matrix of a graph, with their text readers and writers. Both classes throw
// std::string texts beginning "Warning: "; every check comes before any change, so a failed
// call leaves the matrix as it was.
// Beside the baselines because only they use it: the plain extensions computation
// (extensions_reference.h) builds its extension graphs from these rows. int_matrix_test checks
// their failure texts and readers.

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "core/text_file.h"
#include "matrices/real_matrix.h"

using int_row = std::vector<int>;

// The first row fixes the width. Formed when it has a row and its last row is as long as its
// first; rows given to the constructor are taken unchecked, add_row and the reader keep the width.
class int_matrix {
  public:
    int_matrix() = default;
    explicit int_matrix(const std::vector<int_row>& from) : rows(from) {}

    int row_count() const { return int(rows.size()); }

    // Throws "Warning: Access to the row of unformed matrix!" or
    // "Warning: The index of the matrix row is out of range!".
    int_row& row(int i);
    const int_row& row(int i) const;

    // Throws "Warning: Access to the element of unformed matrix!" or
    // "Warning: The element indices are out of range!" (also for j beyond the end of a short
    // row taken unchecked by the constructor).
    int& element(int i, int j);
    const int& element(int i, int j) const;

    // Appends a copy; after the first row its length must be the width, else
    // "Warning: Illegal entries!".
    void add_row(const int_row& row);

    friend std::istream& read_int_matrix(std::istream& in, int_matrix& m);

  private:
    bool formed() const { return !rows.empty() && rows.back().size() == rows.front().size(); }
    void check_element(int i, int j) const;

    std::vector<int_row> rows;
};

// The square 0/1 matrix of a graph. While it is built entry by entry the first row's length
// fixes the order once a second row has been opened; it is complete when its last row is as
// long as the number of rows.
class adjacency_matrix {
  public:
    adjacency_matrix() = default;
    // Entry (i, j) is 1 when |M(i, j)|, rounded to double, is at least 1e-12 (NaN gives 0).
    explicit adjacency_matrix(const real_matrix& m);

    int row_count() const { return int(rows.size()); }

    // Throws "Warning: Access to the nonformed matrix row!" or
    // "Warning: Row index is out of range!". Completeness is not required.
    int_row& row(int i);
    const int_row& row(int i) const;

    // Throws "Warning: Access to the edge of unformed graph!" or
    // "Warning: Endvertices of the corresponding edge are out of range!".
    int& edge(int i, int j);
    const int& edge(int i, int j) const;

    // Opens the next row. Nothing to do once the rows reach the first row's length (or while a
    // single row is shorter than 2). Throws "Warning: Illegal entries!" on an empty matrix and
    // "Warning: Dealing with the new row before the previous is completed!" while the last row
    // is short.
    void new_row();
    // Appends x to the last row, opening a row when the last one is complete (from the third
    // row on). Throws "Warning: Illegal entries!" when the square is full.
    void add(int x);
    // add of each entry in order; a failure leaves the entries before it added.
    void add_entries(const int_row& row);

    friend std::istream& read_adjacency_matrix(std::istream& in, adjacency_matrix& m);
    friend std::ostream& write_adjacency_matrix(std::ostream& out, const adjacency_matrix& m);

  private:
    bool complete() const { return !rows.empty() && rows.back().size() == rows.size(); }
    void check_edge(int i, int j) const;

    std::vector<int_row> rows;
};

// Replaces the rows by lines of numbers (read_line) up to the first line without any; a line of
// another length than the first throws "Warning: Illegal entries!", no row at all
// "Warning: There is no matrix in the input file.". Rows read before a failure stay.
std::istream& read_int_matrix(std::istream& in, int_matrix& m);
std::istream& operator>>(std::istream& in, int_matrix& m);

// Replaces the rows by a square of lines of numbers ended by a line without any. Throws
// "Warning: There is no graph matrix!" when the first line has none and
// "Warning: Illegal entries!" for a row of another length, a row too many or too few.
// Entries are not checked.
std::istream& read_adjacency_matrix(std::istream& in, adjacency_matrix& m);
std::istream& operator>>(std::istream& in, adjacency_matrix& m);

// Rows separated by "\n" (none after the last), entries by one blank. Throws, before writing,
// "Warning: Trying to writing down the graph which is not given!" (no rows) or
// "Warning: Trying to writing down the graph which is not completely given!".
std::ostream& write_adjacency_matrix(std::ostream& out, const adjacency_matrix& m);
std::ostream& operator<<(std::ostream& out, const adjacency_matrix& m);

// Reads up to and including c; false when the stream can deliver no further character.
bool skip_to(std::istream& in, char c);

// Clears list, then reads up to and including the next line feed (or the end of the input):
// every maximal run of decimal digits is one non-negative int, anything else separates. A run
// too large for an int gives INT_MAX.
std::istream& read_line(std::istream& in, int_row& list);

// The entries separated by one blank, no line end.
std::ostream& write_row(std::ostream& out, const int_row& list);

// Opens "workspace/" + name on stream; throws the std::string "File <name> does not exist!"
// when the stream is failed afterwards.
void open_workspace_file(const char* name, text_input_file& stream);
