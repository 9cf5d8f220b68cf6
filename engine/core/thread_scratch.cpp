/*
 * Chains each thread's scratch into a list headed by the value of a pthread key, whose destructor
 * deletes the list at thread end.
 */
#include "core/thread_scratch.h"

#include <pthread.h>

#include <new>

namespace thread_scratch_detail {
namespace {

// Last kept first: later scratch may lean on earlier scratch.
void release(void* first) {
    for (kept* k = static_cast<kept*>(first); k;) {
        kept* next = k->next;
        delete k;
        k = next;
    }
}

pthread_key_t key() {
    static const pthread_key_t made = [] {
        pthread_key_t k;
        if (pthread_key_create(&k, release) != 0) throw std::bad_alloc();
        return k;
    }();
    return made;
}

}  // namespace

void keep(kept* scratch) {
    // Owns scratch until the key holds it, so a throw from key() or a failed pthread_setspecific
    // deletes it.
    std::unique_ptr<kept> owned(scratch);
    const pthread_key_t k = key();
    scratch->next = static_cast<kept*>(pthread_getspecific(k));
    if (pthread_setspecific(k, scratch) != 0) throw std::bad_alloc();
    owned.release();
}

}  // namespace thread_scratch_detail
