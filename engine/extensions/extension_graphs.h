#pragma once
// Turns each clique line of the extensions cliques file into the graph of the star complement
// with one new vertex per member, written to the temporary graph list.

#include "extensions/good_vectors.h"
#include "matrices/real_matrix.h"

// Fixed files of the extensions computation, relative to the current directory.
inline constexpr const char* extension_cliques_file = "workspace/extensions/cliques.txt";
inline constexpr const char* extension_graphs_file = "maxexts.tmp";

// Reads extension_cliques_file and writes extension_graphs_file, one numbered record per clique
// line. A matrix failure caused by a damaged cliques file ends the list early without a report.
// Throws "Warning: Output file can not be created!" when extension_graphs_file cannot be opened
// and "Warning: Output file can not be written!" when writing it fails.
void write_extension_graphs(const real_matrix& star_complement, const real_matrix& pair_adjacency,
                            const good_vector_list& good_vectors);
