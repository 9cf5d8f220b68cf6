#pragma once
// Isomorphism classes of a list of numbered graphs, each representative written with its
// spectrum.

#include <functional>
#include <istream>
#include <ostream>
#include <vector>

#include "core/progress_sink.h"
#include "isomorphism/isomorphism_graph.h"

// Entry of the isomorphism tab. Throws "Warning: No input file.",
// "Warning: Output file can not be created!", the stage's texts, or
// "Warning: Output file can not be written!".
void compute_isomorphism_classes(progress_sink* window, const char* input, const char* output);

// Reads graph records up to the end of in, classifies them by their canonical certificates
// (computed on every core) and writes the classes output.
// list_classes true: the full form (class listing, then representatives with their own
// numbers); false: representatives only, renumbered 1, 2, 3, ... window may be null.
// Memory: the classes' representatives and certificates, the parts of the list on their way
// through the workers, and for the listing or the log 8 bytes a graph (12 while listing).
void isomorphism_classes(progress_sink* window, std::istream& in, std::ostream& out,
                         bool list_classes);

// The representatives part of the classes output, in class order: per class "\n\n", the
// record, "\n\n[", its spectrum (the adjacency matrix's eigenvalues, loops not counted,
// separated by ","), "]\n\n". renumber: the records' numbers become 1, 2, 3, ... first. The
// spectra are computed and the blocks formatted on every core, and written in order; a stop
// leaves the text a writer that computes one spectrum after the other leaves at one of its
// polls. before_blocks, if given, runs on this thread just before the first block is written
// (the output's earlier parts, while the first spectra are computed). Throws "Computing
// stopped".
void write_representatives(std::vector<isomorphism_graph>& representatives, bool renumber,
                           std::ostream& out, const std::function<void()>& before_blocks = {});
