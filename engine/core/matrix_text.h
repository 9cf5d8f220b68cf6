#pragma once
// The 0/1 matrix text of graph files and of the records of a graph list: everything up to the
// first "0" is skipped; row 1 runs from that "0" to its line end (blanks and tabs between its
// entries optional) and fixes the order n; then n*(n-1) entries follow in free layout, each the
// next non-white character, each left of the diagonal equal to its mirror. Every reader of the
// format goes through these steps, whatever its source and however it keeps the rows.

#include <cstdint>
#include <vector>

#include "core/lexing.h"

// What a later row may hold.
enum class matrix_entries {
    any_character,  // "1" an edge, any other character 0; the diagonal free (a loop)
    zero_or_one,    // only "0" and "1"; the diagonal 0
};

// Takes the text up to and including the first "0"; throws no_matrix if there is none.
template <class Text>
void skip_to_matrix(Text& text, const char* no_matrix) {
    for (;;) {
        text.poll();
        const int c = text.next();
        if (c == end_of_text) throw no_matrix;
        if (c == '0') return;
    }
}

inline constexpr int first_row_word_bits = 32;

// Row 1 after its "0", up to the line end or the end of the text; returns its length, the
// order. Leaves its bits in words, 32 to a word from bit 0, the last word padded with zeros: its
// length is known only at its end, and so it takes an eighth of the text's memory until then.
template <class Text>
int read_first_row(Text& text, std::vector<std::uint32_t>& words) {
    words.clear();
    std::uint32_t word = 0;
    int n = 1;
    for (;;) {
        text.poll();
        const int c = text.next();
        if (c == end_of_text || c == '\n') break;
        if (c == '1' || c == '0') {
            word |= std::uint32_t(c == '1') << (n % first_row_word_bits);
            if (++n % first_row_word_bits == 0) {
                words.push_back(word);
                word = 0;
            }
        } else if (c != ' ' && c != '\t') {
            raise_illegal_entries();
        }
    }
    if (n % first_row_word_bits) words.push_back(word);
    return n;
}

// Rows 2 to n. Rows keeps them: begin_row(i) before row i (from 0), set(j) for each 1 in it,
// end_row(i) after it, and entry(j, i) gives an entry of a row already read, for the mirror.
// A row is begun only when its text is reached, so memory follows the text read.
template <matrix_entries entries, class Text, class Rows>
void read_later_rows(Text& text, int n, Rows& rows) {
    for (int i = 1; i < n; ++i) {
        poll_stop();
        rows.begin_row(i);
        for (int j = 0; j < n; ++j) {
            text.poll();
            const int c = next_non_white(text);
            // The end of the text is neither "0" nor "1".
            if (entries == matrix_entries::zero_or_one ? c != '0' && c != '1' : c == end_of_text)
                raise_illegal_entries();
            const bool bit = c == '1';
            if (entries == matrix_entries::zero_or_one && j == i && bit) raise_illegal_entries();
            if (j < i && bit != rows.entry(j, i)) raise_illegal_entries();
            if (bit) rows.set(j);
        }
        rows.end_row(i);
    }
}
