#include "isomorphism/isomorphism_classes.h"

#include <charconv>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/output_file.h"
#include "core/parallel.h"
#include "core/real_format.h"
#include "core/stop.h"
#include "core/text_file.h"
#include "core/texts.h"
#include "isomorphism/canonical_form.h"
#include "isomorphism/class_builder.h"
#include "isomorphism/graph_list.h"
#include "isomorphism/isomorphism_graph.h"
#include "matrices/real_matrix.h"
#include "matrices/spectrum.h"

namespace {

// Consecutive ranges of items of about equal work, cost(item) each: jobs long enough to
// outweigh handing them to a worker, short enough to keep every worker busy and a stop quick.
template <class Cost>
std::vector<std::size_t> chunk_ends(std::size_t count, Cost cost) {
    constexpr double budget = 1 << 16;
    constexpr std::size_t most_items = 512;
    std::vector<std::size_t> ends;
    double work = 0;
    std::size_t items = 0;
    for (std::size_t k = 0; k < count; ++k) {
        work += cost(k);
        if (++items == most_items || work >= budget) {
            ends.push_back(k + 1);
            work = 0;
            items = 0;
        }
    }
    if (items) ends.push_back(count);
    return ends;
}

// The certificates come from every core; the classes are formed on this thread in input
// order, with the log lines a graph-by-graph classification writes. That classification
// polled between a graph's two lines only while comparing it with a class, which it always did
// before joining one; so a stop shows there only for a graph that joins a class.
void classify(progress_sink* window, std::vector<isomorphism_graph>& graphs,
              class_builder& classes) {
    std::size_t next = 0;
    std::string line;  // "Graph N ...", then the same with " done"; one buffer for all graphs
    const auto merge = [&](std::vector<certificate>&& certificates) {
        for (certificate& c : certificates) {
            poll_stop();
            isomorphism_graph& graph = graphs[next++];
            if (window) {
                char number[16];
                const auto written = std::to_chars(number, number + sizeof number, graph.id);
                line.assign("Graph ").append(number, written.ptr).append(" ...");
                window->append_line(line);
            }
            const std::size_t known = classes.class_count();
            classes.add(std::move(graph), std::move(c));
            if (classes.class_count() == known) poll_stop();
            if (window) {
                window->undo_line();
                window->append_line(line.append(" done"));
            }
        }
    };
    classes.reserve(graphs.size());
    const std::vector<std::size_t> ends = chunk_ends(graphs.size(), [&](std::size_t k) {
        const double n = graphs[k].order();
        return 64 + n * n;
    });
    ordered_pipeline<std::vector<certificate>> pipeline(merge);
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
        pipeline.submit([&graphs, begin, end] {
            std::vector<certificate> certificates(end - begin);
            for (std::size_t k = begin; k < end; ++k)
                canonical_certificate(graphs[k], certificates[k - begin]);
            return certificates;
        });
        begin = end;
    }
    pipeline.finish();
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

std::vector<std::string> spectrum_of(const isomorphism_graph& graph) {
    const int n = graph.order();
    // The plain adjacency matrix: loops are not counted.
    real_matrix matrix = real_matrix::zeros_until_stopped(n);
    std::vector<std::string> texts;
    try {
        for (int i = 1; i <= n; ++i) {
            const bit_row& row = graph.adjacency[std::size_t(i - 1)];
            for (int j = i + 1; j <= n; ++j) {
                poll_stop();
                matrix.element(i, j) = row[j - 1] ? 1 : 0;
            }
        }
        texts = spectrum_texts(matrix);
    } catch (...) {
        // Giving back the cells of a large order takes longer than a stop may.
        release_in_background(std::move(matrix));
        throw;
    }
    return texts;
}

// Records of a larger order go from the graph to the stream on the writing thread, so that the
// text of a range of blocks stays small next to the graphs themselves.
constexpr int largest_order_in_text = 64;

// The blocks of a range of representatives as a worker formats them, and the places in that
// text where a writer that computes one spectrum after the other polls: each row's start (the
// entries of a row go out in one write, so a stop between them shows at the next row), after
// "\n\n[" and before each "," of the spectrum. A stop seen by the worker is only noted: its
// text then ends with the record whose spectrum was cut short and "\n\n[", and the writer finds
// the flag at the poll there, which leaves the file as that writer would.
struct written_blocks {
    struct block {
        std::size_t end = 0;        // in text
        std::size_t polls_end = 0;  // in polls
        bool record_in_text = true;
    };
    std::string text;
    std::vector<std::size_t> polls;
    std::vector<block> blocks;
    bool stopped = false;
    std::exception_ptr failure;  // a failure other than a stop, raised where the writer gets here
};

// As write_isomorphism_graph writes it.
void append_record(int id, const isomorphism_graph& graph, written_blocks& out) {
    std::string& text = out.text;
    char number[16];
    const auto written = std::to_chars(number, number + sizeof number, id);
    text.append("\n\n", 2).append(number, written.ptr).append("\n\n", 2);
    const int n = graph.order();
    for (const bit_row& row : graph.adjacency) {
        out.polls.push_back(text.size());
        const std::size_t from = text.size();
        text.resize(from + 2 * std::size_t(n) + 1, ' ');
        char* entry = &text[from];
        for (int j = 0; j < n; ++j, entry += 2) *entry = row[j] ? '1' : '0';
        *entry = '\n';
    }
}

written_blocks blocks_of(const std::vector<isomorphism_graph>& graphs, std::size_t begin,
                         std::size_t end, bool renumber) {
    written_blocks result;
    for (std::size_t k = begin; k < end; ++k) {
        const isomorphism_graph& graph = graphs[k];
        std::vector<std::string> values;
        try {
            values = spectrum_of(graph);
        } catch (const char* text) {
            if (std::strcmp(text, texts::computing_stopped) != 0) throw;
            result.stopped = true;
        }
        written_blocks::block block;
        block.record_in_text = graph.order() <= largest_order_in_text;
        if (block.record_in_text) append_record(renumber ? int(k + 1) : graph.id, graph, result);
        result.text += "\n\n[";
        result.polls.push_back(result.text.size());
        if (!result.stopped) {
            for (std::size_t v = 0; v < values.size(); ++v) {
                if (v) {
                    result.polls.push_back(result.text.size());
                    result.text += ',';
                }
                result.text += values[v];
            }
            result.text += "]\n\n";
        }
        block.end = result.text.size();
        block.polls_end = result.polls.size();
        result.blocks.push_back(block);
        if (result.stopped) break;
    }
    return result;
}

void write_text(std::ostream& out, const std::string& text, std::size_t& from, std::size_t to) {
    out.write(text.data() + from, std::streamsize(to - from));
    from = to;
}

// A stop that comes while a write is under way can only have been asked for by the stream's
// own buffer, as the tests' buffers do. A file buffer never asks, so into a file the text up to
// the last poll before a record written from its graph, or before the end of the chunk, goes in
// one write: the file still ends at one of the polls.
bool writes_to_a_plain_file(const std::ostream& out) {
    const std::streambuf* buffer = out.rdbuf();
    return buffer && typeid(*buffer) == typeid(std::filebuf);
}

}  // namespace

void write_representatives(std::vector<isomorphism_graph>& representatives, bool renumber,
                           std::ostream& out, const std::function<void()>& before_blocks) {
    const bool every_poll = !writes_to_a_plain_file(out);
    std::size_t next = 0;
    bool started = !before_blocks;
    const auto start = [&] {
        if (started) return;
        started = true;
        before_blocks();
    };
    const auto write = [&](written_blocks&& chunk) {
        start();
        if (chunk.failure) std::rethrow_exception(chunk.failure);
        const std::vector<written_blocks::block>& blocks = chunk.blocks;
        std::size_t from = 0;  // what is written of the text; no poll falls in the rest
        std::size_t poll = 0;
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            isomorphism_graph& representative = representatives[next];
            if (renumber) representative.id = int(next + 1);
            ++next;
            if (!blocks[b].record_in_text) {
                write_text(out, chunk.text, from, b ? blocks[b - 1].end : 0);
                out.write("\n\n", 2);
                write_isomorphism_graph(out, representative);
            }
            const bool run_ends = b + 1 == blocks.size() || !blocks[b + 1].record_in_text;
            for (; poll < blocks[b].polls_end; ++poll) {
                if (!every_poll && !(run_ends && poll + 1 == blocks[b].polls_end)) continue;
                write_text(out, chunk.text, from, chunk.polls[poll]);
                poll_stop();
            }
        }
        write_text(out, chunk.text, from, chunk.text.size());
        if (chunk.stopped) throw texts::computing_stopped;
    };
    const std::vector<std::size_t> ends = chunk_ends(representatives.size(), [&](std::size_t k) {
        const double n = representatives[k].order();
        return 64 + n * n * n;
    });
    // A wide window keeps the workers busy while before_blocks writes.
    const int workers = worker_count();
    ordered_pipeline<written_blocks> pipeline(write, workers,
                                              std::size_t(16) * std::size_t(workers));
    std::size_t begin = 0;
    for (const std::size_t end : ends) {
        pipeline.submit([&representatives, begin, end, renumber] {
            try {
                return blocks_of(representatives, begin, end, renumber);
            } catch (...) {
                written_blocks failed;
                failed.failure = std::current_exception();
                return failed;
            }
        });
        begin = end;
    }
    pipeline.finish();
    start();
}

void isomorphism_classes(progress_sink* window, std::istream& in, std::ostream& out,
                         bool list_classes) {
    struct held_graphs {
        std::vector<isomorphism_graph> graphs;
        class_builder classes;
    };
    auto held = std::make_unique<held_graphs>(held_graphs{{}, class_builder(list_classes)});
    try {
        read_graph_list(in, held->graphs);
        classify(window, held->graphs, held->classes);
        // What is left of the list are the graphs that joined a class: nothing waits for them.
        release_in_background(std::move(held->graphs));
        class_builder& classes = held->classes;
        std::function<void()> listing;
        if (list_classes) listing = [&] { write_listing(window, classes.member_ids(), out); };
        write_representatives(classes.representatives(), !list_classes, out, listing);
    } catch (...) {
        // A stop must not wait for a list of a million graphs to be freed.
        release_in_background(std::move(held));
        throw;
    }
    release_in_background(std::move(held));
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
