#pragma once
// Frozen baseline of the isomorphism stage as it was before canonical labelling (97951c3): each
// graph tested in turn, with the backtracking search of isomorphism/isomorphism_search.h, against
// the representative of every class of the same fingerprint, one graph at a time, spectra
// written one by one from the eigenvalue routine. Taken at 326c1f6 from
// engine/isomorphism/isomorphism_classes.cpp; the classification is as 18b4a7c introduced it.
//
// - read_graph_list: of read_graph_list (isomorphism/graph_list.h), which reads the list in
//   blocks on every worker; graph_list_test. Its records are read by read_isomorphism_graph.
// - isomorphism_classes: of isomorphism_classes (isomorphism/isomorphism_classes.h): the same
//   bytes, log lines and failures, also after a stop; isomorphism_agreement_test.
// Also the classification of the plain extensions computation (extensions_reference.h).

#include <istream>
#include <ostream>
#include <vector>

#include "core/progress_sink.h"
#include "isomorphism/isomorphism_classes.h"
#include "isomorphism/isomorphism_graph.h"

namespace reference {

// The graph list read one record after the other with read_isomorphism_graph, polling before
// each record.
std::vector<isomorphism_graph> read_graph_list(std::istream& in);

// Reads the whole list, classifies it and writes the classes output in the given form. Polls as the
// stage always did, and once before each class line.
void isomorphism_classes(progress_sink* window, std::istream& in, std::ostream& out,
                         classes_output form);

}  // namespace reference
