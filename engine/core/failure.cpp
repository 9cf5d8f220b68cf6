/*
 * Copies the text into the process-wide holder, then throws its pointer.
 */
#include "core/failure.h"

string_holder failure_text{std::string()};

void raise_built_text(const std::string& text) {
    failure_text.assign(text);
    throw failure_text.c_str();
}
