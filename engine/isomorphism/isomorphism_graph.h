#pragma once
// One numbered graph of the isomorphism computation and the graph list text format it is read
// from and written in. Vertices are numbered from 0 here; texts count them from 1.

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

// A row of bits packed 32 to a word, grown one bit at a time. Bits past size() are always 0,
// so whole words can be combined without masking the tail. Rows of up to 64 bits keep their
// words in the record itself: a list of small graphs then takes one block of memory less a row.
class bit_row {
  public:
    static constexpr int word_bits = 32;
    static int words_for(int bits) { return (bits + word_bits - 1) / word_bits; }

    int size() const { return size_; }
    bool operator[](int k) const { return words()[k / word_bits] >> (k % word_bits) & 1u; }
    void push_back(bool bit);
    void reserve(int bits) {
        if (bits > inline_bits) heap_.reserve(std::size_t(words_for(bits)));
    }
    const std::uint32_t* words() const { return size_ <= inline_bits ? inline_ : heap_.data(); }

    // Makes the row `bits` zeros long, keeping its storage: rows rebuilt again and again (one
    // graph after another) then take no memory once they have grown.
    // Returns the words, for setting bits below `bits` directly.
    std::uint32_t* assign_zeros(int bits);
    // Sets bit k < size().
    void set(int k) {
        std::uint32_t* w = size_ <= inline_bits ? inline_ : heap_.data();
        w[k / word_bits] |= std::uint32_t(1) << (k % word_bits);
    }

    bool operator==(const bit_row& other) const;
    bool operator!=(const bit_row& other) const { return !(*this == other); }

  private:
    static constexpr int inline_words = 2;
    static constexpr int inline_bits = inline_words * word_bits;

    std::uint32_t inline_[inline_words] = {0, 0};  // the words while size_ <= inline_bits
    std::vector<std::uint32_t> heap_;              // the words of a longer row
    int size_ = 0;
};

// A graph as the isomorphism code holds it. The order is the number of rows. A record made by
// the reader is symmetric, has 0 in row 1, column 1, and list i of neighbours holds exactly
// the 1 bits of row i in ascending order; the diagonal of later rows may hold a 1 (a loop),
// which then lists the vertex among its own neighbours.
struct isomorphism_graph {
    int id = 0;
    std::vector<bit_row> adjacency;
    std::vector<std::vector<int>> neighbours;

    int order() const { return int(adjacency.size()); }
    bool has_loop(int v) const { return adjacency[std::size_t(v)][v]; }

    bool operator==(const isomorphism_graph& other) const {
        return id == other.id && adjacency == other.adjacency && neighbours == other.neighbours;
    }
    bool operator!=(const isomorphism_graph& other) const { return !(*this == other); }
};

// Appends an empty row and list to a graph being read whose row 1 declared `order` vertices.
// Room grows in doubling steps up to the order, so a record takes memory as its rows arrive
// rather than when row 1 is read, and a complete one holds exactly `order` of each.
void add_row(isomorphism_graph& graph, int order);

// Reads one record: the graph number, then everything up to the first "0" is skipped, row 1
// runs from that "0" to its line end (blanks and tabs between entries optional) and fixes the
// order n, then n*(n-1) entries follow, each the next non-blank character ("1" an edge, any
// other character 0), each left of the diagonal equal to its mirror. The stream is left just
// after the last entry. Throws "Warning: The graph identifier expected!" when no number can be
// read, "Warning: Illegal entries!" for a bad row 1, an asymmetric entry or an input that ends
// inside the record, and "Computing stopped". After a failure the stream's end-of-file state
// is set exactly when a read ran into the end of the input. Linear in the record's length.
std::istream& read_isomorphism_graph(std::istream& in, isomorphism_graph& graph);
std::istream& operator>>(std::istream& in, isomorphism_graph& graph);

// The number, two line feeds, then each row as its entries "0 " or "1 " and a line feed.
// Throws only "Computing stopped".
std::ostream& write_isomorphism_graph(std::ostream& out, const isomorphism_graph& graph);
std::ostream& operator<<(std::ostream& out, const isomorphism_graph& graph);
