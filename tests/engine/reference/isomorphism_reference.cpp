/*
 * Sorts a list of graphs into isomorphism classes and writes one representative of each class with
 * its eigenvalues. The whole list is read before anything is written; each graph is then compared
 * with the representatives that share its fingerprint. The comparison is an exact backtracking
 * search that maps vertices of one graph onto the other and keeps one table of remaining
 * candidates per depth. Classes refer to graphs by their index in the list, so the list must keep
 * its order until the output is finished.
 */
#include "reference/isomorphism_reference.h"

#include <algorithm>
#include <cstdint>
#include <locale>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/stop.h"
#include "matrices/real_matrix.h"

namespace reference {
namespace {

using table_levels = std::vector<candidate_table>;

int popcount(std::uint32_t word) {
    return __builtin_popcount(word);
}

// Picks the unmapped vertex with the fewest candidates, the lowest numbered on a tie, which keeps
// the search narrow. With every vertex mapped, best stays at n + 1, a value no candidate count can
// reach.
int choose_vertex(const graph_pair& pair, const candidate_table& table, int& best) {
    const int n = pair.order;
    best = n + 1;
    int chosen = -1;
    for (int v = 0; v < n; ++v) {
        poll_stop();
        if (pair.mapping[std::size_t(v)] == -1 && table.counts[std::size_t(v)] < best) {
            best = table.counts[std::size_t(v)];
            chosen = v;
        }
    }
    return chosen;
}

// Applies the choice c to w: neighbours of c keep only candidates adjacent to w, and w is
// withdrawn from every other vertex. Non-neighbours need no test, because matched vertices have
// equal degrees, so the neighbours of c use up all neighbours of w.
void refine(const graph_pair& pair, candidate_table& table, int c, int w) {
    const std::uint32_t* image_neighbours = pair.second.adjacency[std::size_t(w)].words();
    for (const int u : pair.first.neighbours[std::size_t(c)]) {
        poll_stop();
        std::uint32_t* row = table.row(u);
        int removed = 0;
        for (int k = 0; k < table.row_words; ++k) {
            const std::uint32_t kept = row[k] & image_neighbours[k];
            // The exclusive or leaves exactly the dropped bits: 1011 masked with 0110 keeps 0010,
            // and 1001 counts as 2 removed.
            removed += popcount(row[k] ^ kept);
            row[k] = kept;
        }
        table.counts[std::size_t(u)] -= removed;
    }
    const int word = w / bit_row::word_bits;
    const std::uint32_t bit = std::uint32_t(1) << (w % bit_row::word_bits);
    for (int k = 0; k < pair.order; ++k) {
        poll_stop();
        std::uint32_t& cell = table.row(k)[word];
        // The count drops only if the bit was still set, so that it stays equal to the number of
        // candidates in the row.
        if (k != c && (cell & bit)) {
            cell &= ~bit;
            --table.counts[std::size_t(k)];
        }
    }
}

// Depth equals the number of vertices mapped so far. A level is only read while its candidates are
// tried and all narrowing goes into the next one, so a failed w needs no undoing beyond its
// mapping entry.
bool extend(graph_pair& pair, table_levels& levels, std::size_t depth) {
    const candidate_table& table = levels[depth];
    int best = 0;
    const int c = choose_vertex(pair, table, best);
    if (best == pair.order + 1) return true;
    // Some unmapped vertex has no candidate left, so the caller must try another image.
    if (best == 0) return false;
    candidate_table& next = levels[depth + 1];
    for (int w = 0; w < pair.order; ++w) {
        poll_stop();
        if (!table.allows(c, w)) continue;
        next.allowed = table.allowed;
        next.counts = table.counts;
        pair.mapping[std::size_t(c)] = w;
        next.counts[std::size_t(c)] = 1;
        refine(pair, next, c, w);
        // On success the mapping is left filled in, and pair.mapping then holds the complete
        // isomorphism.
        if (extend(pair, levels, depth + 1)) return true;
        pair.mapping[std::size_t(c)] = -1;
    }
    return false;
}

std::vector<int> degrees(const isomorphism_graph& graph, int n) {
    std::vector<int> result(std::size_t(n), 0);
    for (int v = 0; v < n; ++v) {
        poll_stop();
        result[std::size_t(v)] = int(graph.neighbours[std::size_t(v)].size());
    }
    return result;
}

// Both lists hold indices into the graph list, not graph ids; the representative of a class is
// also its first member.
struct class_list {
    std::vector<std::size_t> representatives;
    std::vector<std::vector<std::size_t>> members;
};

// The result depends on the order of the values, so callers sort them first.
std::uint64_t mix(std::uint64_t h, std::uint64_t value) {
    h ^= value + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

std::uint64_t finish(std::uint64_t h) {
    h ^= h >> 31;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 29;
    return h;
}

// Hashes each vertex's loop, degree and sorted neighbour degrees, then the sorted vertex hashes.
// Renumbering the vertices cannot change the result, but different graphs may share it, so
// equality is only a reason to run the full test.
std::uint64_t fingerprint(const isomorphism_graph& graph) {
    const int n = graph.order();
    std::vector<std::uint64_t> signatures(static_cast<std::size_t>(n));
    std::vector<int> around;
    for (int v = 0; v < n; ++v) {
        const std::vector<int>& list = graph.neighbours[std::size_t(v)];
        around.clear();
        for (const int u : list) around.push_back(int(graph.neighbours[std::size_t(u)].size()));
        std::sort(around.begin(), around.end());
        std::uint64_t h = mix(graph.has_loop(v), list.size());
        for (const int d : around) h = mix(h, std::uint64_t(d));
        signatures[std::size_t(v)] = finish(h);
    }
    std::sort(signatures.begin(), signatures.end());
    std::uint64_t h = std::uint64_t(n);
    for (const std::uint64_t s : signatures) h = mix(h, s);
    return finish(h);
}

std::string graph_line(const isomorphism_graph& graph) {
    return "Graph " + std::to_string(graph.id) + " ...";
}

class_list classify(progress_sink* window, const std::vector<isomorphism_graph>& graphs) {
    class_list classes;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> classes_by_fingerprint;
    for (std::size_t g = 0; g < graphs.size(); ++g) {
        poll_stop();
        if (window) window->append_line(graph_line(graphs[g]));
        std::vector<std::size_t>& candidates = classes_by_fingerprint[fingerprint(graphs[g])];
        bool found = false;
        // One comparison per class is enough, since isomorphism is transitive.
        for (const std::size_t c : candidates) {
            poll_stop();
            graph_pair pair(graphs[g], graphs[classes.representatives[c]]);
            if (reference::isomorphic(pair)) {
                classes.members[c].push_back(g);
                found = true;
                break;
            }
        }
        if (!found) {
            // Taken before the push below, the size is the index the new class will get.
            candidates.push_back(classes.representatives.size());
            classes.representatives.push_back(g);
            classes.members.push_back({g});
        }
        if (window) {
            window->undo_line();
            window->append_line(graph_line(graphs[g]) + " done");
        }
    }
    return classes;
}

void write_listing(progress_sink* window, const std::vector<isomorphism_graph>& graphs,
                   const class_list& classes, std::ostream& out) {
    if (window) window->append_line("\n\nEquivalence classes are :\n");
    out << "Equivalence classes are :\n\n";
    for (const std::vector<std::size_t>& members : classes.members) {
        poll_stop();
        const std::string first = std::to_string(graphs[members.front()].id);
        out << '{' << first;
        std::string line = "{" + first;
        for (std::size_t k = 1; k < members.size(); ++k) {
            poll_stop();
            const std::string next = "," + std::to_string(graphs[members[k]].id);
            out << next;
            line += next;
        }
        out << "}\n";
        line += "}";
        if (window) window->append_line(line);
    }
    out << "\n\nThe represents are : ";
}

// Formats in a stream of its own, so the locale and precision of the output stream do not affect
// the digits: the square root of 2 comes out as 1.41421.
class real_text {
  public:
    real_text() { buffer_.imbue(std::locale::classic()); }
    void write(std::ostream& out, long double value) {
        buffer_.str(std::string());
        buffer_ << value;
        out << buffer_.str();
    }

  private:
    std::ostringstream buffer_;
};

void write_spectrum(const isomorphism_graph& graph, real_text& reals, std::ostream& out) {
    const int n = graph.order();
    real_matrix matrix(n, 0);
    for (int i = 1; i <= n; ++i) {
        const bit_row& row = graph.adjacency[std::size_t(i - 1)];
        for (int j = i + 1; j <= n; ++j) {
            poll_stop();
            // The matrix counts from 1 and the bit rows from 0, so entry (1, 2) comes from bit 1
            // of row 0. Loops are not copied.
            matrix.element(i, j) = row[j - 1] ? 1 : 0;
        }
    }
    const std::vector<long double> spectrum = matrix.eigenvalues();
    for (std::size_t k = 0; k < spectrum.size(); ++k) {
        poll_stop();
        if (k) out << ',';
        reals.write(out, spectrum[k]);
    }
}

// With renumber set, ids are overwritten by class position: representatives 1 and 4 are written as
// 1 and 2.
void write_representatives(std::vector<isomorphism_graph>& graphs, const class_list& classes,
                           bool renumber, std::ostream& out) {
    real_text reals;
    for (std::size_t c = 0; c < classes.representatives.size(); ++c) {
        isomorphism_graph& representative = graphs[classes.representatives[c]];
        if (renumber) representative.id = int(c + 1);
        out << "\n\n";
        write_isomorphism_graph(out, representative);
        out << "\n\n[";
        write_spectrum(representative, reals, out);
        // copy_good_set relies on this ending: it skips to the bracket, then past one newline, and
        // finds the end of the file when no further number follows.
        out << "]\n\n";
    }
}

}  // namespace

std::vector<isomorphism_graph> read_graph_list(std::istream& in) {
    std::vector<isomorphism_graph> graphs;
    for (;;) {
        poll_stop();
        in >> std::ws;
        // Skipping blanks first keeps trailing whitespace from being read as another graph; an
        // empty input gives an empty list.
        if (in.eof()) return graphs;
        isomorphism_graph graph;
        read_isomorphism_graph(in, graph);
        graphs.push_back(std::move(graph));
    }
}

bool isomorphic(graph_pair& pair) {
    const int n = int(pair.first.neighbours.size());
    if (n != int(pair.second.neighbours.size())) return false;
    pair.order = n;
    const std::vector<int> first_degrees = degrees(pair.first, n);
    const std::vector<int> second_degrees = degrees(pair.second, n);
    std::vector<int> first_sorted = first_degrees;
    std::vector<int> second_sorted = second_degrees;
    std::sort(first_sorted.begin(), first_sorted.end());
    std::sort(second_sorted.begin(), second_sorted.end());
    if (first_sorted != second_sorted) return false;

    // One level for each number of mapped vertices from 0 to n, so 3 vertices need 4 levels.
    table_levels levels(std::size_t(n) + 1, candidate_table(n));
    candidate_table& table = levels.front();
    pair.mapping.assign(std::size_t(n), -1);
    for (int v = 0; v < n; ++v) {
        const bool loop = pair.first.has_loop(v);
        for (int w = 0; w < n; ++w) {
            poll_stop();
            // An isomorphism preserves degree and loops, so other pairs never enter the table.
            if (first_degrees[std::size_t(v)] == second_degrees[std::size_t(w)] &&
                loop == pair.second.has_loop(w)) {
                table.allow(v, w);
                ++table.counts[std::size_t(v)];
            }
        }
    }
    return extend(pair, levels, 0);
}

// Either the classes are listed and ids kept, or the listing is left out and representatives are
// renumbered from 1. The window may be null, which silences the progress lines.
void isomorphism_classes(progress_sink* window, std::istream& in, std::ostream& out,
                         bool list_classes) {
    std::vector<isomorphism_graph> graphs = read_graph_list(in);
    const class_list classes = classify(window, graphs);
    if (list_classes) write_listing(window, graphs, classes, out);
    write_representatives(graphs, classes, !list_classes, out);
}

}  // namespace reference
