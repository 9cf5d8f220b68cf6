/*
 * Finds where a graph record ends without parsing its matrix, and turns a row's words into an
 * ascending neighbour list. The search passes the number, jumps to the first 0, counts row 1 to
 * get the order n, then skips n*(n-1) entries with 64-bit masks of non-white characters. Text that
 * stops short asks for more unless the input has ended.
 */
#include "isomorphism/graph_record.h"

#include <locale>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Bit k set when p[k] is not white, for the 64 characters from p.
std::uint64_t entry_bits(const char* p) {
    std::uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i blank = _mm_set1_epi8(' ');
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i last_control = _mm_set1_epi8('\r' - '\t');
    for (int k = 0; k < 64; k += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
        const __m128i from_tab = _mm_sub_epi8(c, tab);  // \t to \r become 0 to 4, unsigned
        // SSE2 has no unsigned byte compare, but a byte is at most 4 exactly when its minimum with
        // 4 is itself. A blank gives 23 and needs the separate test.
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(from_tab, last_control), from_tab);
        const __m128i white = _mm_or_si128(_mm_cmpeq_epi8(c, blank), control);
        bits |= std::uint64_t(~unsigned(_mm_movemask_epi8(white)) & 0xffffu) << k;
    }
#else
    for (int k = 0; k < 64; ++k) bits |= std::uint64_t(!is_white((unsigned char)p[k])) << k;
#endif
    return bits;
}

// Without a population count instruction in the target, __builtin_popcountll is a call.
std::uint64_t bit_count(std::uint64_t x) {
    // Sums over pairs, nibbles, then bytes; the multiplication gathers the eight byte sums in the
    // top byte, where the total, at most 64, fits.
    x -= x >> 1 & 0x5555555555555555u;
    x = (x & 0x3333333333333333u) + (x >> 2 & 0x3333333333333333u);
    x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return x * 0x0101010101010101u >> 56;
}

// Moves past count non-white characters, or to end with count left at how many are missing.
const char* skip_entries(const char* p, const char* end, std::uint64_t& count) {
    while (count > 0 && end - p >= 64) {
        std::uint64_t bits = entry_bits(p);
        const std::uint64_t here = bit_count(bits);
        if (here < count) {
            count -= here;
            p += 64;
            continue;
        }
        // The last wanted entry is in this block. Dropping the count - 1 lowest bits leaves it
        // lowest: with bits 0, 2 and 4 set and count 2, the result is p + 3.
        for (; count > 1; --count) bits &= bits - 1;
        count = 0;
        return p + __builtin_ctzll(bits) + 1;
    }
    // With fewer than 64 characters left, a full load would read past end.
    for (; count > 0 && p < end; ++p)
        if (!is_white((unsigned char)*p)) --count;
    return p;
}

}  // namespace

bool reads_as_classic(const std::istream& in) {
    const std::ios::fmtflags number_flags = std::ios::basefield | std::ios::skipws;
    return in.good() && in.getloc() == std::locale::classic() &&
           (in.flags() & number_flags) == (std::ios::dec | std::ios::skipws);
}

void list_ones(const bit_row& row, std::vector<int>& ones) {
    const std::uint32_t* words = row.words();
    const int count = bit_row::words_for(row.size());
    std::size_t total = 0;
    for (int k = 0; k < count; ++k) total += bit_count(words[k]);
    ones.clear();
    ones.reserve(total);
    for (int k = 0; k < count; ++k)
        for (std::uint32_t bits = words[k]; bits; bits &= bits - 1)
            ones.push_back(k * bit_row::word_bits + __builtin_ctz(bits));
}

record_extent find_record_extent(const char* p, const char* end, bool input_ends) {
    const record_extent needs_more{nullptr, true, false};
    if (*p == '-' || *p == '+') ++p;
    const char* digits = p;
    while (p < end && is_digit((unsigned char)*p)) ++p;
    // Digits that touch the end may go on in the next block.
    if (p == end && !input_ends) return needs_more;
    if (p == digits) return {p, false, true};
    const void* zero = std::memchr(p, '0', std::size_t(end - p));
    if (!zero) return input_ends ? record_extent{end, false, false} : needs_more;
    p = static_cast<const char*>(zero) + 1;
    const void* feed = std::memchr(p, '\n', std::size_t(end - p));
    if (!feed && !input_ends) return needs_more;
    const char* row_end = feed ? static_cast<const char*>(feed) : end;
    // Starts at 1 for the 0 already passed: a row 0 1 1 gives n = 3 and 6 entries to skip.
    std::uint64_t n = 1;
    for (; p < row_end; ++p) n += *p == '0' || *p == '1';
    if (feed) ++p;
    std::uint64_t entries = n * (n - 1);
    p = skip_entries(p, end, entries);
    if (entries > 0) return input_ends ? record_extent{end, false, false} : needs_more;
    return {p, false, false};
}
