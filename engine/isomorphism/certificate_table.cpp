/*
 * Looks certificates up by linear probing in a power-of-two array of slots that hold hashes and
 * class numbers, while the certificates themselves lie in class order in a separate vector. An
 * insert first makes room, then probes until it meets an equal certificate or an empty slot, which
 * founds a class. Growing places the slots anew and leaves the certificates alone, so class
 * numbers do not change.
 */
#include "isomorphism/certificate_table.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace {
constexpr std::size_t first_slots = 64;
constexpr std::size_t most_reserved_classes = std::size_t(1) << 20;
}  // namespace

// Fibonacci hashing: the top bits of the product, so that every bit of the hash counts.
std::size_t certificate_table::place_of(std::size_t hash) const {
    return std::size_t((std::uint64_t(hash) * 0x9e3779b97f4a7c15ull) >> shift_);
}

void certificate_table::grow(std::size_t slots) {
    int bits = 0;
    while ((std::size_t(1) << bits) < slots) ++bits;
    std::vector<slot> old(std::size_t(1) << bits);
    old.swap(slots_);
    shift_ = 64 - bits;
    const std::size_t mask = slots_.size() - 1;
    for (const slot& s : old) {
        if (!s.class_plus_one) continue;
        std::size_t at = place_of(s.hash);
        while (slots_[at].class_plus_one) at = (at + 1) & mask;
        slots_[at] = s;
    }
}

void certificate_table::reserve(std::size_t classes) {
    const std::size_t wanted = 2 * std::min(classes, most_reserved_classes);
    if (wanted > slots_.size()) grow(wanted);
}

certificate_table::placed certificate_table::insert(certificate&& c) {
    // Growing comes before probing: it guarantees an empty slot to end the probe and a shift below
    // 64. With 32 classes in 64 slots, 66 > 64 doubles the table.
    if (2 * (certificates_.size() + 1) > slots_.size())
        grow(slots_.empty() ? first_slots : 2 * slots_.size());
    const std::size_t mask = slots_.size() - 1;
    const std::size_t hash = c.hash();
    std::size_t at = place_of(hash);
    for (; slots_[at].class_plus_one; at = (at + 1) & mask) {
        const slot& s = slots_[at];
        if (s.hash == hash && certificates_[s.class_plus_one - 1] == c)
            return {s.class_plus_one - 1, false};
    }
    slots_[at] = {hash, certificates_.size() + 1};
    certificates_.push_back(std::move(c));
    return {certificates_.size() - 1, true};
}
