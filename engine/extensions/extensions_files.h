#pragma once
// The steps of compute_maximal_extensions around its stages: the files opened, the eigenvalue
// after the matrix, the spectrum's log lines, and the good vectors and good sets files. The plain
// computation kept as a baseline runs these very steps, polls and all, between its own stages.

#include <istream>

#include "core/progress_sink.h"
#include "core/text_file.h"
#include "extensions/good_vectors.h"
#include "matrices/real_matrix.h"

// Every file the computation reads is read in the classic locale, whatever the program's.
void open_input(text_input_file& in, const char* path);

// The input opened, each output refused where it is the input, and the good sets file emptied:
// written only at the end, it then holds no stale good sets after a failure. Throws "No input
// file"<input>"." and the output files' texts.
void open_computation_files(text_input_file& in, const char* input, const char* good_vert,
                            const char* e_graph, const char* good_sets, const char* max_ext);

// The eigenvalue that follows the matrix. Throws "Warning: Real number
// expected!" and "Warning: The eigenvalue must be distinct from 0 and -1!".
long double read_eigenvalue(std::istream& in);

// Every eigenvalue of h logged, then compared with mu. Throws "Warning: The graph
// spectrum contains given eigenvalue!".
void log_spectrum(progress_sink* window, const real_matrix& h, long double mu);

// The extendability graph's file, the matrix of the compatible pairs.
void write_extendability_graph(const char* path, const real_matrix& extendable);

// The good vectors file, one line per vector.
void write_good_vectors(const char* path, const good_vector_list& good_vectors);

// The good sets file, read back from the maximal extensions file of star complement
// order t. Throws "Unexpected end of file '<max_ext>'" and the output files' texts.
void write_good_sets(const char* max_ext, const char* good_sets, int t);
