#pragma once
// Scratch that a thread keeps from one job to the next and gives back when it ends.
//
// A thread_local object with a destructor would do the same, but glibc registers the destructor
// on the object's first use with an allocation whose failure ends the process ("failed to
// register TLS destructor"). Here the thread keeps a plain pointer and the release is a thread
// key's destructor, so running out of memory on first use is a std::bad_alloc like any other.

#include <memory>

namespace thread_scratch_detail {
struct kept {
    virtual ~kept() = default;
    kept* next = nullptr;
};

// Hands `scratch` to this thread, which destroys it when it ends; throws std::bad_alloc (and
// destroys it) where that cannot be arranged.
void keep(kept* scratch);
}  // namespace thread_scratch_detail

// This thread's T, default-constructed on first use.
template <class T>
T& thread_scratch() {
    struct held : thread_scratch_detail::kept {
        explicit held(T** where) : slot(where) {}
        ~held() override { *slot = nullptr; }
        T** slot;
        T value;
    };
    static thread_local T* mine = nullptr;
    if (!mine) {
        auto made = std::make_unique<held>(&mine);
        T* value = &made->value;
        thread_scratch_detail::keep(made.release());
        mine = value;
    }
    return *mine;
}
