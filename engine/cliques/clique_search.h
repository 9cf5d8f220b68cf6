#pragma once
// The depth-first search for the maximal independent sets of a working graph.

#include "cliques/clique_graph.h"
#include "cliques/cliques.h"

// Hands every maximal independent set of g to out once, members from 1 and ascending, in the
// order of the counter-based backtrack that adds the vertices one by one in index order: at
// vertex x the branch without x comes before the branch with x. out is called on the caller's
// thread only; what it throws passes out. Each step of the search costs O(order / 64) word
// operations per member of the current set. From order 40 on, a search that lasts beyond a
// few milliseconds is split at 2/5 of the order into subtrees searched on worker_count()
// workers; their sets wait, as bit rows, until their turn (at most 2 jobs a worker). Polls
// the stop flag once per step on every thread.
// caller_only keeps the search on the caller's thread, for a sink that is busy on every core
// itself: sets found ahead of it would only wait in memory.
void search_maximal_independent_sets(const clique_graph& g, clique_sink& out,
                                     search_threads threads = search_threads::every_core);
