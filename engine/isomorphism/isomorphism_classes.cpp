#include "isomorphism/isomorphism_classes.h"

#include <cstring>
#include <fstream>
#include <locale>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/output_file.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "core/text_file.h"
#include "core/texts.h"
#include "isomorphism/canonical_form.h"
#include "isomorphism/class_builder.h"
#include "isomorphism/isomorphism_graph.h"
#include "matrices/real_matrix.h"

namespace {

// Work of one job, about equal for every job: long enough to outweigh handing it to a worker,
// short enough to keep every worker busy and a stop quick.
constexpr double job_budget = 1 << 16;
constexpr std::size_t job_most_items = 512;

// The spectrum's work grows with n^3 and more; the certificate's with about n^2.
double spectrum_cost(const isomorphism_graph& graph) {
    const double n = graph.order();
    return 64 + n * n * n;
}

// Reals as a fresh stream writes them (general notation, 6 significant digits, the classic
// locale's point), through one reused buffer per thread instead of a new stream per value.
void append_real(std::string& text, long double value) {
    thread_local std::ostringstream buffer = [] {
        std::ostringstream made;
        made.imbue(std::locale::classic());
        return made;
    }();
    buffer.str(std::string());
    buffer << value;
    text += buffer.str();
}

// The eigenvalues of the plain adjacency matrix (loops are not counted) as they are written,
// separated by ",". A graph without vertices has an empty spectrum.
std::string spectrum_text(const isomorphism_graph& graph) {
    const int n = graph.order();
    real_matrix matrix(n, 0);
    for (int i = 1; i <= n; ++i) {
        const bit_row& row = graph.adjacency[std::size_t(i - 1)];
        for (int j = i + 1; j <= n; ++j) {
            poll_stop();
            matrix.element(i, j) = row[j - 1] ? 1 : 0;
        }
    }
    std::string text;
    const std::vector<long double> eigenvalues = matrix.eigenvalues();
    for (std::size_t k = 0; k < eigenvalues.size(); ++k) {
        if (k) text += ',';
        append_real(text, eigenvalues[k]);
    }
    return text;
}

// A spectrum computed ahead, or none.
using early_spectrum = std::optional<std::string>;

// "\n\n", the record, "\n\n[", the spectrum, "]\n\n", with the polls of a writer that builds
// the matrix after "[" and polls before each eigenvalue it writes. spectrum is null when its
// computation saw a stop; the flag is then set, so the poll after "[" ends the writing there.
void write_block(const isomorphism_graph& representative, const std::string* spectrum,
                 std::ostream& out) {
    out.write("\n\n", 2);
    write_isomorphism_graph(out, representative);
    out.write("\n\n[", 3);
    poll_stop();
    if (!spectrum) throw texts::computing_stopped;
    std::size_t from = 0;
    while (from < spectrum->size()) {
        poll_stop();
        std::size_t to = spectrum->find(',', from + 1);
        if (to == std::string::npos) to = spectrum->size();
        out.write(spectrum->data() + from, std::streamsize(to - from));
        from = to;
    }
    out.write("]\n\n", 3);
}

// The spectra of a range of representatives: the ones computed ahead taken over, the others
// computed here. A stop seen here is only noted (stopped), so the writer ends at its own poll,
// where a writer computing each spectrum in turn would end.
struct spectra_chunk {
    std::vector<std::string> texts;
    bool stopped = false;
};

spectra_chunk spectra_of(const std::vector<isomorphism_graph>& graphs,
                         std::vector<early_spectrum>& early, std::size_t begin, std::size_t end) {
    spectra_chunk result;
    result.texts.reserve(end - begin);
    try {
        for (std::size_t k = begin; k < end; ++k) {
            if (k < early.size() && early[k])
                result.texts.push_back(std::move(*early[k]));
            else
                result.texts.push_back(spectrum_text(graphs[k]));
        }
    } catch (const char* text) {
        if (std::strcmp(text, texts::computing_stopped) != 0) throw;
        result.stopped = true;
    }
    return result;
}

void write_blocks(std::vector<isomorphism_graph>& representatives,
                  std::vector<early_spectrum>& early, bool renumber, std::ostream& out) {
    std::size_t next = 0;
    const auto write = [&](spectra_chunk&& chunk) {
        for (std::size_t k = 0; k < chunk.texts.size() || chunk.stopped; ++k) {
            isomorphism_graph& representative = representatives[next];
            if (renumber) representative.id = int(next + 1);
            ++next;
            write_block(representative, k < chunk.texts.size() ? &chunk.texts[k] : nullptr, out);
        }
    };
    ordered_pipeline<spectra_chunk> pipeline(write);
    double work = 0;
    std::size_t begin = 0;
    for (std::size_t k = 0; k < representatives.size(); ++k) {
        const bool ahead = k < early.size() && early[k];
        work += ahead ? 1 : spectrum_cost(representatives[k]);
        if (work >= job_budget || k + 1 - begin == job_most_items ||
            k + 1 == representatives.size()) {
            const std::size_t end = k + 1;
            pipeline.submit([&representatives, &early, begin, end] {
                return spectra_of(representatives, early, begin, end);
            });
            begin = end;
            work = 0;
        }
    }
    pipeline.finish();
}

// Certificates already taken by a graph whose spectrum is being computed ahead. By hash only:
// a collision just leaves a spectrum to be computed when it is written.
class spectrum_claims {
  public:
    bool claim(const certificate& c) {
        std::lock_guard<std::mutex> lock(mutex_);
        return hashes_.insert(c.hash()).second;
    }

  private:
    std::mutex mutex_;
    std::unordered_set<std::size_t> hashes_;
};

// Consecutive graphs of the list with their certificates and the spectra computed ahead: a
// graph whose certificate no graph has claimed yet will most likely represent its class.
struct list_chunk {
    std::vector<isomorphism_graph> graphs;
    std::vector<certificate> certificates;
    std::vector<early_spectrum> spectra;
};

void label(list_chunk& chunk, spectrum_claims& claims) {
    chunk.certificates.resize(chunk.graphs.size());
    chunk.spectra.resize(chunk.graphs.size());
    for (std::size_t k = 0; k < chunk.graphs.size(); ++k) {
        canonical_certificate(chunk.graphs[k], chunk.certificates[k]);
        if (claims.claim(chunk.certificates[k])) chunk.spectra[k] = spectrum_text(chunk.graphs[k]);
    }
}

// The whole list is read before any graph is classified, so a bad record fails before a graph
// line is logged; meanwhile the workers label what has been read. Only white space after the
// last complete record ends the list; a record cut short by the end of the input fails like
// any other bad record, so no graph is lost without a word.
std::vector<list_chunk> read_and_label(std::istream& in) {
    std::vector<list_chunk> chunks;
    spectrum_claims claims;
    ordered_pipeline<list_chunk> pipeline(
        [&](list_chunk&& done) { chunks.push_back(std::move(done)); });
    const auto hand_over = [&](list_chunk& chunk) {
        pipeline.submit([&claims, taken = std::move(chunk)]() mutable {
            label(taken, claims);
            return std::move(taken);
        });
        chunk = list_chunk();
    };
    list_chunk current;
    double work = 0;
    for (;;) {
        poll_stop();
        in >> std::ws;
        if (in.eof()) break;
        isomorphism_graph graph;
        read_isomorphism_graph(in, graph);
        work += spectrum_cost(graph);
        current.graphs.push_back(std::move(graph));
        if (work >= job_budget || current.graphs.size() == job_most_items) {
            hand_over(current);
            work = 0;
        }
    }
    if (!current.graphs.empty()) hand_over(current);
    pipeline.finish();
    return chunks;
}

std::string graph_line(int id) {
    return "Graph " + std::to_string(id) + " ...";
}

// The classes are formed on this thread in input order, with the log lines a graph-by-graph
// classification writes. That classification polled between a graph's two lines only while
// comparing it with a class, which it always did before joining one; so a stop shows there
// only for a graph that joins a class. Each chunk is released once merged.
void classify(progress_sink* window, std::vector<list_chunk>& chunks, class_builder& classes,
              std::vector<early_spectrum>& spectra) {
    for (list_chunk& chunk : chunks) {
        for (std::size_t k = 0; k < chunk.graphs.size(); ++k) {
            poll_stop();
            const int id = chunk.graphs[k].id;
            if (window) window->append_line(graph_line(id));
            const std::size_t known = classes.class_count();
            classes.add(std::move(chunk.graphs[k]), chunk.certificates[k]);
            if (classes.class_count() == known)
                poll_stop();
            else
                spectra.push_back(std::move(chunk.spectra[k]));
            if (window) {
                window->undo_line();
                window->append_line(graph_line(id) + " done");
            }
        }
        chunk = list_chunk();
    }
}

void write_listing(progress_sink* window, const std::vector<std::vector<int>>& members,
                   std::ostream& out) {
    if (window) window->append_line("\n\nEquivalence classes are :\n");
    out << "Equivalence classes are :\n\n";
    std::string line;
    for (const std::vector<int>& ids : members) {
        // One poll per line, so that a list of one-graph classes still stops.
        poll_stop();
        line = "{" + std::to_string(ids.front());
        out.write(line.data(), std::streamsize(line.size()));
        for (std::size_t k = 1; k < ids.size(); ++k) {
            poll_stop();  // what is written of the line so far stays
            const std::size_t from = line.size();
            line += ',';
            line += std::to_string(ids[k]);
            out.write(line.data() + from, std::streamsize(line.size() - from));
        }
        out.write("}\n", 2);
        line += '}';
        if (window) window->append_line(line);
    }
    out << "\n\nThe represents are : ";
}

}  // namespace

void write_representatives(std::vector<isomorphism_graph>& representatives, bool renumber,
                           std::ostream& out) {
    std::vector<early_spectrum> none;
    write_blocks(representatives, none, renumber, out);
}

void isomorphism_classes(progress_sink* window, std::istream& in, std::ostream& out,
                         bool list_classes) {
    std::vector<list_chunk> chunks = read_and_label(in);
    class_builder classes(list_classes);
    std::vector<early_spectrum> spectra;  // per class
    classify(window, chunks, classes, spectra);
    chunks.clear();
    if (list_classes) write_listing(window, classes.member_ids(), out);
    write_blocks(classes.representatives(), spectra, !list_classes, out);
}

void compute_isomorphism_classes(progress_sink* window, const char* input, const char* output) {
    text_input_file in(input);
    if (!in.is_open()) throw texts::no_input_file;
    std::ofstream out = open_output(output);
    window->append_line("Calculating the Isomorphism Classes\n");
    isomorphism_classes(window, in, out, true);
    in.close();
    // The buffered text reaches the file here at the latest; a full disk shows now.
    close_output(out);
}
