#pragma once
// The characters of the engine's text formats: where a reader takes them from and which of them
// separate entries. Readers are templates over the source (peek() the next character or
// end_of_text, skip() it, next() both at once, poll() for a stop where the reader's own polls
// are too far apart for it), so that a stream and text in memory read through the same code.

#include <istream>
#include <streambuf>
#include <string>

#include "core/stop.h"
#include "core/texts.h"

inline constexpr int end_of_text = std::char_traits<char>::eof();

// The white space of the classic locale: what std::ws and `in >> int` skip, and what lies
// between the entries of a matrix.
inline bool is_white(int c) {
    return c == ' ' || unsigned(c - '\t') < 5u;
}

inline bool is_digit(int c) {
    return unsigned(c - '0') < 10u;
}

[[noreturn]] inline void raise_illegal_entries() {
    throw texts::illegal_entries;
}

// A stream's text straight from its buffer (none reads as an empty text). Running into the end
// sets the end-of-file state of `marked`, if given: that state is how a list's reader tells its
// end from a bad record.
class stream_text {
  public:
    stream_text(std::streambuf* buffer, std::istream* marked) : buffer_(buffer), marked_(marked) {}

    int peek() { return ended(buffer_ ? buffer_->sgetc() : end_of_text); }
    void skip() { buffer_->sbumpc(); }
    int next() { return ended(buffer_ ? buffer_->sbumpc() : end_of_text); }
    // Nothing else sees a stop while a stream is read.
    void poll() const { poll_stop(); }

  private:
    int ended(int c) {
        if (c == end_of_text && marked_) marked_->setstate(std::ios::eofbit);
        return c;
    }

    std::streambuf* buffer_;
    std::istream* marked_;
};

// Text in memory, from begin to end.
class text_span {
  public:
    text_span(const char* begin, const char* end) : p_(begin), end_(end) {}
    int peek() const { return p_ < end_ ? (unsigned char)*p_ : end_of_text; }
    void skip() { ++p_; }
    int next() { return p_ < end_ ? (unsigned char)*p_++ : end_of_text; }
    // Text in memory is short enough to read between the caller's polls.
    void poll() const {}
    // The text not yet read, for a reader that takes many characters at once.
    const char* here() const { return p_; }
    const char* end() const { return end_; }
    void move_to(const char* p) { p_ = p; }

  private:
    const char* p_;
    const char* end_;
};

template <class Text>
int next_non_white(Text& text) {
    for (;;) {
        const int c = text.next();
        if (!is_white(c)) return c;
    }
}
