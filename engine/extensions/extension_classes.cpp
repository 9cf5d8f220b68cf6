#include "extensions/extension_classes.h"

#include <utility>

#include "core/stop.h"
#include "core/thread_scratch.h"

namespace {
// Cliques per job: enough to make the hand-over cost nothing, few enough that a stop or the end
// of the search waits for little.
constexpr std::size_t batch_size = 2048;
}  // namespace

extension_classifier::extension_classifier(const extension_graph_builder& builder)
    : builder_(builder), pipeline_([this](labelled_batch&& batch) { merge(std::move(batch)); }) {
    filling_.starts.push_back(0);
}

void extension_classifier::clique(const int* members, int count) {
    filling_.members.insert(filling_.members.end(), members, members + count);
    filling_.starts.push_back(filling_.members.size());
    ++next_number_;
    if (filling_.starts.size() > batch_size) submit_batch();
}

void extension_classifier::submit_batch() {
    clique_batch batch = std::move(filling_);
    filling_ = clique_batch();
    filling_.first_number = next_number_;
    filling_.starts.push_back(0);
    pipeline_.submit([this, batch = std::move(batch)]() mutable { return label(std::move(batch)); });
}

extension_classifier::labelled_batch extension_classifier::label(clique_batch&& batch) const {
    labelled_batch labelled;
    const std::size_t count = batch.starts.size() - 1;
    labelled.certificates.reserve(count);
    // One graph per worker, rebuilt clique after clique in its own storage.
    isomorphism_graph& graph = thread_scratch<isomorphism_graph>();
    for (std::size_t c = 0; c < count; ++c) {
        poll_stop();
        builder_.build_rows(batch.members.data() + batch.starts[c],
                            int(batch.starts[c + 1] - batch.starts[c]), graph);
        labelled.certificates.push_back(canonical_certificate(graph));
    }
    labelled.cliques = std::move(batch);
    return labelled;
}

// Graph order is kept here: a batch is merged only after every earlier one.
void extension_classifier::merge(labelled_batch&& batch) {
    const clique_batch& cliques = batch.cliques;
    for (std::size_t c = 0; c < batch.certificates.size(); ++c) {
        poll_stop();
        if (!known_.insert(std::move(batch.certificates[c])).founded) continue;
        representatives_.emplace_back();
        builder_.build(cliques.members.data() + cliques.starts[c],
                       int(cliques.starts[c + 1] - cliques.starts[c]), cliques.first_number + int(c),
                       representatives_.back());
    }
}

std::vector<isomorphism_graph> extension_classifier::finish() {
    if (filling_.starts.size() > 1) submit_batch();
    pipeline_.finish();
    return std::move(representatives_);
}
