/*
 * Reads files with every carriage return that directly precedes a line feed removed. The stream
 * delegates to a buffer that pulls raw bytes from a binary filebuf and folds them in place, in
 * underflow for small reads and in xsgetn for large ones. Both take from the same file position,
 * so buffered text has to be used up before a direct read.
 */
#include "core/text_file.h"

#include <algorithm>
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

std::size_t text_input_file::folding_buffer::fold(char* data, std::size_t size) {
    // Text between carriage returns moves as a whole: most files hold none, and then nothing
    // moves. A carriage return at the end of the text is decided by the next byte of the file.
    std::size_t out = 0;
    std::size_t i = 0;
    while (i < size) {
        const void* found = std::memchr(data + i, '\r', size - i);
        const std::size_t run_end =
            found ? std::size_t(static_cast<const char*>(found) - data) : size;
        if (out != i) std::memmove(data + out, data + i, run_end - i);
        out += run_end - i;
        i = run_end;
        if (i == size) break;
        // sgetc peeks without consuming, so a line feed that opens the next chunk is still
        // delivered there. Example: the four bytes a, CR, LF, b become a, LF, b and 3 is returned.
        const bool next_is_feed =
            i + 1 < size ? data[i + 1] == '\n' : file_.sgetc() == traits_type::to_int_type('\n');
        if (!next_is_feed) data[out++] = '\r';
        ++i;
    }
    return out;
}

text_input_file::folding_buffer::int_type text_input_file::folding_buffer::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    if (!file_.is_open()) return traits_type::eof();
    std::streamsize got = file_.sgetn(data_, capacity);
    if (got <= 0) return traits_type::eof();
    const std::size_t out = fold(data_, std::size_t(got));
    setg(data_, data_, data_ + out);
    // Only a one-byte read of a carriage return before a line feed folds to nothing; the retry
    // starts at that line feed, where eof would end the text early.
    return out > 0 ? traits_type::to_int_type(*gptr()) : underflow();
}

std::streamsize text_input_file::folding_buffer::xsgetn(char* s, std::streamsize n) {
    std::streamsize done = 0;
    const std::streamsize held = std::min<std::streamsize>(n, egptr() - gptr());
    if (held > 0) {
        std::memcpy(s, gptr(), std::size_t(held));
        gbump(int(held));
        done = held;
    }
    // Entered only with the buffer drained, so order holds. If 10000 bytes are read and 100 folded
    // away, the last 100 come through underflow.
    while (file_.is_open() && n - done >= std::streamsize(capacity)) {
        const std::streamsize got = file_.sgetn(s + done, n - done);
        if (got <= 0) return done;
        done += std::streamsize(fold(s + done, std::size_t(got)));
    }
    return done < n ? done + std::streambuf::xsgetn(s + done, n - done) : done;
}

// buffer_ is constructed after the istream base, so init attaches it here.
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
        // Compared before narrowing to char, so a 0xFF byte is not mistaken for the end.
        if (traits::eq_int_type(got, traits::eof()))
            raise_built_text(std::string("Unexpected end of file '") + file_name + "'");
        if (traits::to_char_type(got) == c) return;
    }
}
