#include "reference/extensions_reference.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <locale>
#include <string>

#include "core/failure.h"
#include "core/output_file.h"
#include "core/real_format.h"
#include "core/stop.h"
#include "core/text_file.h"
#include "core/texts.h"
#include "extensions/extensions.h"
#include "matrices/int_matrix.h"
#include "reference/cliques_reference.h"
#include "reference/good_vectors_reference.h"
#include "reference/isomorphism_reference.h"

namespace reference {
namespace {
// The fixed files the computation used, relative to the current directory.
constexpr const char* cliques_file = "workspace/extensions/cliques.txt";
constexpr const char* graphs_file = "maxexts.tmp";

constexpr const char* real_number_expected = "Warning: Real number expected!";
constexpr const char* eigenvalue_excluded =
    "Warning: The eigenvalue must be distinct from 0 and -1!";
constexpr const char* eigenvalue_in_spectrum =
    "Warning: The graph spectrum contains given eigenvalue!";

// The double 1e-12, widened: two reals closer than this are one eigenvalue.
constexpr long double tolerance = 1e-12;

void open_input(text_input_file& in, const char* path) {
    in.imbue(std::locale::classic());
    in.open(path);
}

// The eigenvalue follows the matrix; it may end the file.
long double read_eigenvalue(std::istream& in) {
    long double mu;
    in >> mu;
    if (in.fail()) throw real_number_expected;
    if (std::fabs(mu + 1) < tolerance || std::fabs(mu) < tolerance) throw eigenvalue_excluded;
    return mu;
}

// Every eigenvalue of H is logged before any of them is compared with mu.
void log_spectrum(progress_sink* window, const real_matrix& h, long double mu) {
    enter_stage(extensions_stage::logging_spectrum);
    window->append_line("The star complement spectrum is");
    const std::vector<long double> spectrum = h.eigenvalues();
    for (const long double lambda : spectrum) {
        poll_stop();
        window->append_line(format_log_real(double(lambda)));
    }
    for (const long double lambda : spectrum) {
        poll_stop();
        if (std::fabs(mu - lambda) < tolerance) throw eigenvalue_in_spectrum;
    }
}

// One line per good vector, its entries separated by one blank.
void write_good_vectors(const char* path, const good_vector_list& good_vectors) {
    enter_stage(extensions_stage::writing_good_vectors);
    std::ofstream out = open_output(path);
    for (const good_vector& vector : good_vectors)
        for (std::size_t j = 0; j < vector.size(); ++j) {
            poll_stop();
            out << vector[j] << (j + 1 < vector.size() ? ' ' : '\n');
        }
    close_output(out);
}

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

// In one forward pass over the maximal extensions file.
void write_good_sets(const char* max_ext, const char* good_sets, int t) {
    enter_stage(extensions_stage::writing_good_sets);
    text_input_file in;
    open_input(in, max_ext);
    std::ofstream out = open_output(good_sets);
    out << "The good sets are:\n\n";
    while (copy_good_set(in, out, max_ext, t)) {
    }
    close_output(out);
}
// The star complement (block a) with one new vertex per member, in the members' order. Each
// new vertex is joined to the star complement by its good vector and to the other new vertices
// by the adjacency chosen for that pair in j. Throws the matrix classes' std::string texts when
// a member names no good vector.
adjacency_matrix extension_graph(const adjacency_matrix& a, const adjacency_matrix& j,
                                 const int_matrix& g, const int_row& members) {
    const int k = int(members.size());
    int_matrix s;
    for (const int c : members) s.add_row(g.row(c));

    adjacency_matrix e;
    const int t = int(a.row(1).size());
    for (int i = 1; i <= t; ++i) {
        if (e.row_count() >= 1) e.new_row();
        e.add_entries(a.row(i));
        for (int m = 1; m <= k; ++m) e.add(s.element(m, i));
    }
    for (int m = 1; m <= k; ++m) {
        if (e.row_count() >= 1) e.new_row();
        e.add_entries(s.row(m));
        for (int other = 1; other <= k; ++other) e.add(j.edge(members[m - 1], members[other - 1]));
    }
    return e;
}

void write_extension_graphs(const real_matrix& star_complement, const real_matrix& pair_adjacency,
                            const good_vector_list& good_vectors) {
    text_input_file cliques(cliques_file);
    std::ofstream out = open_output(graphs_file);

    try {
        const adjacency_matrix a(star_complement);
        const adjacency_matrix j(pair_adjacency);
        const int_matrix g(good_vectors);
        int counter = 0;
        int_row members;
        while (skip_to(cliques, ':')) {
            ++counter;
            read_line(cliques, members);
            // Built completely before anything of the record is written, so a damaged line
            // leaves no partial record behind.
            const adjacency_matrix e = extension_graph(a, j, g, members);
            out << counter << "\n\n";
            write_adjacency_matrix(out, e);
            out << '\n' << std::flush << '\n' << std::flush;
        }
    } catch (const std::string&) {
        // A cliques file that names no good vector ends the list; the records before stay.
    }
    close_output(out);
}
}  // namespace

void run_steps(progress_sink* window, const char* input, const char* good_vert, const char* e_graph,
               const char* good_sets, const char* max_ext) {
    enter_stage(extensions_stage::reading_input);
    text_input_file in;
    open_input(in, input);
    if (in.fail()) raise_built_text(std::string("No input file\"") + input + "\".");
    for (const char* output : {good_vert, e_graph, good_sets, max_ext})
        refuse_input_as_output(input, output);
    {
        std::ofstream emptied = open_output(good_sets);
        close_output(emptied);
    }

    const real_matrix h = reference::read_star_complement(in);
    const long double mu = read_eigenvalue(in);
    log_spectrum(window, h, mu);

    enter_stage(extensions_stage::finding_good_vectors);
    good_vector_list good_vectors;
    reference::find_good_vectors(h, mu, good_vectors);
    write_good_vectors(good_vert, good_vectors);

    enter_stage(extensions_stage::testing_pairs);
    const int k = int(good_vectors.size());
    real_matrix extendable(k, 0);
    real_matrix pair_adjacency(k, 0);
    reference::test_compatibility(h, mu, good_vectors, extendable, pair_adjacency);

    enter_stage(extensions_stage::writing_extendability_graph);
    {
        std::ofstream out = open_output(e_graph);
        write_real_matrix(out, extendable);
        close_output(out);
    }
    enter_stage(extensions_stage::finding_cliques);
    text_input_file e_graph_in;
    open_input(e_graph_in, e_graph);
    std::ofstream cliques_out = open_output(cliques_file);

    try {
        reference::maximal_cliques(nullptr, e_graph_in, cliques_out, false);
    } catch (const char*) {
        if (!exists_but_not_plain(max_ext))
            std::ofstream emptied(max_ext, std::ios::out | std::ios::trunc | std::ios::binary);
        throw;
    }
    // Each clique line was flushed, so a full disk shows before the lines are read back.
    if (cliques_out.fail()) throw texts::output_not_written;

    write_extension_graphs(h, pair_adjacency, good_vectors);
    text_input_file graphs_in;
    open_input(graphs_in, graphs_file);
    enter_stage(extensions_stage::writing_maximal_graphs);
    std::ofstream max_ext_out = open_output(max_ext);
    window->append_line("Maximal graphs computing...");
    max_ext_out << "The maximal graphs are:";
    reference::isomorphism_classes(nullptr, graphs_in, max_ext_out, false);

    max_ext_out.close();
    graphs_in.close();
    std::remove(graphs_file);
    if (max_ext_out.fail()) throw texts::output_not_written;

    write_good_sets(max_ext, good_sets, h.order());
    close_output(cliques_out);

    window->append_line("Maximal extensions computed!");
}

void compute_maximal_extensions(progress_sink* window, const char* input, const char* good_vert,
                                const char* e_graph, const char* good_sets, const char* max_ext) {
    // The temporaries went after every outcome, when the window's computation ended.
    struct clean_up {
        ~clean_up() {
            std::remove(cliques_file);
            std::remove(graphs_file);
        }
    } temporaries;
    run_steps(window, input, good_vert, e_graph, good_sets, max_ext);
}
}  // namespace reference
