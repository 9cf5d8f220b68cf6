#pragma once
// What a computation sees of its window: a log that takes one line at a time and can take the
// latest line back. The window implements it; the engine needs nothing else from it.

#include <string>

class progress_sink {
public:
    virtual void append_line(const std::string& text) = 0;
    virtual void undo_line() = 0;

protected:
    ~progress_sink() = default;
};
