#include "extensions/extension_graphs.h"

#include <fstream>
#include <string>

#include "core/output_file.h"
#include "core/text_file.h"
#include "matrices/int_matrix.h"

namespace {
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
}  // namespace

void write_extension_graphs(const real_matrix& star_complement, const real_matrix& pair_adjacency,
                            const good_vector_list& good_vectors) {
    text_input_file cliques(extension_cliques_file);
    std::ofstream out = open_output(extension_graphs_file);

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
