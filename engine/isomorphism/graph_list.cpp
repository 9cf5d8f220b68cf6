#include "isomorphism/graph_list.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <memory>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/parallel.h"
#include "core/stop.h"
#include "core/texts.h"

namespace {

constexpr const char* identifier_expected = "Warning: The graph identifier expected!";
constexpr int end_of_text = -1;

// The white space of the classic locale: what std::ws and `in >> int` skip, and what lies
// between the entries of a record.
bool is_white(int c) {
    return c == ' ' || unsigned(c - '\t') < 5u;
}

bool is_digit(int c) {
    return unsigned(c - '0') < 10u;
}

[[noreturn]] void illegal() {
    throw texts::illegal_entries;
}

// The input as a run of blocks. Jobs share the block their records lie in, so a block is given
// back once the caller has moved on and its jobs are done; the text of a record that the end of
// a block cuts is carried to the front of the next one.
class block_input {
  public:
    block_input(std::streambuf& buffer, std::size_t block_bytes)
        : buffer_(buffer), block_bytes_(block_bytes) {}

    const char* position() const { return position_; }
    const char* end() const { return end_; }
    // No text follows end().
    bool ended() const { return ended_; }
    void advance_to(const char* p) { position_ = p; }
    void advance() { ++position_; }
    const std::shared_ptr<const char[]>& block() const { return block_; }

    // A new block: the text from position() on, then as much as a block holds. False when the
    // input had nothing more.
    bool read_more() {
        if (ended_) return false;
        const std::size_t kept = std::size_t(end_ - position_);
        std::shared_ptr<char[]> next(new char[kept + block_bytes_]);
        if (kept) std::memcpy(next.get(), position_, kept);
        std::size_t got = 0;
        while (got < block_bytes_) {
            const std::streamsize n =
                buffer_.sgetn(next.get() + kept + got, std::streamsize(block_bytes_ - got));
            if (n <= 0) {
                ended_ = true;
                break;
            }
            got += std::size_t(n);
        }
        position_ = next.get();
        end_ = position_ + kept + got;
        block_ = std::move(next);
        return got > 0;
    }

  private:
    std::streambuf& buffer_;
    std::size_t block_bytes_;
    std::shared_ptr<const char[]> block_;
    const char* position_ = nullptr;
    const char* end_ = nullptr;
    bool ended_ = false;
};

// Where a record ends, found from its layout alone: the number, the text up to the first "0",
// row 1 up to its line end, then n*(n-1) entries. A record that reads without a failure ends
// exactly there; a bad one fails when it is read, and what the layout makes of the text after
// it does not matter.
struct extent {
    const char* end = nullptr;
    bool needs_more = false;  // the text ends inside the record and the input goes on
    bool last = false;        // no number: the record fails, so nothing after it counts
};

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
        for (; count > 1; --count) bits &= bits - 1;
        count = 0;
        return p + __builtin_ctzll(bits) + 1;
    }
    for (; count > 0 && p < end; ++p)
        if (!is_white((unsigned char)*p)) --count;
    return p;
}

// p is at the first character of the record, which is not white.
extent record_extent(const char* p, const char* end, bool input_ends) {
    const extent needs_more{nullptr, true, false};
    if (*p == '-' || *p == '+') ++p;
    const char* digits = p;
    while (p < end && is_digit((unsigned char)*p)) ++p;
    if (p == end && !input_ends) return needs_more;
    if (p == digits) return {p, false, true};
    const void* zero = std::memchr(p, '0', std::size_t(end - p));
    if (!zero) return input_ends ? extent{end, false, false} : needs_more;
    p = static_cast<const char*>(zero) + 1;
    const void* feed = std::memchr(p, '\n', std::size_t(end - p));
    if (!feed && !input_ends) return needs_more;
    const char* row_end = feed ? static_cast<const char*>(feed) : end;
    std::uint64_t n = 1;
    for (; p < row_end; ++p) n += *p == '0' || *p == '1';
    if (feed) ++p;
    std::uint64_t entries = n * (n - 1);
    p = skip_entries(p, end, entries);
    if (entries > 0) return input_ends ? extent{end, false, false} : needs_more;
    return {p, false, false};
}

// A part of the list in memory. Its end is the end of the input or lies just after a complete
// record, past which a record that reads without a failure never looks.
class text_span {
  public:
    text_span(const char* begin, const char* end) : p_(begin), end_(end) {}
    int peek() const { return p_ < end_ ? (unsigned char)*p_ : end_of_text; }
    void skip() { ++p_; }

  private:
    const char* p_;
    const char* end_;
};

// The text of a record longer than a block, straight from the input, block after block.
class streamed_text {
  public:
    explicit streamed_text(block_input& input) : input_(input) {}
    int peek() {
        if (input_.position() == input_.end()) {
            poll_stop();
            if (!input_.read_more()) return end_of_text;
        }
        return (unsigned char)*input_.position();
    }
    void skip() { input_.advance(); }

  private:
    block_input& input_;
};

template <class Text>
int next(Text& text) {
    const int c = text.peek();
    if (c != end_of_text) text.skip();
    return c;
}

// As `in >> int` reads in the classic locale: white space, a sign, then every digit that
// follows, the character after them left in place. No digit, or a value out of range, fails.
template <class Text>
int read_id(Text& text) {
    int c = text.peek();
    for (; is_white(c); c = text.peek()) text.skip();
    const bool negative = c == '-';
    if (c == '-' || c == '+') {
        text.skip();
        c = text.peek();
    }
    if (!is_digit(c)) throw identifier_expected;
    const std::uint64_t limit = negative ? std::uint64_t(std::numeric_limits<int>::max()) + 1
                                         : std::uint64_t(std::numeric_limits<int>::max());
    std::uint64_t value = 0;
    bool out_of_range = false;
    for (; is_digit(c); c = text.peek()) {
        if (!out_of_range) {
            value = value * 10 + std::uint64_t(c - '0');
            out_of_range = value > limit;
        }
        text.skip();
    }
    if (out_of_range) throw identifier_expected;
    return negative ? int(-std::int64_t(value)) : int(value);
}

struct record_scratch {
    std::vector<int> ones;
    std::vector<std::uint32_t> first_row;  // row 1's words while its length is unknown
};

// Row 1 runs from the "0" already taken to its line end; its length is the order. Leaves its
// bits in words, 32 to a word as bit_row holds them, the last word padded with zeros.
template <class Text>
int read_first_row(Text& text, std::vector<std::uint32_t>& words) {
    words.clear();
    std::uint32_t word = 0;
    int n = 1;
    for (;;) {
        const int c = next(text);
        if (c == end_of_text || c == '\n') break;
        if (c == '1' || c == '0') {
            word |= std::uint32_t(c == '1') << (n % bit_row::word_bits);
            if (++n % bit_row::word_bits == 0) {
                words.push_back(word);
                word = 0;
            }
        } else if (c != ' ' && c != '\t') {
            illegal();
        }
    }
    if (n % bit_row::word_bits) words.push_back(word);
    return n;
}

template <class Text>
int next_entry(Text& text) {
    for (;;) {
        const int c = next(text);
        if (!is_white(c)) return c;
    }
}

// The positions of the 1 bits of row, ascending.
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

// The record format and its failures as read_isomorphism_graph has them; graph is fresh.
// Memory follows the text read: rows are added as they come, and row 1's list is formed last.
template <class Text>
void read_record(Text& text, isomorphism_graph& graph, record_scratch& scratch) {
    graph.id = read_id(text);
    for (;;) {
        const int c = next(text);
        if (c == end_of_text) illegal();
        if (c == '0') break;
    }
    const int n = read_first_row(text, scratch.first_row);
    add_row(graph, n);
    std::memcpy(graph.adjacency[0].assign_zeros(n), scratch.first_row.data(),
                scratch.first_row.size() * sizeof(std::uint32_t));
    std::vector<int>& ones = scratch.ones;
    for (int i = 1; i < n; ++i) {
        poll_stop();
        add_row(graph, n);
        bit_row& row = graph.adjacency[std::size_t(i)];
        row.assign_zeros(n);
        ones.clear();
        for (int j = 0; j < n; ++j) {
            const int c = next_entry(text);
            if (c == end_of_text) illegal();
            const bool bit = c == '1';
            if (j < i && bit != graph.adjacency[std::size_t(j)][i]) illegal();
            if (bit) {
                row.set(j);
                ones.push_back(j);
            }
        }
        graph.neighbours[std::size_t(i)].assign(ones.begin(), ones.end());
    }
    list_ones(graph.adjacency[0], graph.neighbours[0]);
}

// glibc grows a worker thread's heap one page at a time, each step a system call that holds up
// the page faults of every other thread. Taking about the memory the part's graphs will need
// and giving it back at once makes that a few large steps; the heap keeps the space.
void grow_heap_for(std::size_t bytes) {
    constexpr std::size_t step = std::size_t(1) << 16;  // below any threshold for mapping apart
    void* volatile steps[64];  // not an allocation the compiler may leave out
    std::size_t taken = 0;
    for (; taken < 64 && taken * step < bytes; ++taken) steps[taken] = std::malloc(step);
    for (std::size_t k = taken; k-- > 0;) std::free(steps[k]);
}

graph_part read_part(const char* begin, const char* end, std::size_t records) {
    grow_heap_for(std::size_t(end - begin) * 6);
    graph_part part;
    part.graphs.resize(records);
    text_span text(begin, end);
    record_scratch scratch;
    for (isomorphism_graph& graph : part.graphs) {
        poll_stop();
        read_record(text, graph, scratch);
    }
    return part;
}

using part_work = std::function<void(graph_part&)>;
using part_taker = std::function<void(graph_part&&)>;

void take_one(isomorphism_graph&& graph, const part_work& work, const part_taker& take) {
    graph_part part;
    part.graphs.push_back(std::move(graph));
    if (work) work(part);
    take(std::move(part));
}

// The records found in the current block and not yet handed to a worker.
struct list_part {
    const char* begin = nullptr;
    const char* end = nullptr;
    std::size_t records = 0;
};

void read_in_blocks(std::istream& in, const part_work& work, const part_taker& take,
                    std::size_t block_bytes) {
    // Parts short enough to keep every worker busy on one block and a stop quick.
    const std::size_t part_bytes = block_bytes / 16 ? block_bytes / 16 : 1;
    block_input input(*in.rdbuf(), block_bytes);
    ordered_pipeline<graph_part> pipeline([&](graph_part&& part) { take(std::move(part)); });
    list_part part;
    const auto hand_out = [&] {
        if (!part.records) return;
        pipeline.submit([block = input.block(), part, &work] {
            graph_part graphs = read_part(part.begin, part.end, part.records);
            if (work) work(graphs);
            return graphs;
        });
        part = list_part();
    };
    for (;;) {
        const char* p = input.position();
        const char* end = input.end();
        while (p < end && is_white((unsigned char)*p)) ++p;
        input.advance_to(p);
        if (p == end) {
            hand_out();
            poll_stop();
            if (!input.read_more()) break;
            continue;
        }
        poll_stop();
        const extent record = record_extent(p, end, input.ended());
        if (record.needs_more) {
            hand_out();
            if (std::size_t(end - p) < block_bytes) {
                input.read_more();  // with nothing more, the input has ended: look again
                continue;
            }
            // Earlier graphs come first, and so does an earlier failure.
            pipeline.finish();
            streamed_text text(input);
            record_scratch scratch;
            isomorphism_graph graph;
            read_record(text, graph, scratch);
            take_one(std::move(graph), work, take);
            continue;
        }
        if (!part.records) part.begin = p;
        part.end = record.end;
        ++part.records;
        input.advance_to(record.end);
        if (record.last) break;
        if (std::size_t(part.end - part.begin) >= part_bytes) hand_out();
    }
    hand_out();
    pipeline.finish();
    in.setstate(std::ios::eofbit);
}

void read_one_at_a_time(std::istream& in, const part_work& work, const part_taker& take) {
    for (;;) {
        poll_stop();
        in >> std::ws;
        if (in.eof()) return;
        isomorphism_graph graph;
        read_isomorphism_graph(in, graph);
        take_one(std::move(graph), work, take);
    }
}

// The block reader knows numbers and white space as the classic locale and the default flags
// have them; any other stream is read the way its own locale says.
bool reads_as_classic(const std::istream& in) {
    const std::ios::fmtflags number_flags = std::ios::basefield | std::ios::skipws;
    return in.good() && in.getloc() == std::locale::classic() &&
           (in.flags() & number_flags) == (std::ios::dec | std::ios::skipws);
}

}  // namespace

void read_graph_parts(std::istream& in, const part_work& work, const part_taker& take,
                      std::size_t block_bytes) {
    if (reads_as_classic(in))
        read_in_blocks(in, work, take, block_bytes ? block_bytes : 1);
    else
        read_one_at_a_time(in, work, take);
}

void read_graph_list(std::istream& in, std::vector<isomorphism_graph>& graphs,
                     std::size_t block_bytes) {
    read_graph_parts(
        in, {},
        [&](graph_part&& part) {
            for (isomorphism_graph& graph : part.graphs) graphs.push_back(std::move(graph));
        },
        block_bytes);
}
