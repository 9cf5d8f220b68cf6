/*
 * Turns the star complement, the joining entries and the good vectors into packed bit rows once,
 * then assembles a clique's graph by copying those rows and adding a few bits per member. The
 * constructor fills the tables and the const methods only read them, so threads may share one
 * builder if each brings its own graph. build calls build_rows first and derives the neighbour
 * lists from the finished rows.
 */
#include "extensions/extension_graphs.h"

#include <cmath>

namespace {
// An edge as a 0/1 matrix made from real entries has it: |x| rounded to double at least 1e-12.
char edge_of(long double x) { return std::fabs(static_cast<double>(x)) >= 1e-12 ? 1 : 0; }
}  // namespace

// The later initialisers use t_, k_ and t_words_, so these must stay declared first. Nothing
// refers to the arguments afterwards.
extension_graph_builder::extension_graph_builder(const real_matrix& star_complement,
                                                 const real_matrix& pair_adjacency,
                                                 const good_vector_list& good_vectors)
    : t_(star_complement.order()),
      k_(pair_adjacency.order()),
      t_words_(bit_row::words_for(t_)),
      joins_(std::size_t(k_) * k_),
      entries_(std::size_t(k_) * t_),
      star_words_(std::size_t(t_) * t_words_, 0),
      vector_words_(std::size_t(k_) * t_words_, 0) {
    for (int a = 0; a < k_; ++a)
        for (int b = 0; b < k_; ++b)
            joins_[std::size_t(a) * k_ + b] = edge_of(pair_adjacency.element(a + 1, b + 1));
    const auto set_bit = [](std::uint32_t* words, int j) {
        words[j / bit_row::word_bits] |= std::uint32_t(1) << (j % bit_row::word_bits);
    };
    for (int i = 0; i < t_; ++i)
        for (int j = 0; j < t_; ++j)
            if (edge_of(star_complement.element(i + 1, j + 1)))
                set_bit(&star_words_[std::size_t(i) * t_words_], j);
    // Rows without a good vector stay zero.
    for (int a = 0; a < k_ && a < int(good_vectors.size()); ++a)
        for (int j = 0; j < t_; ++j) {
            entries_[std::size_t(a) * t_ + j] = good_vectors[std::size_t(a)][std::size_t(j)] != 0;
            if (entries_[std::size_t(a) * t_ + j])
                set_bit(&vector_words_[std::size_t(a) * t_words_], j);
        }
}

void extension_graph_builder::build_rows(const int* members, int count,
                                         isomorphism_graph& graph) const {
    const int n = t_ + count;
    graph.adjacency.resize(std::size_t(n));
    // Bits 0 to t - 1 of a row are whole words copied from a prepared row; the bits of the new
    // vertices follow, or-ed in without branches: which pairs are joined cannot be predicted.
    const auto put_bit = [](std::uint32_t* words, int j, char bit) {
        words[j / bit_row::word_bits] |= std::uint32_t(bit) << (j % bit_row::word_bits);
    };
    for (int i = 0; i < t_; ++i) {
        // The copied words replace whole zeroed words, and their bits from t on are zero, which
        // the or-ing below relies on.
        std::uint32_t* row = graph.adjacency[std::size_t(i)].assign_zeros(n);
        const std::uint32_t* star = &star_words_[std::size_t(i) * t_words_];
        for (int w = 0; w < t_words_; ++w) row[w] = star[w];
        // Column t + m here mirrors row t + m below, keeping the adjacency symmetric. With t = 3
        // and members {2, 5}, good vector 5 fills column 4 and row 4, counted from 0.
        for (int m = 0; m < count; ++m)
            put_bit(row, t_ + m, entries_[std::size_t(members[m] - 1) * t_ + i]);
    }
    for (int m = 0; m < count; ++m) {
        std::uint32_t* row = graph.adjacency[std::size_t(t_ + m)].assign_zeros(n);
        const std::size_t member = std::size_t(members[m] - 1);
        const std::uint32_t* entries = &vector_words_[member * t_words_];
        for (int w = 0; w < t_words_; ++w) row[w] = entries[w];
        const char* joins = joins_.data() + member * k_;
        // The pass where other equals m reads the diagonal of joins_, so a zero diagonal in
        // pair_adjacency is what keeps loops out.
        for (int other = 0; other < count; ++other)
            put_bit(row, t_ + other, joins[members[other] - 1]);
    }
}

void extension_graph_builder::build(const int* members, int count, int number,
                                    isomorphism_graph& graph) const {
    build_rows(members, count, graph);
    graph.id = number;
    const int n = t_ + count;
    graph.neighbours.resize(std::size_t(n));
    for (int v = 0; v < n; ++v) {
        std::vector<int>& list = graph.neighbours[std::size_t(v)];
        list.clear();
        const std::uint32_t* words = graph.adjacency[std::size_t(v)].words();
        // Clearing the lowest set bit each time lists neighbours in ascending order, numbered from
        // 0: bits 10100 in word 0 give 2, then 4. The loop ends at zero, for which __builtin_ctz
        // is undefined.
        for (int w = 0; w < bit_row::words_for(n); ++w)
            for (std::uint32_t bits = words[w]; bits; bits &= bits - 1)
                list.push_back(w * bit_row::word_bits + __builtin_ctz(bits));
    }
}
