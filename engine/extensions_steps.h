#pragma once
// A look into the steps of compute_maximal_extensions for tests that need a stop at a known
// point. When set, it is called with the step number (1 to 26, in the order the computation
// runs them) at the start of each step and before each of the entry's own stop polls. Empty in
// the program.

#include <functional>

extern std::function<void(int step)> extensions_step_observer;
