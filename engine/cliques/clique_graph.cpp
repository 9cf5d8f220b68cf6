#include "cliques/clique_graph.h"

#include <string>

#include "core/stop.h"
#include "core/texts.h"

namespace {

// One character at a time straight from the buffer; a stream that was not readable to begin
// with has no buffer here, so it reads as an empty input.
class char_source {
  public:
    explicit char_source(std::istream& in) : buffer_(in.good() ? in.rdbuf() : nullptr) {}
    int next() { return buffer_ ? buffer_->sbumpc() : end; }
    static constexpr int end = std::char_traits<char>::eof();

  private:
    std::streambuf* buffer_;
};

bool is_white(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

[[noreturn]] void illegal() {
    throw texts::illegal_entries;
}

constexpr std::uint64_t bit(int v) {
    return std::uint64_t(1) << (v & 63);
}

// Anything up to the first '0' is a header; without one, there is no matrix at all.
void skip_header(char_source& in, bool standalone) {
    for (;;) {
        poll_stop();
        const int c = in.next();
        if (c == char_source::end) throw standalone ? texts::illegal_entries : texts::no_extensions;
        if (c == '0') return;
    }
}

// Row 1: from the first '0' up to the line end; its length fixes the order. Kept as one
// character per entry, since its length is known only at its end.
std::string read_first_row(char_source& in) {
    std::string entries(1, '0');
    for (;;) {
        poll_stop();
        const int c = in.next();
        if (c == char_source::end || c == '\n') return entries;
        if (c == '0' || c == '1')
            entries.push_back(char(c));
        else if (c != ' ' && c != '\t')
            illegal();
    }
}

// Rows 2 to n: one character per entry, any whitespace before it, so the line layout is free.
// Each row is added only when it is reached, so memory follows the input.
void read_later_rows(char_source& in, clique_graph& g) {
    const int n = g.order;
    const std::size_t words = std::size_t(g.words);
    for (int r = 1; r < n; ++r) {
        g.rows.resize((std::size_t(r) + 1) * words, 0);
        std::uint64_t* row = g.rows.data() + std::size_t(r) * words;
        for (int k = 0; k < n; ++k) {
            poll_stop();
            int c;
            do c = in.next();
            while (is_white(c));
            if (c != '0' && c != '1') illegal();  // the end of input included
            const bool entry = c == '1';
            if (k == r && entry) illegal();
            if (k < r && entry != bool(g.rows[std::size_t(k) * words + (r >> 6)] & bit(r)))
                illegal();
            if (entry) row[k >> 6] |= bit(k);
        }
    }
}

// The rows read hold the file's entries; a pair is joined where its entry equals the mode.
void to_working_graph(clique_graph& g, int independent_sets) {
    const int n = g.order;
    const int words = g.words;
    const std::uint64_t last_word = n % 64 ? bit(n) - 1 : ~std::uint64_t(0);
    for (int v = 0; v < n; ++v) {
        std::uint64_t* row = g.rows.data() + std::size_t(v) * words;
        if (independent_sets == 0)
            for (int w = 0; w < words; ++w) row[w] = ~row[w];
        row[words - 1] &= last_word;
        row[v >> 6] &= ~bit(v);
    }
}

}  // namespace

clique_graph read_clique_graph(std::istream& stream, bool standalone, int independent_sets) {
    char_source in(stream);
    skip_header(in, standalone);
    clique_graph g;
    {
        const std::string first = read_first_row(in);
        g.order = int(first.size());
        g.words = (g.order + 63) / 64;
        g.rows.assign(std::size_t(g.words), 0);
        for (int k = 0; k < g.order; ++k)
            if (first[k] == '1') g.rows[k >> 6] |= bit(k);
    }
    read_later_rows(in, g);
    for (int c = in.next(); c != char_source::end; c = in.next())
        if (!is_white(c)) illegal();
    to_working_graph(g, independent_sets);
    return g;
}
