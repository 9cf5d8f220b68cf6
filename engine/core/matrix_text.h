#pragma once
// The 0/1 matrix text of graph files and of the records of a graph list: everything up to the
// first "0" is skipped; row 1 runs from that "0" to its line end (blanks and tabs between its
// entries optional) and fixes the order n; then n*(n-1) entries follow in free layout, each the
// next non-white character, each left of the diagonal equal to its mirror. Every reader of the
// format goes through these steps, whatever its source and however it keeps the rows.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "core/lexing.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The entry "0 " or "1 " (or with a line feed for the blank) at p: 0 or 1, or -1 where the two
// characters are laid out otherwise.
inline int plain_entry(const char* p) {
    if ((p[0] != '0' && p[0] != '1') || (p[1] != ' ' && p[1] != '\n')) return -1;
    return p[0] == '1';
}

// The bits of 8 entries "c " from 16 characters at p, in bit k for entry k, or -1 where the
// characters are laid out otherwise: each entry "0" or "1", each followed by a blank or a line
// feed.
inline int plain_entries(const char* p) {
#if defined(__SSE2__)
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i low_bit_of_entries = _mm_set1_epi16(0x0001);
    const __m128i digits = _mm_cmpeq_epi8(_mm_or_si128(v, low_bit_of_entries), _mm_set1_epi8('1'));
    const __m128i breaks =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    const unsigned laid_out = (unsigned(_mm_movemask_epi8(digits)) & 0x5555u) |
                              (unsigned(_mm_movemask_epi8(breaks)) & 0xAAAAu);
    if (laid_out != 0xFFFFu) return -1;
    unsigned ones = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('1')))) & 0x5555u;
    ones = (ones | ones >> 1) & 0x3333u;
    ones = (ones | ones >> 2) & 0x0F0Fu;
    ones = (ones | ones >> 4) & 0x00FFu;
    return int(ones);
#else
    int ones = 0;
    for (int k = 0; k < 8; ++k) {
        const int entry = plain_entry(p + 2 * k);
        if (entry < 0) return -1;
        ones |= entry << k;
    }
    return ones;
#endif
}

// Row i (from 0) of a text in memory whose entries are laid out as the program writes them,
// each "0" or "1" followed by a blank (or a line feed), after any white space: taken 16
// characters at a time, with what reading entry by entry gives. Nothing is taken where the row
// is laid out otherwise or breaks a rule; reading entry by entry then meets it as it is. bits
// holds the row's words.
template <matrix_entries entries, class Rows>
bool read_plain_row(text_span& text, int n, int i, Rows& rows, std::vector<std::uint64_t>& bits) {
    const char* p = text.here();
    const char* const end = text.end();
    while (p < end && is_white((unsigned char)*p)) ++p;
    if (end - p < 2 * std::ptrdiff_t(n)) return false;
    // The row as words of 64 entries: the entries are as often 1 as 0, so a test of each would
    // be mispredicted every other time, and the 1s are found word by word instead.
    bits.assign(std::size_t(n / 64 + 1), 0);
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        const int ones = plain_entries(p + 2 * j);
        if (ones < 0) return false;
        bits[std::size_t(j / 64)] |= std::uint64_t(ones) << (j % 64);
    }
    for (; j < n; ++j) {
        const int entry = plain_entry(p + 2 * j);
        if (entry < 0) return false;
        bits[std::size_t(j / 64)] |= std::uint64_t(entry) << (j % 64);
    }
    const auto bit = [&bits](int k) { return bool(bits[std::size_t(k / 64)] >> (k % 64) & 1u); };
    if (entries == matrix_entries::zero_or_one && bit(i)) return false;
    bool mirrored = true;
    for (int k = 0; k < i; ++k) mirrored &= bit(k) == rows.entry(k, i);
    if (!mirrored) return false;
    for (std::size_t w = 0; w < bits.size(); ++w)
        for (std::uint64_t left = bits[w]; left; left &= left - 1)
            rows.set(int(w * 64) + __builtin_ctzll(left));
    text.move_to(p + 2 * std::ptrdiff_t(n));
    return true;
}

// Rows 2 to n. Rows keeps them: begin_row(i) before row i (from 0), set(j) for each 1 in it,
// end_row(i) after it, and entry(j, i) gives an entry of a row already read, for the mirror.
// A row is begun only when its text is reached, so memory follows the text read.
template <matrix_entries entries, class Text, class Rows>
void read_later_rows(Text& text, int n, Rows& rows) {
    // The entries of a row taken at once, kept by the thread for its next records.
    static thread_local std::vector<std::uint64_t> bits;
    for (int i = 1; i < n; ++i) {
        poll_stop();
        rows.begin_row(i);
        if constexpr (std::is_same_v<Text, text_span>) {
            if (read_plain_row<entries>(text, n, i, rows, bits)) {
                rows.end_row(i);
                continue;
            }
        }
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
