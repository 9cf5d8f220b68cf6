#pragma once
// Isomorphism classes of a list of numbered graphs, each representative written with its
// spectrum.

#include <functional>
#include <istream>
#include <ostream>
#include <vector>

#include "core/progress_sink.h"
#include "isomorphism/isomorphism_graph.h"

// The two forms of the classes output.
enum class classes_output {
    with_listing,          // the class listing, then the representatives with their own numbers
    representatives_only,  // the representatives alone, renumbered 1, 2, 3, ...
};

// Whether the representatives keep their records' numbers or take 1, 2, 3, ...
enum class representative_numbers { kept, renumbered };

// Entry of the isomorphism tab. Throws "Warning: No input file.",
// "Warning: Output file can not be created!", the stage's texts, or
// "Warning: Output file can not be written!".
void compute_isomorphism_classes(progress_sink* window, const char* input, const char* output);

// Reads graph records up to the end of in, classifies them by their canonical certificates
// (computed on every core) and writes the classes output in the given form. window may be null.
// Memory: the classes' representatives and certificates, the parts of the list on their way
// through the workers, and for the listing or the log 8 bytes a graph (12 while listing).
void isomorphism_classes(progress_sink* window, std::istream& in, std::ostream& out,
                         classes_output form);

// The representatives part of the classes output, in class order: per class "\n\n", the
// record, "\n\n[", its spectrum (the adjacency matrix's eigenvalues, loops not counted,
// separated by ","), "]\n\n"; renumbered, the records' numbers become 1, 2, 3, ... first. The
// spectra are computed and the blocks formatted on every core, and written in order; a stop
// leaves the text a writer that computes one spectrum after the other leaves at one of its
// polls. before_blocks, if given, runs on this thread just before the first block is written
// (the output's earlier parts, while the first spectra are computed). Throws "Computing
// stopped".
void write_representatives(std::vector<isomorphism_graph>& representatives,
                           representative_numbers numbers, std::ostream& out,
                           const std::function<void()>& before_blocks = {});
