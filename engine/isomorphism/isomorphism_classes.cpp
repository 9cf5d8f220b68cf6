#include "isomorphism/isomorphism_classes.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <locale>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/output_file.h"
#include "core/stop.h"
#include "core/text_file.h"
#include "core/texts.h"
#include "isomorphism/isomorphism_graph.h"
#include "isomorphism/isomorphism_test.h"
#include "matrices/real_matrix.h"

namespace {

struct class_list {
    std::vector<std::size_t> representatives;       // per class, the index of its first graph
    std::vector<std::vector<std::size_t>> members;  // per class, graph indices in input order
};

// Only white space after the last complete record ends the list; a record cut short by the end
// of the input fails like any other bad record, so no graph is lost without a word.
std::vector<isomorphism_graph> read_graph_list(std::istream& in) {
    std::vector<isomorphism_graph> graphs;
    for (;;) {
        poll_stop();
        in >> std::ws;
        if (in.eof()) return graphs;
        isomorphism_graph graph;
        read_isomorphism_graph(in, graph);
        graphs.push_back(std::move(graph));
    }
}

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

// A fingerprint that isomorphic graphs share: the order and the sorted vertex signatures
// (loop, degree, sorted degrees of the neighbours). A graph only needs testing against the
// representatives with its own fingerprint: every other class would fail the test, so the
// first matching class is the same as in a test against every class in turn, at a fraction of
// the tests.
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

// Each graph joins the first class, in order of creation, whose representative it is
// isomorphic to, or founds a new class.
class_list classify(progress_sink* window, const std::vector<isomorphism_graph>& graphs) {
    class_list classes;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> classes_by_fingerprint;
    for (std::size_t g = 0; g < graphs.size(); ++g) {
        poll_stop();
        if (window) window->append_line(graph_line(graphs[g]));
        std::vector<std::size_t>& candidates = classes_by_fingerprint[fingerprint(graphs[g])];
        bool found = false;
        for (const std::size_t c : candidates) {
            poll_stop();
            graph_pair pair(graphs[g], graphs[classes.representatives[c]]);
            if (isomorphic(pair)) {
                classes.members[c].push_back(g);
                found = true;
                break;
            }
        }
        if (!found) {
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

// Reals as a fresh stream writes them (general notation, 6 significant digits, the classic
// locale's point), through one reused buffer instead of a new stream per value.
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

// The spectrum of the plain adjacency matrix: the diagonal stays 0.
void write_spectrum(const isomorphism_graph& graph, real_text& reals, std::ostream& out) {
    const int n = graph.order();
    real_matrix matrix(n, 0);
    for (int i = 1; i <= n; ++i) {
        const bit_row& row = graph.adjacency[std::size_t(i - 1)];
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
        if (renumber) representative.id = int(c + 1);
        out << "\n\n";
        write_isomorphism_graph(out, representative);
        out << "\n\n[";
        write_spectrum(representative, reals, out);
        out << "]\n\n";
    }
}

}  // namespace

void isomorphism_classes(progress_sink* window, std::istream& in, std::ostream& out,
                         bool list_classes) {
    std::vector<isomorphism_graph> graphs = read_graph_list(in);
    const class_list classes = classify(window, graphs);
    if (list_classes) write_listing(window, graphs, classes, out);
    write_representatives(graphs, classes, !list_classes, out);
}

void compute_isomorphism_classes(progress_sink* window, const char* input, const char* output) {
    text_input_file in(input);
    if (!in.is_open()) throw texts::no_input_file;
    refuse_input_as_output(input, output);
    std::ofstream out = open_output(output);
    window->append_line("Calculating the Isomorphism Classes\n");
    isomorphism_classes(window, in, out, true);
    in.close();
    // The buffered text reaches the file here at the latest; a full disk shows now.
    close_output(out);
}
