#pragma once
// The process-wide stop request shared by the window (which sets it) and every computation
// (which polls it). Only one computation runs at a time, so one flag serves all of them.

#include <atomic>

#include "core/texts.h"

extern std::atomic<bool> stop_flag;

// The one seam for tests, unset in the program: a stop requested at a chosen poll, and a watcher
// told of the start of every stage a computation names, so that a test can stop a computation
// (or fill the disk) at a point of its choosing. The computations do not know who watches.
//
// When positive, the poll that brings it to zero, on whichever thread, requests the stop. A
// count rather than a call keeps the poll free of anything that could change memory the
// caller's loop holds in registers.
extern std::atomic<long> polls_before_stop;

class stage_watcher {
  public:
    virtual ~stage_watcher() = default;
    // stage: a value of the computation's own enum of stages; called on the computation's
    // thread.
    virtual void stage_entered(int stage) = 0;
};

extern std::atomic<stage_watcher*> installed_stage_watcher;

// Throws the text "Computing stopped" when a stop has been requested. Two relaxed loads, cheap
// enough for the innermost loops.
inline void poll_stop() {
    if (polls_before_stop.load(std::memory_order_relaxed) > 0 &&
        polls_before_stop.fetch_sub(1, std::memory_order_relaxed) == 1)
        stop_flag.store(true, std::memory_order_relaxed);
    if (stop_flag.load(std::memory_order_relaxed)) throw texts::computing_stopped;
}

template <class Stage>
void enter_stage(Stage stage) {
    if (stage_watcher* watcher = installed_stage_watcher.load(std::memory_order_relaxed))
        watcher->stage_entered(static_cast<int>(stage));
}
