#pragma once
// Debug printers of the maximal-cliques stage. Nothing in the program calls them; they show the
// working graph that the latest call of maximal_cliques left behind, vertices counted from 0.
// Kept for looking into the search's input while debugging the stage; cliques_test checks
// their text.

#include <ostream>

// One line per vertex: its number, a blank, then each working-graph neighbour and a blank;
// each line flushed.
void dump_lists(std::ostream& out);

// The upper triangle of the matrix read: row i indented by 2*i blanks, then the entries from
// the diagonal on, each followed by a blank.
void dump_adjacency(std::ostream& out);
