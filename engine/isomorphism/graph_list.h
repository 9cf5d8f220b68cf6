#pragma once
// The graph list of the isomorphism tab: records in the format of isomorphism_graph.h one after
// the other, white space between them and after the last one.

#include <cstddef>
#include <functional>
#include <istream>
#include <thread>
#include <vector>

#include "isomorphism/canonical_form.h"
#include "isomorphism/isomorphism_graph.h"

constexpr std::size_t default_list_block = std::size_t(1) << 20;

// Appends the records of in, up to its end, to graphs: the graphs, and for a bad list the
// failure text of its first bad record, that reading one record after the other with
// read_isomorphism_graph gives. Only white space after the last complete record ends the list;
// a record cut short by the end of the input fails ("Warning: Illegal entries!"). Throws those
// texts, "Warning: The graph identifier expected!" and "Computing stopped"; a stop ends the
// reading within about a block's time.
// The input is taken block_bytes at a time (a parameter for tests) and the records of a block
// are built on every worker; a record longer than a block is read on this thread as it comes.
// Memory: the graphs and a few blocks. Linear in the length of the input.
void read_graph_list(std::istream& in, std::vector<isomorphism_graph>& graphs,
                     std::size_t block_bytes = default_list_block);

// Consecutive records of the list, and what the caller's work made of them on a worker.
struct graph_part {
    std::vector<isomorphism_graph> graphs;
    std::vector<certificate> certificates;
    std::thread::id worker;  // where the work ran, for the caller's use
};

// The same reading, with the same failures, handing the list on in parts instead of keeping
// it: each part goes through work on the thread that read it (a worker, or this thread for a
// record longer than a block and for a stream not in the classic locale), then to take on
// this thread, in list order. Every part before the one that holds the first bad record is
// taken before its text is thrown. Memory: the parts in flight, a few blocks' worth, besides
// what take keeps.
void read_graph_parts(std::istream& in, const std::function<void(graph_part&)>& work,
                      const std::function<void(graph_part&&)>& take,
                      std::size_t block_bytes = default_list_block);
