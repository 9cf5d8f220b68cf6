#include "isomorphism/isomorphism_graph.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "core/stop.h"
#include "core/texts.h"
#include "core/thread_scratch.h"

namespace {

constexpr const char* identifier_expected = "Warning: The graph identifier expected!";

// One character at a time straight from the buffer. Running into the end of the input marks
// the stream as ended: that state is how the caller tells the end of the list from a bad
// record.
class char_source {
  public:
    static constexpr int end = std::char_traits<char>::eof();

    explicit char_source(std::istream& in) : in_(in), buffer_(in.rdbuf()) {}

    int next() {
        const int c = buffer_ ? buffer_->sbumpc() : end;
        if (c == end) in_.setstate(std::ios::eofbit);
        return c;
    }

    int next_non_white() {
        for (;;) {
            const int c = next();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f') return c;
        }
    }

  private:
    std::istream& in_;
    std::streambuf* buffer_;
};

[[noreturn]] void illegal() {
    throw texts::illegal_entries;
}

// Everything after the number up to the first "0" is skipped, whatever it is.
void skip_to_matrix(char_source& source) {
    for (;;) {
        poll_stop();
        const int c = source.next();
        if (c == char_source::end) illegal();
        if (c == '0') return;
    }
}

// Scratch of the reader, one per thread, so that a record takes no memory but its own rows and
// lists, each at its final size.
struct reader_scratch {
    std::vector<char> bits;
    std::vector<int> ones;
};

reader_scratch& scratch() { return thread_scratch<reader_scratch>(); }

bit_row row_of(const std::vector<char>& bits) {
    bit_row row;
    row.reserve(int(bits.size()));
    for (const char bit : bits) row.push_back(bit != 0);
    return row;
}

// Row 1 starts with the "0" already taken and ends with its line (or the input). It is read
// whole before the record is built, because its length is the order.
void read_first_row(char_source& source, isomorphism_graph& graph) {
    std::vector<char>& bits = scratch().bits;
    std::vector<int>& ones = scratch().ones;
    bits.assign(1, 0);
    ones.clear();
    for (;;) {
        poll_stop();
        const int c = source.next();
        if (c == char_source::end || c == '\n') break;
        if (c == '1') {
            ones.push_back(int(bits.size()));
            bits.push_back(1);
        } else if (c == '0') {
            bits.push_back(0);
        } else if (c != ' ' && c != '\t') {
            illegal();
        }
    }
    add_row(graph, int(bits.size()));
    graph.adjacency.back() = row_of(bits);
    graph.neighbours.back() = ones;
}

// Rows 2 to n in free layout; the lower triangle must mirror the upper one. Each neighbour list
// is gathered in the scratch list and copied out at its final size (a failed record is
// discarded, so its lists need not be complete).
void read_later_rows(char_source& source, isomorphism_graph& graph) {
    const int n = graph.adjacency.front().size();
    std::vector<int>& ones = scratch().ones;
    for (int i = 2; i <= n; ++i) {
        add_row(graph, n);
        bit_row& row = graph.adjacency.back();
        row.reserve(n);
        ones.clear();
        for (int j = 1; j <= n; ++j) {
            poll_stop();
            const int c = source.next_non_white();
            if (c == char_source::end) illegal();
            const bool bit = c == '1';
            if (bit) ones.push_back(j - 1);
            row.push_back(bit);
            if (j < i && bit != graph.adjacency[std::size_t(j - 1)][i - 1]) illegal();
        }
        graph.neighbours.back() = ones;
    }
}

void write_int(std::ostream& out, int value) {
    char text[16];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.write(text, result.ptr - text);
}

}  // namespace

void bit_row::push_back(bool bit) {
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
    in >> graph.id;
    if (in.fail()) throw identifier_expected;
    char_source source(in);
    skip_to_matrix(source);
    read_first_row(source, graph);
    read_later_rows(source, graph);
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
