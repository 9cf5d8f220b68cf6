/*
 * Vets an output path before it is opened and checks the stream once it is closed.
 */
#include "core/output_file.h"

#include <filesystem>
#include <locale>

#include "core/texts.h"

bool exists_but_not_plain(const char* path) {
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
    // A missing path, or one whose status cannot be read, counts as not existing and gives false.
    return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

void refuse_input_as_output(const char* input, const char* output) {
    // equivalent() is false, with an error, when either does not exist: a new output is safe.
    std::error_code ignored;
    if (std::filesystem::equivalent(input, output, ignored)) throw texts::output_is_input;
}

std::ofstream open_output(const char* path) {
    if (exists_but_not_plain(path)) throw texts::output_not_created;
    std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open()) throw texts::output_not_created;
    out.imbue(std::locale::classic());
    return out;
}

void close_output(std::ofstream& out) {
    // The close writes out what is still buffered and clears no earlier error, so the one check
    // below covers every write.
    out.close();
    if (out.fail()) throw texts::output_not_written;
}
