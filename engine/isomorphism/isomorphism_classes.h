#pragma once
// Isomorphism classes of a list of numbered graphs, each representative written with its
// spectrum.

#include <istream>
#include <ostream>

#include "core/progress_sink.h"

// Entry of the isomorphism tab. Throws "Warning: No input file.",
// "Warning: Output file can not be created!", the stage's texts, or
// "Warning: Output file can not be written!".
void compute_isomorphism_classes(progress_sink* window, const char* input, const char* output);

// Reads graph records up to the end of in, classifies them and writes the classes output.
// list_classes true: the full form (class listing, then representatives with their own
// numbers); false: representatives only, renumbered 1, 2, 3, ... window may be null.
void isomorphism_classes(progress_sink* window, std::istream& in, std::ostream& out,
                         bool list_classes);
