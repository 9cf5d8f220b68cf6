#include "extensions/extensions.h"

#include <cmath>
#include <fstream>
#include <locale>
#include <string>

#include "cliques/cliques.h"
#include "core/failure.h"
#include "core/output_file.h"
#include "core/real_format.h"
#include "core/stop.h"
#include "core/text_file.h"
#include "core/texts.h"
#include "core/tolerance.h"
#include "extensions/compatibility.h"
#include "extensions/extension_classes.h"
#include "extensions/extension_graphs.h"
#include "extensions/extensions_files.h"
#include "extensions/good_vectors.h"
#include "extensions/star_complement.h"
#include "isomorphism/isomorphism_classes.h"
#include "matrices/real_matrix.h"

namespace {
constexpr const char* real_number_expected = "Warning: Real number expected!";
constexpr const char* eigenvalue_excluded =
    "Warning: The eigenvalue must be distinct from 0 and -1!";
constexpr const char* eigenvalue_in_spectrum =
    "Warning: The graph spectrum contains given eigenvalue!";

}  // namespace

void open_input(text_input_file& in, const char* path) {
    in.imbue(std::locale::classic());
    in.open(path);
}

void open_computation_files(text_input_file& in, const char* input, const char* good_vert,
                            const char* e_graph, const char* good_sets, const char* max_ext) {
    open_input(in, input);
    if (in.fail()) raise_built_text(std::string("No input file\"") + input + "\".");
    for (const char* output : {good_vert, e_graph, good_sets, max_ext})
        refuse_input_as_output(input, output);
    std::ofstream emptied = open_output(good_sets);
    close_output(emptied);
}

// The eigenvalue follows the matrix; it may end the file.
long double read_eigenvalue(std::istream& in) {
    long double mu;
    in >> mu;
    if (in.fail()) throw real_number_expected;
    if (std::fabs(mu + 1) < eigenvalue_tolerance || std::fabs(mu) < eigenvalue_tolerance)
        throw eigenvalue_excluded;
    return mu;
}

void write_extendability_graph(const char* path, const real_matrix& extendable) {
    std::ofstream out = open_output(path);
    write_real_matrix(out, extendable);
    close_output(out);
}

// Every eigenvalue of H is logged before any of them is compared with mu.
void log_spectrum(progress_sink* window, const real_matrix& h, long double mu) {
    window->append_line("The star complement spectrum is");
    const std::vector<long double> spectrum = h.eigenvalues();
    for (const long double lambda : spectrum) {
        poll_stop();
        window->append_line(format_log_real(double(lambda)));
    }
    for (const long double lambda : spectrum)
        if (std::fabs(mu - lambda) < eigenvalue_tolerance) throw eigenvalue_in_spectrum;
}

// One line per good vector, its entries separated by one blank.
void write_good_vectors(const char* path, const good_vector_list& good_vectors) {
    std::ofstream out = open_output(path);
    for (const good_vector& vector : good_vectors)
        for (std::size_t j = 0; j < vector.size(); ++j) {
            poll_stop();
            out << vector[j] << (j + 1 < vector.size() ? ' ' : '\n');
        }
    close_output(out);
}

namespace {
[[noreturn]] void unexpected_end(const char* max_ext) {
    raise_built_text(std::string("Unexpected end of file '") + max_ext + "'");
}

// One class block of the maximal extensions file, from its number on: the first t entries of
// every added vertex's row. False at the end of the file.
bool copy_good_set(std::istream& in, std::ostream& out, const char* max_ext, int t) {
    skip_past('\n', in, max_ext);
    unsigned g;
    in >> g;
    if (in.eof()) return false;
    out << g << "\n\n";
    skip_past('0', in, max_ext);
    // The order of the representative is the number of entries of its first row.
    int n = 1;
    for (;;) {
        poll_stop();
        const auto c = in.get();
        if (std::istream::traits_type::eq_int_type(c, std::istream::traits_type::eof()))
            unexpected_end(max_ext);
        if (c == '\n') break;
        if (c == '0' || c == '1') ++n;
    }
    for (int row = 2; row <= t; ++row) {
        poll_stop();
        skip_past('\n', in, max_ext);
    }
    for (int added = t + 1; added <= n; ++added) {
        for (int j = 1; j <= t; ++j) {
            poll_stop();
            unsigned entry;
            in >> entry;
            out << entry;
            if (j < t) out << ' ';
        }
        out << '\n';
        skip_past('\n', in, max_ext);
    }
    out << '\n';
    skip_past(']', in, max_ext);
    return true;
}
}  // namespace

// In one forward pass over the maximal extensions file. The good sets file is opened afresh: it
// may share its name with another output, which must not leave stale lines in it.
void write_good_sets(const char* max_ext, const char* good_sets, int t) {
    text_input_file in;
    open_input(in, max_ext);
    std::ofstream out = open_output(good_sets);
    out << "The good sets are:\n\n";
    while (copy_good_set(in, out, max_ext, t)) {
    }
    close_output(out);
}

void compute_maximal_extensions(progress_sink* window, const char* input, const char* good_vert,
                                const char* e_graph, const char* good_sets, const char* max_ext) {
    enter_stage(extensions_stage::reading_input);
    text_input_file in;
    open_computation_files(in, input, good_vert, e_graph, good_sets, max_ext);

    const real_matrix h = read_star_complement(in);
    const long double mu = read_eigenvalue(in);
    enter_stage(extensions_stage::logging_spectrum);
    log_spectrum(window, h, mu);

    enter_stage(extensions_stage::finding_good_vectors);
    good_vector_list good_vectors;
    find_good_vectors(h, mu, good_vectors);
    enter_stage(extensions_stage::writing_good_vectors);
    write_good_vectors(good_vert, good_vectors);

    enter_stage(extensions_stage::testing_pairs);
    real_matrix extendable, pair_adjacency;
    test_compatibility(h, mu, good_vectors, extendable, pair_adjacency);

    enter_stage(extensions_stage::writing_extendability_graph);
    write_extendability_graph(e_graph, extendable);
    enter_stage(extensions_stage::finding_cliques);
    text_input_file e_graph_in;
    open_input(e_graph_in, e_graph);
    std::vector<isomorphism_graph> representatives;
    try {
        // Each clique's graph goes straight to classification; only the classes' first graphs
        // are kept, however many cliques there are.
        const extension_graph_builder builder(h, pair_adjacency, good_vectors);
        extension_classifier classifier(builder);
        maximal_cliques(nullptr, e_graph_in, classifier, clique_input::extendability_graph,
                        search_threads::caller_only);
        representatives = classifier.finish();
    } catch (const char*) {
        if (!exists_but_not_plain(max_ext))
            std::ofstream emptied(max_ext, std::ios::out | std::ios::trunc | std::ios::binary);
        throw;
    }
    e_graph_in.close();

    enter_stage(extensions_stage::writing_maximal_graphs);
    std::ofstream max_ext_out = open_output(max_ext);
    window->append_line("Maximal graphs computing...");
    max_ext_out << "The maximal graphs are:";
    // A stop that comes now leaves the header alone, as a stop at the start of the classes does.
    poll_stop();
    write_representatives(representatives, representative_numbers::renumbered, max_ext_out);
    close_output(max_ext_out);

    enter_stage(extensions_stage::writing_good_sets);
    write_good_sets(max_ext, good_sets, h.order());

    window->append_line("Maximal extensions computed!");
}
