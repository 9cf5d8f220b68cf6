#pragma once
// The isomorphism stage as it was before canonical labelling: each graph tested in turn against
// the representative of every class with the same fingerprint, one graph at a time, spectra
// written one by one. The fast path must give the same bytes, log lines and failures.

#include <istream>
#include <ostream>
#include <vector>

#include "core/progress_sink.h"
#include "isomorphism/isomorphism_graph.h"
#include "isomorphism/isomorphism_test.h"

namespace reference {

// The graph list read one record after the other with read_isomorphism_graph, polling before
// each record: the reader that reading in blocks on every worker must agree with.
std::vector<isomorphism_graph> read_graph_list(std::istream& in);

// The backtracking test with all n + 1 candidate tables made up front.
bool isomorphic(graph_pair& pair);

// Reads the whole list, classifies it and writes the classes output; list_classes picks the
// full form or the renumbered representatives only. Polls as the stage always did, and once
// before each class line.
void isomorphism_classes(progress_sink* window, std::istream& in, std::ostream& out,
                         bool list_classes);

}  // namespace reference
