// Frozen: taken at b13446e from engine/extensions/extensions.cpp and extension_graphs.cpp;
// extensions_reference.h says what it is the baseline of.
#include "extensions_reference.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "cliques_reference.h"
#include "core/failure.h"
#include "core/output_file.h"
#include "core/stop.h"
#include "core/text_file.h"
#include "core/texts.h"
#include "extensions/extensions.h"
#include "extensions/extensions_files.h"
#include "good_vectors_reference.h"
#include "int_matrix.h"
#include "isomorphism_reference.h"

namespace reference {
namespace {
// The fixed files the computation used, relative to the current directory.
constexpr const char* cliques_file = "workspace/extensions/cliques.txt";
constexpr const char* graphs_file = "maxexts.tmp";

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
    open_computation_files(in, input, good_vert, e_graph, good_sets, max_ext);

    const real_matrix h = reference::read_star_complement(in);
    const long double mu = read_eigenvalue(in);
    enter_stage(extensions_stage::logging_spectrum);
    log_spectrum(window, h, mu);

    enter_stage(extensions_stage::finding_good_vectors);
    good_vector_list good_vectors;
    reference::find_good_vectors(h, mu, good_vectors);
    enter_stage(extensions_stage::writing_good_vectors);
    write_good_vectors(good_vert, good_vectors);

    enter_stage(extensions_stage::testing_pairs);
    const int k = int(good_vectors.size());
    real_matrix extendable(k, 0);
    real_matrix pair_adjacency(k, 0);
    reference::test_compatibility(h, mu, good_vectors, extendable, pair_adjacency);

    enter_stage(extensions_stage::writing_extendability_graph);
    write_extendability_graph(e_graph, extendable);
    enter_stage(extensions_stage::finding_cliques);
    text_input_file e_graph_in;
    open_input(e_graph_in, e_graph);
    std::ofstream cliques_out = open_output(cliques_file);

    try {
        reference::maximal_cliques(nullptr, e_graph_in, cliques_out,
                                   clique_input::extendability_graph);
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
    poll_stop();
    reference::isomorphism_classes(nullptr, graphs_in, max_ext_out,
                                   classes_output::representatives_only);

    max_ext_out.close();
    graphs_in.close();
    std::remove(graphs_file);
    if (max_ext_out.fail()) throw texts::output_not_written;

    enter_stage(extensions_stage::writing_good_sets);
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
