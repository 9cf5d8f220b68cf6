/*
 * Defines the flag that poll_stop() reads; it starts out unset.
 */
#include "core/stop.h"

std::atomic<bool> stop_flag{false};
