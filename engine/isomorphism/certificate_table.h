#pragma once
// Classes by certificate: the lookup that both the isomorphism tab's classes and the extensions
// computation's classes of extension graphs are built on.

#include <cstddef>
#include <vector>

#include "isomorphism/canonical_form.h"

// Each certificate joins the class of the earlier certificate equal to it or founds the next
// class, numbered from 0 in order of creation.
class certificate_table {
  public:
    struct placed {
        std::size_t index;  // the certificate's class
        bool founded;       // true when the certificate founds it
    };

    // Takes c's storage only when c founds a class. Expected constant time.
    placed insert(certificate&& c);
    // Room for about this many classes without growing.
    void reserve(std::size_t classes);
    std::size_t class_count() const { return certificates_.size(); }

  private:
    struct slot {
        std::size_t hash = 0;
        std::size_t class_plus_one = 0;  // 0: empty
    };

    std::size_t place_of(std::size_t hash) const;
    void grow(std::size_t slots);

    // Open addressing, at most half full; each slot keeps its certificate's hash, so a probe
    // reads a certificate only when the hashes agree.
    std::vector<slot> slots_;
    int shift_ = 64;
    std::vector<certificate> certificates_;  // by class
};
