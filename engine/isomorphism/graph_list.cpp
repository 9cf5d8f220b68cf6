#include "isomorphism/graph_list.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/lexing.h"
#include "core/parallel.h"
#include "core/stop.h"
#include "isomorphism/graph_record.h"

namespace {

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
        std::shared_ptr<char[]> next = fresh_block(kept);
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
    // Room for a block and the text kept from the one before, which is shorter than a block
    // (a longer record is streamed). A block whose jobs are all done is taken again: fresh memory
    // for every block cost a page fault every 4 KB on this thread, which the workers wait for.
    std::shared_ptr<char[]> fresh_block(std::size_t kept) {
        const std::size_t room = kept + block_bytes_;
        if (room <= 2 * block_bytes_) {
            for (std::shared_ptr<char[]>& spare : spares_)
                if (spare.use_count() == 1) {
                    // The last job let it go with a release; its reads come before these writes.
                    std::atomic_thread_fence(std::memory_order_acquire);
                    return spare;
                }
            if (spares_.size() < most_spares) {
                spares_.emplace_back(new char[2 * block_bytes_]);
                return spares_.back();
            }
        }
        return std::shared_ptr<char[]>(new char[room]);
    }

    // Blocks kept for use again: about as many as the jobs in flight hold.
    static constexpr std::size_t most_spares = 64;

    std::streambuf& buffer_;
    std::size_t block_bytes_;
    std::vector<std::shared_ptr<char[]>> spares_;
    std::shared_ptr<const char[]> block_;
    const char* position_ = nullptr;
    const char* end_ = nullptr;
    bool ended_ = false;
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
    int next() {
        const int c = peek();
        if (c != end_of_text) skip();
        return c;
    }
    void poll() const {}  // at each new block

  private:
    block_input& input_;
};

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
        const record_extent record = find_record_extent(p, end, input.ended());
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
