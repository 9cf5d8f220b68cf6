#pragma once
// The isomorphism classes of the extension graphs, taken straight from the clique search: each
// clique's graph is labelled canonically on a worker and only the first graph of each class is
// kept, so memory follows the number of classes, not the number of cliques.

#include <cstddef>
#include <vector>

#include "cliques/cliques.h"
#include "core/parallel.h"
#include "extensions/extension_graphs.h"
#include "isomorphism/canonical_form.h"
#include "isomorphism/certificate_table.h"
#include "isomorphism/isomorphism_graph.h"

class extension_classifier : public clique_sink {
  public:
    // The builder must outlive the classifier.
    explicit extension_classifier(const extension_graph_builder& builder);

    // Called by the clique search in the order of its lines; clique n (from 1) gives graph n.
    void clique(const int* members, int count) override;

    // The first graph of each class in the order the classes were founded, which is the order
    // in which a one-at-a-time comparison with every earlier class would found them. Call once,
    // after the last clique.
    std::vector<isomorphism_graph> finish();

  private:
    struct clique_batch {
        int first_number = 1;
        std::vector<int> members;
        std::vector<std::size_t> starts;  // where each clique's members begin, and one past
    };
    struct labelled_batch {
        clique_batch cliques;
        std::vector<certificate> certificates;
    };

    void submit_batch();
    labelled_batch label(clique_batch&& batch) const;
    void merge(labelled_batch&& batch);

    const extension_graph_builder& builder_;
    clique_batch filling_;
    int next_number_ = 1;
    certificate_table known_;
    std::vector<isomorphism_graph> representatives_;
    ordered_pipeline<labelled_batch> pipeline_;
};
