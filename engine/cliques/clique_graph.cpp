#include "cliques/clique_graph.h"

#include <cstdint>
#include <vector>

#include "core/lexing.h"
#include "core/matrix_text.h"
#include "core/texts.h"

namespace {

constexpr std::uint64_t bit(int v) {
    return std::uint64_t(1) << (v & 63);
}

// Row 1 from its words of 32 bits into the rows, 64 bits to a word.
void set_first_row(clique_graph& g, const std::vector<std::uint32_t>& words) {
    g.words = (g.order + 63) / 64;
    g.rows.assign(std::size_t(g.words), 0);
    for (std::size_t k = 0; k < words.size(); ++k)
        g.rows[k / 2] |= std::uint64_t(words[k]) << (k % 2 * 32);
}

// Rows 2 to n, each added only when it is reached.
class clique_rows {
  public:
    explicit clique_rows(clique_graph& g) : g_(g), words_(std::size_t(g.words)) {}

    void begin_row(int r) {
        g_.rows.resize((std::size_t(r) + 1) * words_, 0);
        rows_ = g_.rows.data();
        row_ = rows_ + std::size_t(r) * words_;
    }
    bool entry(int k, int r) const { return rows_[std::size_t(k) * words_ + (r >> 6)] & bit(r); }
    void set(int k) { row_[k >> 6] |= bit(k); }
    void end_row(int) {}

  private:
    clique_graph& g_;
    std::size_t words_;
    std::uint64_t* rows_ = nullptr;  // while a row is read, the rows do not move
    std::uint64_t* row_ = nullptr;
};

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

clique_graph read_clique_graph(std::istream& in, clique_input input, int independent_sets) {
    stream_text text(in.good() ? in.rdbuf() : nullptr, nullptr);
    // Anything up to the first '0' is a header; without one, there is no matrix at all.
    skip_to_matrix(
        text, input == clique_input::cliques_tab ? texts::illegal_entries : texts::no_extensions);
    clique_graph g;
    {
        std::vector<std::uint32_t> first_row;
        g.order = read_first_row(text, first_row);
        set_first_row(g, first_row);
    }
    clique_rows rows(g);
    read_later_rows<matrix_entries::zero_or_one>(text, g.order, rows);
    for (int c = text.next(); c != end_of_text; c = text.next())
        if (!is_white(c)) raise_illegal_entries();
    to_working_graph(g, independent_sets);
    return g;
}
