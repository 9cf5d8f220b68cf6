#pragma once
// Failure texts built at run time (they embed a file name). The latest one is kept in the
// process-wide failure_text so that the thrown pointer stays valid until the worker has copied
// it; only one computation runs at a time, so one holder serves.

#include <string>

#include "core/string_holder.h"

extern string_holder failure_text;

// Stores text in failure_text and throws its c_str().
[[noreturn]] void raise_built_text(const std::string& text);
