/*
 * Writes random symmetric matrices as text in varied layouts, reads them back with
 * read_clique_graph and compares the working graph with the matrix entry by entry. One seeded
 * generator feeds both the matrices and their layouts, so every run sees the same inputs. The
 * orders lie around multiples of 32 and 64, where the packing into words changes.
 */
#include "cliques/clique_graph.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using matrix = std::vector<std::vector<int>>;

matrix random_matrix(int n, std::mt19937& rng) {
    matrix m(std::size_t(n), std::vector<int>(std::size_t(n), 0));
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            m[std::size_t(i)][std::size_t(j)] = m[std::size_t(j)][std::size_t(i)] = rng() % 2;
    return m;
}

// Row 1 with blanks or without, later rows in a layout of their own.
std::string matrix_text(const matrix& m, std::mt19937& rng) {
    // Only rows after the first may be broken by line ends, so the order has to come from the
    // first matrix line alone.
    const char* gaps[] = {"", " ", "\t", "\n", " \r\n "};
    std::string text = rng() % 2 ? "header\n" : "";
    for (std::size_t i = 0; i < m.size(); ++i) {
        for (std::size_t j = 0; j < m.size(); ++j) {
            text += i == 0 ? (rng() % 2 ? " " : "") : gaps[rng() % 5];
            text += char('0' + m[i][j]);
        }
        text += '\n';
    }
    return text;
}

// Row 1 is gathered 32 entries to a word and the rows keep 64: orders at both edges, in both
// modes, the working graph against the matrix read.
TEST(CliqueGraphReader, WorkingGraphOfTheMatrixRead) {
    std::mt19937 rng(6464);
    for (const int n : {1, 2, 31, 32, 33, 63, 64, 65, 96, 97, 128, 129}) {
        for (const int independent_sets : {0, 1}) {
            SCOPED_TRACE("order " + std::to_string(n) + ", mode " +
                         std::to_string(independent_sets));
            const matrix m = random_matrix(n, rng);
            std::istringstream in(matrix_text(m, rng));
            const clique_graph g =
                read_clique_graph(in, clique_input::cliques_tab, independent_sets);
            // Mode 0 joins the pairs whose entry is 0 and mode 1 those whose entry is 1; the zero
            // diagonal would match in mode 0, hence the v != w.
            ASSERT_EQ(g.order, n);
            ASSERT_EQ(g.words, (n + 63) / 64);
            for (int v = 0; v < n; ++v)
                for (int w = 0; w < n; ++w)
                    ASSERT_EQ(g.joined(v, w),
                              v != w && m[std::size_t(v)][std::size_t(w)] == independent_sets)
                        << v << ", " << w;
            // A multiple of 64 fills its last word. Otherwise the bits past the order must be
            // zero: at order 65, word 1 shifted right by 1 leaves nothing.
            if (n % 64 == 0) continue;
            for (int v = 0; v < n; ++v)
                EXPECT_EQ(g.row(v)[g.words - 1] >> (n % 64), 0u) << "row " << v;
        }
    }
}

}  // namespace
