#include "core/text_file.h"

#include <cstring>
#include <string>

#include "core/failure.h"
#include "core/output_file.h"
#include "core/stop.h"

bool text_input_file::folding_buffer::open(const char* path) {
    setg(data_, data_, data_);
    // A folder opens for reading on Linux but not on Windows, and a FIFO's open waits for a
    // writer: neither is a file to read here.
    if (exists_but_not_plain(path)) return false;
    return file_.open(path, std::ios::in | std::ios::binary) != nullptr;
}

void text_input_file::folding_buffer::close() {
    file_.close();
    setg(data_, data_, data_);
}

text_input_file::folding_buffer::int_type text_input_file::folding_buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!file_.is_open()) return traits_type::eof();
    std::streamsize got = file_.sgetn(data_, capacity);
    if (got <= 0) return traits_type::eof();
    // Text between carriage returns moves as a whole: most files hold none, and then nothing
    // moves. A carriage return at the end of the chunk is decided by the next byte of the file.
    const std::size_t size = std::size_t(got);
    std::size_t out = 0;
    std::size_t i = 0;
    while (i < size) {
        const void* found = std::memchr(data_ + i, '\r', size - i);
        const std::size_t run_end =
            found ? std::size_t(static_cast<const char*>(found) - data_) : size;
        if (out != i) std::memmove(data_ + out, data_ + i, run_end - i);
        out += run_end - i;
        i = run_end;
        if (i == size) break;
        const bool next_is_feed =
            i + 1 < size ? data_[i + 1] == '\n' : file_.sgetc() == traits_type::to_int_type('\n');
        if (!next_is_feed) data_[out++] = '\r';
        ++i;
    }
    setg(data_, data_, data_ + out);
    return out > 0 ? traits_type::to_int_type(*gptr()) : underflow();
}

text_input_file::text_input_file() : std::istream(nullptr) { init(&buffer_); }

text_input_file::text_input_file(const char* path) : text_input_file() { open(path); }

text_input_file::~text_input_file() = default;

void text_input_file::open(const char* path) {
    if (buffer_.open(path))
        clear();
    else
        setstate(std::ios::failbit);
}

void text_input_file::close() { buffer_.close(); }

void skip_past(char c, std::istream& in, const char* file_name) {
    using traits = std::istream::traits_type;
    for (;;) {
        poll_stop();
        const auto got = in.get();
        if (traits::eq_int_type(got, traits::eof()))
            raise_built_text(std::string("Unexpected end of file '") + file_name + "'");
        if (traits::to_char_type(got) == c) return;
    }
}
