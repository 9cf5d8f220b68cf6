// Frozen: engine/isomorphism/isomorphism_classes.cpp at 326c1f6; isomorphism_reference.h says
// what it is the baseline of.
#include "isomorphism_reference.h"

#include <algorithm>
#include <cstdint>
#include <locale>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/stop.h"
#include "isomorphism/isomorphism_search.h"
#include "matrices/real_matrix.h"

namespace reference {
namespace {

// Entry c of both vectors describes the same class. The values are positions in the graph vector,
// not graph ids, and members[c] begins with representatives[c].
struct class_list {
    std::vector<std::size_t> representatives;
    std::vector<std::vector<std::size_t>> members;
};

// The result depends on the order of the values mixed in, so callers sort them first.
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

// Combines, for each vertex, its loop flag, its number of neighbours and their sorted degrees.
// Sorting the vertex signatures as well removes the influence of the numbering, so isomorphic
// graphs get equal values. Different graphs may share a value too, which is why classify still
// runs the full test.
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

// Classes are numbered in order of first appearance: if graphs 0 and 2 are isomorphic and 1 is
// not, the representatives are 0 and 1 and the members {0, 2} and {1}.
class_list classify(progress_sink* window, const std::vector<isomorphism_graph>& graphs) {
    class_list classes;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> classes_by_fingerprint;
    for (std::size_t g = 0; g < graphs.size(); ++g) {
        poll_stop();
        if (window) window->append_line(graph_line(graphs[g]));
        // Holds class numbers, not graph positions. A class under another fingerprint cannot
        // contain this graph, so it is not tried.
        std::vector<std::size_t>& candidates = classes_by_fingerprint[fingerprint(graphs[g])];
        bool found = false;
        for (const std::size_t c : candidates) {
            poll_stop();
            // Comparing with the representative alone is enough, because isomorphism is
            // transitive.
            graph_pair pair(graphs[g], graphs[classes.representatives[c]]);
            if (isomorphic(pair)) {
                classes.members[c].push_back(g);
                found = true;
                break;
            }
        }
        if (!found) {
            // The size before the push is the number of the new class, so this line must come
            // before the two below.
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

// Prints the ids the graphs were read with, so it has to run before write_representatives can
// renumber them. Each class goes to the output and, if there is a window, to its log as the same
// text, such as "{1,3}".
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

// Formats numbers in the classic locale, whatever locale the output stream carries. A decimal
// comma would be mistaken for the comma between eigenvalues.
class real_text {
  public:
    real_text() { buffer_.imbue(std::locale::classic()); }
    void write(std::ostream& out, long double value) {
        // Clears the previous number's text while keeping the locale, so one buffer serves the
        // whole output.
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
        // Starts above the diagonal, so a loop in the graph does not enter the spectrum. The bit
        // row counts from 0 and the matrix from 1.
        for (int j = i + 1; j <= n; ++j) {
            poll_stop();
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

void write_representatives(std::vector<isomorphism_graph>& graphs, const class_list& classes,
                           bool renumber, std::ostream& out) {
    real_text reals;
    for (std::size_t c = 0; c < classes.representatives.size(); ++c) {
        isomorphism_graph& representative = graphs[classes.representatives[c]];
        // Changes the id in the caller's vector, before the graph is written, to the class number
        // counted from 1.
        if (renumber) representative.id = int(c + 1);
        out << "\n\n";
        write_isomorphism_graph(out, representative);
        out << "\n\n[";
        write_spectrum(representative, reals, out);
        out << "]\n\n";
    }
}

}  // namespace

std::vector<isomorphism_graph> read_graph_list(std::istream& in) {
    std::vector<isomorphism_graph> graphs;
    for (;;) {
        poll_stop();
        in >> std::ws;
        // Tested after the white space is skipped, so blank lines behind the last graph do not
        // start another record.
        if (in.eof()) return graphs;
        isomorphism_graph graph;
        read_isomorphism_graph(in, graph);
        graphs.push_back(std::move(graph));
    }
}

void isomorphism_classes(progress_sink* window, std::istream& in, std::ostream& out,
                         classes_output form) {
    const bool list_classes = form == classes_output::with_listing;
    std::vector<isomorphism_graph> graphs = read_graph_list(in);
    const class_list classes = classify(window, graphs);
    if (list_classes) write_listing(window, graphs, classes, out);
    // With a listing the ids stay as read, so that the representatives can be found in it; without
    // one they are renumbered.
    write_representatives(graphs, classes, !list_classes, out);
}

}  // namespace reference
