/*
 * Defines the shared stop flag and test hooks, all initially inactive.
 */
#include "core/stop.h"

std::atomic<bool> stop_flag{false};
std::atomic<long> polls_before_stop{0};
std::atomic<stage_watcher*> installed_stage_watcher{nullptr};
