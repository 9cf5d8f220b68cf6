#pragma once
// An output buffer that drops what is written and counts one marker character, so a benchmark
// measures the computation and not the disk.

#include <streambuf>

class counting_buffer : public std::streambuf {
public:
    explicit counting_buffer(char marker) : marker_(marker) {}
    long count = 0;

protected:
    int_type overflow(int_type c) override {
        if (c == traits_type::to_int_type(marker_)) ++count;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        for (std::streamsize k = 0; k < n; ++k)
            if (s[k] == marker_) ++count;
        return n;
    }

private:
    char marker_;
};
