#pragma once
// The depth-first search for the maximal independent sets of a working graph.

#include "cliques/clique_graph.h"
#include "cliques/cliques.h"

// Hands every maximal independent set of g to out once, members from 1 and ascending, in the
// order of the counter-based backtrack that adds the vertices one by one in index order: at
// vertex x the branch without x comes before the branch with x. Each step of the search costs
// O(order / 64) word operations per member of the current set; memory is O(order^2 / 64) bits
// for the pending branches, taken before the search starts. Polls the stop flag once per step.
void search_maximal_independent_sets(const clique_graph& g, clique_sink& out);
