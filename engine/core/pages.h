#pragma once
// Memory given back to the system in steps instead of in one call.

#include <cstddef>
#include <type_traits>
#include <vector>

// Gives the pages of [data, data + bytes) back to the system a megabyte at a time. Freeing a
// block of hundreds of megabytes at once holds the address space's lock for tens of
// milliseconds, and every other thread's page faults and thread exits wait for it; in steps,
// they wait for one step at most. The memory reads as zeros afterwards.
void give_back_pages(void* data, std::size_t bytes);

// The pages of a value that release_in_background gives back before destroying it: none but
// those of a vector of plain values (a matrix's cells), and of what overloads this for its own
// type.
template <class T>
void give_back_pages_of(T&, long) {}
template <class T, class = std::enable_if_t<std::is_trivially_destructible_v<T>>>
void give_back_pages_of(std::vector<T>& cells, int) {
    give_back_pages(cells.data(), cells.capacity() * sizeof(T));
}
