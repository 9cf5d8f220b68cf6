#include "cliques/cliques.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cliques/clique_graph.h"
#include "cliques/clique_search.h"
#include "cliques/cliques_debug.h"
#include "core/output_file.h"
#include "core/text_file.h"
#include "core/texts.h"

namespace {

// The stage always lists cliques; the other mode of the search lists independent sets.
constexpr int independent_sets = 0;
constexpr const char clique_prefix[] = "Maximal clique: ";
constexpr const char independent_set_prefix[] = "Maximal independent set: ";

// The working graph of the latest call, kept only for the debug printers.
std::mutex latest_mutex;
clique_graph latest;

void keep_as_latest(clique_graph g) {
    std::lock_guard<std::mutex> lock(latest_mutex);
    latest = std::move(g);
}

// Thrown by the line writer when its stream has failed, to end the search early.
struct output_failed {};

// Lines gathered in a buffer that goes out whole. The stream is flushed and checked each time,
// so a full disk ends the search within one buffer of lines (or half a second when lines come
// slowly) instead of at the close.
class line_writer final : public clique_sink {
  public:
    explicit line_writer(std::ostream& out, write_behind* behind = nullptr)
        : out_(out),
          behind_(behind),
          prefix_(independent_sets ? independent_set_prefix : clique_prefix),
          prefix_length_(std::strlen(prefix_)),
          buffer_(capacity),
          last_sent_(std::chrono::steady_clock::now()) {}

    void clique(const int* members, int count) override {
        // The prefix, then up to ten digits and a blank per member, then the line feed.
        const std::size_t longest = prefix_length_ + std::size_t(count) * 11 + 1;
        if (buffer_.size() - used_ < longest) {
            send();
            if (buffer_.size() < longest) buffer_.resize(longest);
        }
        char* const begin = buffer_.data() + used_;
        char* const end = buffer_.data() + buffer_.size();
        std::memcpy(begin, prefix_, prefix_length_);
        char* p = begin + prefix_length_;
        for (int k = 0; k < count; ++k) {
            p = std::to_chars(p, end, members[k]).ptr;
            *p++ = ' ';
        }
        *p++ = '\n';
        used_ = std::size_t(p - buffer_.data());
        if (++since_clock_ == lines_per_clock) {
            since_clock_ = 0;
            if (std::chrono::steady_clock::now() - last_sent_ > std::chrono::milliseconds(500))
                send();
        }
    }

    // The lines still held go out; a failure is left in the stream's state. Also after a
    // stop or another failure, so that the lines found so far reach the stream, whole.
    void finish() noexcept {
        try {
            if (used_ && out_) out_.write(buffer_.data(), std::streamsize(used_));
            used_ = 0;
            out_.flush();
        } catch (...) {
        }
    }

  private:
    static constexpr std::size_t capacity = std::size_t(1) << 16;
    static constexpr int lines_per_clock = 64;

    void send() {
        if (used_) out_.write(buffer_.data(), std::streamsize(used_));
        sent_ += used_;
        used_ = 0;
        out_.flush();
        if (!out_) throw output_failed{};
        if (behind_) behind_->written(sent_);
        last_sent_ = std::chrono::steady_clock::now();
    }

    std::ostream& out_;
    write_behind* behind_;
    std::uint64_t sent_ = 0;
    const char* prefix_;
    std::size_t prefix_length_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
    int since_clock_ = 0;
    std::chrono::steady_clock::time_point last_sent_;
};

void run_stage(progress_sink* window, std::istream& in, clique_sink& out, clique_input input,
               search_threads threads = search_threads::every_core) {
    keep_as_latest({});
    if (window) window->append_line("Maximal cliques computing...");
    clique_graph g = read_clique_graph(in, input, independent_sets);
    struct keeper {
        clique_graph& g;
        ~keeper() { keep_as_latest(std::move(g)); }
    } keep{g};
    try {
        search_maximal_independent_sets(g, out, threads);
    } catch (const output_failed&) {
        // The callers check their stream after the stage and report the failed write there;
        // the rest of the search would only be lost.
    }
    if (window) window->append_line("Maximal cliques computed.");
}

void write_cliques(progress_sink* window, std::istream& in, std::ostream& out, clique_input input,
                   write_behind* behind) {
    line_writer writer(out, behind);
    try {
        run_stage(window, in, writer, input);
    } catch (...) {
        writer.finish();
        throw;
    }
    writer.finish();
}

}  // namespace

void maximal_cliques(progress_sink* window, std::istream& in, clique_sink& out, clique_input input,
                     search_threads threads) {
    run_stage(window, in, out, input, threads);
}

void maximal_cliques(progress_sink* window, std::istream& in, std::ostream& out,
                     clique_input input) {
    write_cliques(window, in, out, input, nullptr);
}

void compute_maximal_cliques(progress_sink* window, const char* input, const char* output) {
    text_input_file in(input);
    if (!in.is_open()) throw texts::no_input_file;
    refuse_input_as_output(input, output);
    std::ofstream out = open_output(output);
    // Millions of lines a second would otherwise fill memory with pages waiting for the disk.
    write_behind behind(output);
    write_cliques(window, in, out, clique_input::cliques_tab, &behind);
    in.close();
    close_output(out);
}

void dump_lists(std::ostream& out) {
    std::lock_guard<std::mutex> lock(latest_mutex);
    for (int v = 0; v < latest.order; ++v) {
        out << v << ' ';
        for (int w = 0; w < latest.order; ++w)
            if (latest.joined(v, w)) out << w << ' ';
        out << '\n' << std::flush;
    }
}

void dump_adjacency(std::ostream& out) {
    std::lock_guard<std::mutex> lock(latest_mutex);
    for (int i = 0; i < latest.order; ++i) {
        out << std::string(2 * std::size_t(i), ' ');
        // The working graph joins the pairs whose entry equals the mode; the diagonal is 0.
        for (int j = i; j < latest.order; ++j)
            out << (j != i && latest.joined(i, j) == bool(independent_sets) ? 1 : 0) << ' ';
        out << "\n";
    }
}
