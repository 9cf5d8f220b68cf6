/*
 * Stores adjacency rows as packed bits and moves numbered graphs between streams and memory.
 * Reading empties the graph, takes its number, then hands the same text to the matrix reader;
 * writing emits the number and one line per row. A row of up to 64 bits lives inline and a longer
 * one wholly on the heap, so size_ alone decides which words count.
 */
#include "isomorphism/isomorphism_graph.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "core/lexing.h"
#include "core/stop.h"
#include "core/thread_scratch.h"
#include "isomorphism/graph_record.h"

namespace {

// Neither the stream's locale nor its field width affects the digits, since the write is
// unformatted.
void write_int(std::ostream& out, int value) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.write(text, result.ptr - text);
}

}  // namespace

void bit_row::push_back(bool bit) {
    // The 65th bit moves the row: both inline words are copied first, because words() reads only
    // heap_ from then on. As 64 % 32 is 0, a third word is then added for the new bit.
    if (size_ == inline_bits) heap_.assign(inline_, inline_ + inline_words);
    if (size_ < inline_bits) {
        if (bit) inline_[size_ / word_bits] |= std::uint32_t(1) << (size_ % word_bits);
    } else {
        if (size_ % word_bits == 0) heap_.push_back(0);
        if (bit) heap_.back() |= std::uint32_t(1) << (size_ % word_bits);
    }
    ++size_;
}

std::uint32_t* bit_row::assign_zeros(int bits) {
    size_ = bits;
    if (bits <= inline_bits) {
        inline_[0] = inline_[1] = 0;
        heap_.clear();
        return inline_;
    }
    heap_.assign(std::size_t(words_for(bits)), 0);
    return heap_.data();
}

bool bit_row::operator==(const bit_row& other) const {
    if (size_ != other.size_) return false;
    const std::uint32_t* mine = words();
    const std::uint32_t* theirs = other.words();
    for (int k = 0; k < words_for(size_); ++k)
        if (mine[k] != theirs[k]) return false;
    return true;
}

void add_row(isomorphism_graph& graph, int order) {
    constexpr std::size_t first_room = 16;
    const std::size_t rows = graph.adjacency.size();
    if (rows == graph.adjacency.capacity()) {
        // For order 100 the room goes 16, 32, 64, 100. Both vectors grow by the capacity of
        // adjacency alone, so they must gain rows together.
        const std::size_t room = std::min(std::size_t(order), std::max(2 * rows, first_room));
        graph.adjacency.reserve(room);
        graph.neighbours.reserve(room);
    }
    graph.adjacency.emplace_back();
    graph.neighbours.emplace_back();
}

std::istream& read_isomorphism_graph(std::istream& in, isomorphism_graph& graph) {
    graph.adjacency.clear();
    graph.neighbours.clear();
    stream_text text(in.rdbuf(), &in);
    if (reads_as_classic(in)) {
        graph.id = read_id(text);
    } else {
        // The number as the stream's own locale and flags have it; the matrix knows no locale.
        in >> graph.id;
        if (in.fail()) throw identifier_expected;
    }
    read_record_matrix(text, graph, thread_scratch<record_scratch>());
    return in;
}

std::istream& operator>>(std::istream& in, isomorphism_graph& graph) {
    return read_isomorphism_graph(in, graph);
}

std::ostream& write_isomorphism_graph(std::ostream& out, const isomorphism_graph& graph) {
    write_int(out, graph.id);
    out << "\n\n";
    std::string line;
    for (const bit_row& row : graph.adjacency) {
        line.clear();
        for (int j = 0; j < row.size(); ++j) {
            // Tested before each entry: a stop seen at j = 3 still writes the row's first three
            // entries, without a line feed.
            if (stop_flag.load(std::memory_order_relaxed)) {
                out.write(line.data(), std::streamsize(line.size()));  // entries so far stay
                poll_stop();
            }
            line += row[j] ? '1' : '0';
            line += ' ';
        }
        line += '\n';
        out.write(line.data(), std::streamsize(line.size()));
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const isomorphism_graph& graph) {
    return write_isomorphism_graph(out, graph);
}
