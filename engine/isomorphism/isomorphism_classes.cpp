#include "isomorphism/isomorphism_classes.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/output_file.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "core/text_file.h"
#include "core/texts.h"
#include "isomorphism/canonical_form.h"
#include "isomorphism/class_builder.h"
#include "isomorphism/graph_list.h"
#include "isomorphism/isomorphism_graph.h"
#include "matrices/eigenvalue_texts.h"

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

// The parts whose graphs were used, until the thread that read them frees them: freed on any
// other thread, each block waits for the lock of the heap it came from, which holds up the
// thread that forms the classes and the workers that are reading.
class used_parts {
  public:
    // A worker that gets no job for a while keeps its parts here; past twice the pipeline's
    // window of them, the oldest is freed here instead, so that the memory stays bounded.
    void add(graph_part&& part) {
        graph_part gone;
        std::lock_guard<std::mutex> lock(mutex_);
        if (parts_.size() >= most_parts_) {
            gone = std::move(parts_.front());
            parts_.erase(parts_.begin());
        }
        parts_.push_back(std::move(part));
    }
    void free_own() {
        std::vector<graph_part> gone;
        std::lock_guard<std::mutex> lock(mutex_);
        const std::thread::id self = std::this_thread::get_id();
        const auto own = std::partition(parts_.begin(), parts_.end(),
                                        [self](const graph_part& p) { return p.worker != self; });
        std::move(own, parts_.end(), std::back_inserter(gone));
        parts_.erase(own, parts_.end());
    }

  private:
    std::mutex mutex_;
    std::vector<graph_part> parts_;
    const std::size_t most_parts_ = std::size_t(8) * std::size_t(worker_count());
};

// The certificates come from the workers that read the graphs; the classes are formed on this
// thread in list order. Only a graph that founds a class is kept.
void classify(std::istream& in, class_builder& classes) {
    used_parts used;
    read_graph_parts(
        in,
        [&used](graph_part& part) {
            used.free_own();
            part.worker = std::this_thread::get_id();
            part.certificates.resize(part.graphs.size());
            for (std::size_t k = 0; k < part.graphs.size(); ++k)
                canonical_certificate(part.graphs[k], part.certificates[k]);
        },
        [&](graph_part&& part) {
            for (std::size_t k = 0; k < part.graphs.size(); ++k)
                classes.add(std::move(part.graphs[k]), std::move(part.certificates[k]));
            used.add(std::move(part));
        });
}

// The log lines of the graph-by-graph classification (reference/isomorphism_reference.h), once
// the whole list is read, as that stage reads every graph before it classifies one: a bad record
// or a stop while reading leaves none. It polls between a graph's two lines only while comparing
// it with a class, which it always does before joining one; so a stop shows there only for a
// graph that joins a class.
void log_classification(progress_sink* window, const class_builder& classes) {
    if (!window) {
        poll_stop();
        return;
    }
    std::string line;  // "Graph N ...", then the same with " done"; one buffer for all graphs
    std::size_t founded = 0;
    for (std::size_t k = 0; k < classes.graph_count(); ++k) {
        poll_stop();
        char number[16];
        const auto written = std::to_chars(number, number + sizeof number, classes.id_of(k));
        line.assign("Graph ").append(number, written.ptr).append(" ...");
        window->append_line(line);
        if (classes.class_of(k) == founded)
            ++founded;
        else
            poll_stop();
        window->undo_line();
        window->append_line(line.append(" done"));
    }
}

void write_listing(progress_sink* window, const member_lists& members, std::ostream& out) {
    if (window) window->append_line("\n\nEquivalence classes are :\n");
    out << "Equivalence classes are :\n\n";
    std::string line;
    for (std::size_t c = 0; c < members.size(); ++c) {
        const member_lists::list ids = members[c];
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
    // The plain adjacency matrix: loops are not counted.
    const int n = graph.order();
    const matrix_rows rows = [&graph, n](int i, double* row) {
        const std::uint32_t* words = graph.adjacency[std::size_t(i - 1)].words();
        for (int j = 0; j < n; ++j)
            row[j] = words[j / bit_row::word_bits] >> (j % bit_row::word_bits) & 1u ? 1 : 0;
        row[i - 1] = 0;
    };
    return spectrum_texts(n, rows);
}

// Records of a larger order go from the graph to the stream on the writing thread, so that the
// text of a range of blocks stays small next to the graphs themselves; below, the workers format
// them, which at order 150 would be a fifth of the writing thread's time, and the pipeline's
// narrowest window of them stays within a few tens of MB.
constexpr int largest_order_in_text = 256;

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

}  // namespace

void write_representatives(std::vector<isomorphism_graph>& representatives,
                           representative_numbers numbers, std::ostream& out,
                           const std::function<void()>& before_blocks) {
    const bool renumber = numbers == representative_numbers::renumbered;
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
        std::size_t from = 0;  // what is written of the text
        for (std::size_t b = 0; b < blocks.size(); ++b) {
            isomorphism_graph& representative = representatives[next];
            if (renumber) representative.id = int(next + 1);
            ++next;
            if (!blocks[b].record_in_text) {
                write_text(out, chunk.text, from, b ? blocks[b - 1].end : 0);
                out.write("\n\n", 2);
                write_isomorphism_graph(out, representative);
            }
            // The text up to the last poll before a record written from its graph, or before
            // the end of the chunk, goes in one write and one poll: the output still ends at one
            // of the polls, whenever the stop came.
            if (b + 1 == blocks.size() || !blocks[b + 1].record_in_text) {
                write_text(out, chunk.text, from, chunk.polls[blocks[b].polls_end - 1]);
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
    // A wide window keeps the workers busy while before_blocks writes, and while one spectrum
    // takes the Jacobi routine's O(n^4), which at order 150 is a hundred others: as wide as about
    // 64 MiB of waiting text allows.
    const int workers = worker_count();
    double text_bytes = 0;
    for (const isomorphism_graph& graph : representatives) {
        const double n = graph.order();
        text_bytes += (n <= largest_order_in_text ? 2 * n * n + 3 * n + 24 : 0) + 28 * n + 8;
    }
    const double per_chunk = ends.empty() ? 1 : text_bytes / double(ends.size());
    const std::size_t window = std::max(std::size_t(16) * std::size_t(workers),
                                        std::size_t(std::min(1e7, double(64 << 20) / per_chunk)));
    ordered_pipeline<written_blocks> pipeline(write, workers, window);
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
                         classes_output form) {
    const bool list_classes = form == classes_output::with_listing;
    // The log names every graph, so its number and class are kept for it as for the listing.
    auto held = std::make_unique<class_builder>(list_classes || window ? class_members::kept
                                                                       : class_members::dropped);
    try {
        class_builder& classes = *held;
        classify(in, classes);
        log_classification(window, classes);
        std::function<void()> listing;
        if (list_classes) listing = [&] { write_listing(window, classes.member_ids(), out); };
        write_representatives(
            classes.representatives(),
            list_classes ? representative_numbers::kept : representative_numbers::renumbered, out,
            listing);
    } catch (...) {
        // A stop must not wait for the classes of a million graphs to be freed.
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
    isomorphism_classes(window, in, out, classes_output::with_listing);
    in.close();
    // The buffered text reaches the file here at the latest; a full disk shows now.
    close_output(out);
}
