#include "core/prompts.h"

#include <climits>
#include <cstdio>
#include <filesystem>

namespace {
// One answer line: at most 999 characters before the line feed.
constexpr std::streamsize answer_buffer = 1000;

std::string read_answer(std::istream& in) {
    char line[answer_buffer];
    in.getline(line, answer_buffer);
    if (in.fail()) {
        // Nothing taken: the input has ended or failed. Something taken: the buffer filled up
        // before the line feed.
        if (in.gcount() == 0) throw prompt_texts::input_ended;
        throw prompt_texts::answer_too_long;
    }
    return line;
}

bool opens_as_file(const char* path, const char* mode) {
    std::FILE* file = std::fopen(path, mode);
    if (file == nullptr) return false;
    std::fclose(file);
    // fopen takes a folder for reading on Linux, not on Windows.
    std::error_code ignored;
    return !std::filesystem::is_directory(path, ignored);
}

string_holder ask_file(const std::string& default_name, std::istream& in, std::ostream& out,
                       const char* mode) {
    for (;;) {
        if (!default_name.empty()) out << "[ default = " << default_name << " ] " << std::flush;
        std::string name = read_answer(in);
        if (name.empty()) name = default_name;
        string_holder path("workspace/" + name);
        if (opens_as_file(path.c_str(), mode)) return path;
    }
}
}  // namespace

int read_int_in_range(std::istream& in, int low, int high) {
    for (;;) {
        in >> std::ws;
        if (!in.good()) throw prompt_texts::input_ended;
        int value = 0;
        in >> value;
        if (in.fail()) {
            // The digits of a number too large for an int have been taken; it is out of range.
            if (value != INT_MAX && value != INT_MIN) throw prompt_texts::number_expected;
            in.clear(in.rdstate() & ~std::ios::failbit);
            continue;
        }
        if (low <= value && value <= high) return value;
    }
}

string_holder ask_output_file(const std::string& default_name, std::istream& in,
                              std::ostream& out) {
    return ask_file(default_name, in, out, "w");
}

string_holder ask_input_file(const std::string& default_name, std::istream& in, std::ostream& out) {
    return ask_file(default_name, in, out, "r");
}
