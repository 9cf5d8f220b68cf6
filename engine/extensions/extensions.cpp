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
#include "extensions/extension_classes.h"
#include "extensions/extension_graphs.h"
#include "extensions/extensions_files.h"
#include "extensions/extensions_steps.h"
#include "extensions/good_vectors.h"
#include "extensions/star_complement.h"
#include "isomorphism/isomorphism_classes.h"
#include "matrices/real_matrix.h"

std::function<void(int step)> extensions_step_observer;

namespace {
constexpr const char* real_number_expected = "Warning: Real number expected!";
constexpr const char* eigenvalue_excluded = "Warning: The eigenvalue must be distinct from 0 and -1!";
constexpr const char* eigenvalue_in_spectrum = "Warning: The graph spectrum contains given eigenvalue!";

void enter(int step) { enter_step(step); }
void poll(int step) { poll_step(step); }
}  // namespace

void open_input(text_input_file& in, const char* path) {
    in.imbue(std::locale::classic());
    in.open(path);
}

// Steps 4 and 5: the eigenvalue follows the matrix; it may end the file.
long double read_eigenvalue(std::istream& in) {
    enter(4);
    long double mu;
    in >> mu;
    if (in.fail()) throw real_number_expected;
    enter(5);
    if (std::fabs(mu + 1) < eigenvalue_tolerance || std::fabs(mu) < eigenvalue_tolerance)
        throw eigenvalue_excluded;
    return mu;
}

// Steps 6 to 8: every eigenvalue of H is logged before any of them is compared with mu.
void log_spectrum(progress_sink* window, const real_matrix& h, long double mu) {
    enter(6);
    window->append_line("The star complement spectrum is");
    enter(7);
    const std::vector<long double> spectrum = h.eigenvalues();
    for (const long double lambda : spectrum) {
        poll(7);
        window->append_line(format_log_real(double(lambda)));
    }
    enter(8);
    for (const long double lambda : spectrum) {
        poll(8);
        if (std::fabs(mu - lambda) < eigenvalue_tolerance) throw eigenvalue_in_spectrum;
    }
}

// Step 10: one line per good vector, its entries separated by one blank.
void write_good_vectors(const char* path, const good_vector_list& good_vectors) {
    enter(10);
    std::ofstream out = open_output(path);
    for (const good_vector& vector : good_vectors)
        for (std::size_t j = 0; j < vector.size(); ++j) {
            poll(10);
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
        poll(24);
        const auto c = in.get();
        if (std::istream::traits_type::eq_int_type(c, std::istream::traits_type::eof()))
            unexpected_end(max_ext);
        if (c == '\n') break;
        if (c == '0' || c == '1') ++n;
    }
    for (int row = 2; row <= t; ++row) {
        poll(24);
        skip_past('\n', in, max_ext);
    }
    for (int added = t + 1; added <= n; ++added) {
        for (int j = 1; j <= t; ++j) {
            poll(24);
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

// Step 24, in one forward pass over the maximal extensions file. The good sets file is opened
// afresh: it may share its name with another output, which must not leave stale lines in it.
void write_good_sets(const char* max_ext, const char* good_sets, int t) {
    enter(24);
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
    enter(1);
    text_input_file in;
    open_input(in, input);
    if (in.fail()) raise_built_text(std::string("No input file\"") + input + "\".");
    for (const char* output : {good_vert, e_graph, good_sets, max_ext})
        refuse_input_as_output(input, output);
    enter(2);
    // Emptied now, written only at the end: a failed computation leaves no stale good sets.
    {
        std::ofstream emptied = open_output(good_sets);
        close_output(emptied);
    }

    enter(3);
    const real_matrix h = read_star_complement(in);
    const long double mu = read_eigenvalue(in);
    log_spectrum(window, h, mu);

    enter(9);
    good_vector_list good_vectors;
    find_good_vectors(h, mu, good_vectors);
    write_good_vectors(good_vert, good_vectors);

    real_matrix extendable, pair_adjacency;
    test_compatibility(h, mu, good_vectors, extendable, pair_adjacency);

    enter(13);
    {
        std::ofstream out = open_output(e_graph);
        write_real_matrix(out, extendable);
        close_output(out);
    }
    enter(14);
    text_input_file e_graph_in;
    open_input(e_graph_in, e_graph);
    std::vector<isomorphism_graph> representatives;
    enter(16);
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

    enter(19);
    std::ofstream max_ext_out = open_output(max_ext);
    enter(20);
    window->append_line("Maximal graphs computing...");
    enter(21);
    max_ext_out << "The maximal graphs are:";
    // A stop that comes now leaves the header alone, as one at the start of the classes did.
    poll(22);
    write_representatives(representatives, representative_numbers::renumbered, max_ext_out);
    enter(23);
    close_output(max_ext_out);

    write_good_sets(max_ext, good_sets, h.order());

    enter(25);
    window->append_line("Maximal extensions computed!");
    enter(26);
}
