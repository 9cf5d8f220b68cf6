#pragma once
// Console prompts on text streams: a number within bounds, and a workspace file name with a
// default. They never ask forever: at the end of the input, on text that is not a number and on
// an answer of 1000 or more characters they throw a text (below).
// Nothing in the program calls them, as the shell asks through its tabs' fields; only
// prompts_test reaches them. They are kept for a console front end on the engine.

#include <istream>
#include <ostream>
#include <string>

#include "core/string_holder.h"

namespace prompt_texts {
inline constexpr const char* input_ended =
    "Warning: The input has ended before an answer was given!";
inline constexpr const char* number_expected = "Warning: A number is expected!";
inline constexpr const char* answer_too_long = "Warning: The answer is too long!";
}  // namespace prompt_texts

// Reads decimal ints until one lies within low..high and returns it; writes no prompt. A number
// too large for an int counts as out of range. Throws input_ended or number_expected.
int read_int_in_range(std::istream& in, int low, int high);

// Writes "[ default = <name> ] " (nothing for an empty default), reads one line (an empty one
// takes the default) and returns "workspace/" + name once that path opens with fopen mode "w",
// which creates or empties the file. Asks again while it does not. Throws input_ended or
// answer_too_long.
string_holder ask_output_file(const std::string& default_name, std::istream& in, std::ostream& out);

// The same for a file that opens with fopen mode "r"; a folder does not count as a file.
string_holder ask_input_file(const std::string& default_name, std::istream& in, std::ostream& out);
