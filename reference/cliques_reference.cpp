// Frozen: engine/cliques/cliques.cpp at 216f99a; cliques_reference.h says what it is the
// baseline of.
#include "cliques_reference.h"

#include <charconv>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/output_file.h"
#include "core/stop.h"
#include "core/text_file.h"
#include "core/texts.h"

namespace reference {
namespace {

// The working state of the stage. It is process-wide because the search keeps it between its
// recursion levels without passing it down; only this file touches it, and one call at a time.
// Vertices are numbered from 0 here.
struct clique_state {
    std::vector<int> adjacency;   // order rows of order entries, as read
    std::vector<int> neighbours;  // per vertex, room for order entries, ascending from the front
    std::vector<int> degree;      // used entries of each neighbours row
    std::vector<int> counter;     // 0: in the current set; else its neighbours in the set
    std::vector<int> taken_out;   // flags parallel to neighbours
    std::vector<char> line;       // one output line, sized for the longest possible one
    int order = 0;
    bool standalone = true;

    // Everything but standalone, which the caller records before emptying.
    void empty() {
        adjacency.clear();
        neighbours.clear();
        degree.clear();
        counter.clear();
        taken_out.clear();
        line.clear();
        order = 0;
    }

    int* neighbours_of(int v) { return neighbours.data() + std::size_t(v) * order; }
    int* taken_out_of(int v) { return taken_out.data() + std::size_t(v) * order; }
    int& edge(int r, int k) { return adjacency[std::size_t(r) * order + k]; }
};

clique_state state;

constexpr const char clique_prefix[] = "Maximal clique: ";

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

// Row 1: from the first '0' up to the line end; its length fixes the order.
void read_first_row(char_source& in) {
    state.adjacency.push_back(0);
    for (;;) {
        poll_stop();
        const int c = in.next();
        if (c == char_source::end || c == '\n') break;
        if (c == '0' || c == '1')
            state.adjacency.push_back(c - '0');
        else if (c != ' ' && c != '\t')
            illegal();
    }
    state.order = int(state.adjacency.size());
}

// All of the search's memory is taken here, so that nothing is allocated while it runs.
void size_arrays() {
    const int n = state.order;
    const std::size_t cells = std::size_t(n) * n;
    state.adjacency.resize(cells, 0);
    state.neighbours.reserve(cells);
    state.taken_out.reserve(cells);
    for (std::size_t cell = 0; cell < cells; ++cell) {
        poll_stop();
        state.neighbours.push_back(0);
        state.taken_out.push_back(0);
    }
    state.degree.assign(n, 0);
    state.counter.assign(n, 0);
    // The prefix, then up to ten digits and a blank per member, then the line feed.
    state.line.resize(sizeof clique_prefix + std::size_t(n) * 11 + 1);
}

// Rows 2 to n: one character per entry, any whitespace before it, so the line layout is free.
void read_later_rows(char_source& in) {
    const int n = state.order;
    for (int r = 1; r < n; ++r) {
        for (int k = 0; k < n; ++k) {
            poll_stop();
            int c;
            do c = in.next();
            while (is_white(c));
            if (c != '0' && c != '1') illegal();  // the end of input included
            const int entry = c - '0';
            if (k == r && entry != 0) illegal();
            if (k < r && entry != state.edge(k, r)) illegal();
            state.edge(r, k) = entry;
        }
    }
}

void read_clique_graph(std::istream& stream) {
    char_source in(stream);
    // Anything up to the first '0' is a header; without one, there is no matrix at all.
    for (;;) {
        poll_stop();
        const int c = in.next();
        if (c == char_source::end)
            throw state.standalone ? texts::illegal_entries : texts::no_extensions;
        if (c == '0') break;
    }
    read_first_row(in);
    size_arrays();
    read_later_rows(in);
    for (int c = in.next(); c != char_source::end; c = in.next())
        if (!is_white(c)) illegal();
}

void build_neighbour_lists() {
    const int n = state.order;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            poll_stop();
            // Non-adjacent vertices are joined: the maximal independent sets of these lists
            // are the maximal cliques of the file's graph.
            if (state.edge(i, j) != 0) continue;
            state.neighbours_of(i)[state.degree[i]] = j;
            state.taken_out_of(i)[state.degree[i]] = 0;
            state.neighbours_of(j)[state.degree[j]] = i;
            state.taken_out_of(j)[state.degree[j]] = 0;
            ++state.degree[i];
            ++state.degree[j];
        }
    }
    // A degree never reaches n, so each row has room for an entry larger than every vertex:
    // the scans below stop at the first entry past the current vertex without a bounds test.
    for (int v = 0; v < n; ++v) state.neighbours_of(v)[state.degree[v]] = n;
}

void write_clique(std::ostream& out) {
    const std::size_t prefix_length = std::strlen(clique_prefix);
    char* const begin = state.line.data();
    char* const end = begin + state.line.size();
    std::memcpy(begin, clique_prefix, prefix_length);
    char* p = begin + prefix_length;
    const int* counter = state.counter.data();
    for (int v = 0; v < state.order; ++v) {
        poll_stop();
        if (counter[v] != 0) continue;
        p = std::to_chars(p, end, v + 1).ptr;
        *p++ = ' ';
    }
    *p++ = '\n';
    out.write(begin, p - begin);
    out.flush();
}

// Vertices 0 to i are placed; the current set is those with counter 0. Adds vertex i + 1 and
// recurses once per vertex, so the depth is the order. The frame holds a few scalars only;
// every array lives in the working state.
void backtrack(int i, std::ostream& out) {
    if (i >= state.order - 1) {
        write_clique(out);
        return;
    }
    const int x = i + 1;
    int* const counter = state.counter.data();
    const int* const x_list = state.neighbours_of(x);

    int c = 0;
    for (const int* y = x_list; *y <= i; ++y) {
        poll_stop();
        if (counter[*y] == 0) ++c;
    }

    if (c == 0) {
        for (const int* y = x_list; *y <= i; ++y) {
            poll_stop();
            ++counter[*y];
        }
        backtrack(x, out);
        for (const int* y = x_list; *y <= i; ++y) {
            poll_stop();
            --counter[*y];
        }
        return;
    }

    // The branch without x.
    counter[x] = c;
    backtrack(x, out);
    counter[x] = 0;

    // The branch with x: its neighbours in the set are taken out. Each counter is tested when
    // its entry is reached, after the decrements of the entries before it and before its own
    // increment; a counter falling to 0 means a set that another branch writes, so the branch
    // is dropped. This order is what makes every set come out exactly once.
    int* const flags = state.taken_out_of(x);
    bool ok = true;
    for (int k = 0; x_list[k] <= i; ++k) {
        const int y = x_list[k];
        if (counter[y] == 0) {
            flags[k] = 1;
            for (const int* z = state.neighbours_of(y); *z <= i; ++z) {
                poll_stop();
                if (--counter[*z] == 0) ok = false;
            }
        }
        ++counter[y];
    }
    if (ok) backtrack(x, out);
    for (const int* y = x_list; *y <= i; ++y) {
        poll_stop();
        --counter[*y];
    }
    // Flags are only ever set at entries up to i, so the undo need not look further.
    for (int k = 0; x_list[k] <= i; ++k) {
        if (!flags[k]) continue;
        for (const int* z = state.neighbours_of(x_list[k]); *z <= i; ++z) {
            poll_stop();
            ++counter[*z];
        }
        flags[k] = 0;
    }
}

}  // namespace

void maximal_cliques(progress_sink* window, std::istream& in, std::ostream& out,
                     clique_input input) {
    state.standalone = input == clique_input::cliques_tab;
    state.empty();
    if (window) window->append_line("Maximal cliques computing...");
    read_clique_graph(in);
    build_neighbour_lists();
    backtrack(0, out);
    if (window) window->append_line("Maximal cliques computed.");
}

void compute_maximal_cliques(progress_sink* window, const char* input, const char* output) {
    text_input_file in(input);
    if (!in.is_open()) throw texts::no_input_file;
    std::ofstream out = open_output(output);
    reference::maximal_cliques(window, in, out, clique_input::cliques_tab);
    in.close();
    // Each line was flushed; a full disk shows here at the latest.
    close_output(out);
}

}  // namespace reference
