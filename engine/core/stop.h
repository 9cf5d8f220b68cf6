#pragma once
// The process-wide stop request shared by the window (which sets it) and every computation
// (which polls it). Only one computation runs at a time, so one flag serves all of them.

#include <atomic>

#include "core/texts.h"

extern std::atomic<bool> stop_flag;

// Throws the text "Computing stopped" when a stop has been requested. A relaxed load, cheap
// enough for the innermost loops.
inline void poll_stop() {
    if (stop_flag.load(std::memory_order_relaxed)) throw texts::computing_stopped;
}
