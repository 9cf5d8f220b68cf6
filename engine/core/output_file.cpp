#include "core/output_file.h"

#include <locale>

#include "core/texts.h"

std::ofstream open_output(const char* path) {
    std::ofstream out(path, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!out.is_open()) throw texts::output_not_created;
    out.imbue(std::locale::classic());
    return out;
}

void close_output(std::ofstream& out) {
    out.close();
    if (out.fail()) throw texts::output_not_written;
}
