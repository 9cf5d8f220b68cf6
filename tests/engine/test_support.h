#pragma once
// Helpers shared by the engine tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>
#include <streambuf>
#include <string>
#include <vector>

#include "core/parallel.h"
#include "core/progress_sink.h"
#include "core/stop.h"
#include "matrices/real_matrix.h"

// A test run once per worker count, its parameter; each run starts and ends with one worker per
// core and no stop request.
class on_workers : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override {
        set_worker_count(GetParam());
        stop_flag = false;
    }
    void TearDown() override {
        set_worker_count(0);
        stop_flag = false;
    }
};

// A progress sink that keeps the log as the window would show it.
class recording_sink : public progress_sink {
  public:
    void append_line(const std::string& text) override { lines.push_back(text); }
    void undo_line() override {
        if (!lines.empty()) lines.pop_back();
    }
    std::vector<std::string> lines;
};

// Makes a fresh folder with workspace/{extensions,cliques,isomorphisms}, makes it the current
// directory for the test's lifetime, and removes it afterwards.
class scoped_workspace {
  public:
    scoped_workspace();
    ~scoped_workspace();
    scoped_workspace(const scoped_workspace&) = delete;
    scoped_workspace& operator=(const scoped_workspace&) = delete;

    const std::filesystem::path& root() const { return root_; }

  private:
    std::filesystem::path previous_;
    std::filesystem::path root_;
};

// A full disk, for this process: while it lives, a write that would make any file larger than
// `bytes` fails (EFBIG) instead of stopping the process.
class file_size_limit {
  public:
    explicit file_size_limit(unsigned long bytes);
    ~file_size_limit();
    file_size_limit(const file_size_limit&) = delete;
    file_size_limit& operator=(const file_size_limit&) = delete;

  private:
    unsigned long previous_soft_;
    void (*previous_handler_)(int);
};

void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

// Runs f and returns the zero-terminated text it throws, or "<no failure>".
template <typename F>
std::string thrown_text(F&& f) {
    try {
        f();
    } catch (const char* text) {
        return text;
    }
    return "<no failure>";
}

// Same for the std::string failures of the matrix classes.
template <typename F>
std::string thrown_string(F&& f) {
    try {
        f();
    } catch (const std::string& text) {
        return text;
    }
    return "<no failure>";
}

// Collects what is written and sets the stop flag as soon as the given number of lines is
// complete, so a stop falls at a known point of a computation.
class line_stop_buffer : public std::streambuf {
  public:
    explicit line_stop_buffer(long lines) : lines_left_(lines) {}
    std::string text;

  protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;

  private:
    long lines_left_;
};

// While it lives, requests a stop (or does `act` instead) when a computation enters `stage`, or
// at the poll-th poll after that, counting every thread's polls: the poll that sees the request
// first is that one. One at a time.
class stage_watch : public stage_watcher {
  public:
    template <class Stage>
    explicit stage_watch(Stage stage, long poll = 0) : stage_watch(int(stage), poll, {}) {}
    template <class Stage>
    stage_watch(Stage stage, std::function<void()> act)
        : stage_watch(int(stage), 0, std::move(act)) {}
    ~stage_watch() override;
    stage_watch(const stage_watch&) = delete;
    stage_watch& operator=(const stage_watch&) = delete;

    void stage_entered(int stage) override;

  private:
    stage_watch(int stage, long poll, std::function<void()> act);

    const int stage_;
    const long poll_;
    std::function<void()> act_;
    bool entered_ = false;
};

// A random graph on t vertices; with `reals`, some cells right of the diagonal in rows 2 to t
// hold other reals, as the star complement input allows.
real_matrix random_star_complement(std::mt19937& random, int t, bool reals);
