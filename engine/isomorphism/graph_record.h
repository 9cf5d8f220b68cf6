#pragma once
// The reader of one graph list record (the format of isomorphism_graph.h), shared by every path
// that reads records: a stream (read_isomorphism_graph), the records of a block of the list in
// memory and a record longer than a block (graph_list.cpp). Besides it, the record's layout for
// cutting a list into records without reading them.

#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <vector>

#include "core/lexing.h"
#include "core/matrix_text.h"
#include "isomorphism/isomorphism_graph.h"

inline constexpr const char* identifier_expected = "Warning: The graph identifier expected!";

// As `in >> int` reads in the classic locale: white space, a sign, then every digit that
// follows, the character after them left in place. No digit, or a value out of range, fails.
template <class Text>
int read_id(Text& text) {
    int c = text.peek();
    for (; is_white(c); c = text.peek()) text.skip();
    const bool negative = c == '-';
    if (c == '-' || c == '+') {
        text.skip();
        c = text.peek();
    }
    if (!is_digit(c)) throw identifier_expected;
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<int>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<int>::max());
    std::uint64_t value = 0;
    bool out_of_range = false;
    for (; is_digit(c); c = text.peek()) {
        if (!out_of_range) {
            value = value * 10 + std::uint64_t(c - '0');
            out_of_range = value > limit;
        }
        text.skip();
    }
    if (out_of_range) throw identifier_expected;
    return negative ? int(-std::int64_t(value)) : int(value);
}

// A stream whose numbers and white space read_id reads as the stream itself would.
bool reads_as_classic(const std::istream& in);

struct record_scratch {
    std::vector<int> ones;
    std::vector<std::uint32_t> first_row;  // row 1's words while its length is unknown
};

// The positions of the 1 bits of row, ascending.
void list_ones(const bit_row& row, std::vector<int>& ones);

// Later rows into a record, each neighbour list gathered in the scratch list and copied out at
// its final size (a failed record is discarded, so its lists need not be complete).
class record_rows {
  public:
    record_rows(isomorphism_graph& graph, std::vector<int>& ones, int order)
        : graph_(graph), ones_(ones), order_(order) {}

    void begin_row(int i) {
        add_row(graph_, order_);
        row_ = &graph_.adjacency[std::size_t(i)];
        row_->assign_zeros(order_);
        ones_.clear();
    }
    bool entry(int j, int i) const { return graph_.adjacency[std::size_t(j)][i]; }
    void set(int j) {
        row_->set(j);
        ones_.push_back(j);
    }
    void end_row(int i) { graph_.neighbours[std::size_t(i)].assign(ones_.begin(), ones_.end()); }

  private:
    isomorphism_graph& graph_;
    std::vector<int>& ones_;
    int order_;
    bit_row* row_ = nullptr;
};

// The record after its number, into graph, which holds no rows. Memory follows the text read:
// rows are added as they come, and row 1's list is formed last.
template <class Text>
void read_record_matrix(Text& text, isomorphism_graph& graph, record_scratch& scratch) {
    static_assert(bit_row::word_bits == first_row_word_bits, "row 1's words are copied whole");
    skip_to_matrix(text, texts::illegal_entries);
    const int n = read_first_row(text, scratch.first_row);
    add_row(graph, n);
    std::memcpy(graph.adjacency[0].assign_zeros(n), scratch.first_row.data(),
                scratch.first_row.size() * sizeof(std::uint32_t));
    record_rows rows(graph, scratch.ones, n);
    read_later_rows<matrix_entries::any_character>(text, n, rows);
    list_ones(graph.adjacency[0], graph.neighbours[0]);
}

// One record with the failures that isomorphism_graph.h lists; graph holds no rows.
template <class Text>
void read_record(Text& text, isomorphism_graph& graph, record_scratch& scratch) {
    graph.id = read_id(text);
    read_record_matrix(text, graph, scratch);
}

// Where a record ends, found from its layout alone: the number, the text up to the first "0",
// row 1 up to its line end, then n*(n-1) entries. A record that reads without a failure ends
// exactly there; a bad one fails when it is read, and what the layout makes of the text after
// it does not matter.
struct record_extent {
    const char* end = nullptr;
    bool needs_more = false;  // the text ends inside the record and the input goes on
    bool last = false;        // no number: the record fails, so nothing after it counts
};

// p is at the first character of the record, which is not white; input_ends when no text
// follows end. Fast: all but row 1 is passed 64 characters at a time.
record_extent find_record_extent(const char* p, const char* end, bool input_ends);
