/*
 * Guards that change process-wide state, namely the current directory, the file size limit and the
 * installed stage watcher, and put it back in their destructors, along with file helpers, a stream
 * buffer that requests a stop and a generator of random input. Stops go through the global
 * stop_flag, which scoped_workspace clears at both ends of its life.
 */
#include "test_support.h"

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sstream>

#include "core/stop.h"

namespace fs = std::filesystem;

scoped_workspace::scoped_workspace() : previous_(fs::current_path()) {
    std::random_device seed;
    root_ = fs::temp_directory_path() / ("kavrel-test-" + std::to_string(seed()));
    fs::create_directories(root_ / "workspace" / "extensions");
    fs::create_directories(root_ / "workspace" / "cliques");
    fs::create_directories(root_ / "workspace" / "isomorphisms");
    fs::current_path(root_);
    stop_flag = false;
}

// Leaves the folder before removing it. The error_code overloads keep the destructor from
// throwing.
scoped_workspace::~scoped_workspace() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(root_, ignored);
    stop_flag = false;
}

// The signal is ignored before the limit drops, since its default action ends the process. Only
// the soft limit changes, so it can be raised again without privileges.
file_size_limit::file_size_limit(unsigned long bytes) {
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    previous_soft_ = limit.rlim_cur;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
}

file_size_limit::~file_size_limit() {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previous_soft_;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous_handler_);
}

void write_file(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// A missing file gives an empty string, just as an empty one does.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool file_exists(const std::string& path) {
    return fs::exists(path);
}

line_stop_buffer::int_type line_stop_buffer::overflow(int_type c) {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    text.push_back(traits_type::to_char_type(c));
    if (c == '\n' && --lines_left_ == 0) stop_flag = true;
    return c;
}

// Goes through overflow so that line feeds inside a block are counted too.
std::streamsize line_stop_buffer::xsputn(const char* s, std::streamsize n) {
    for (std::streamsize k = 0; k < n; ++k) overflow(traits_type::to_int_type(s[k]));
    return n;
}

stage_watch::stage_watch(int stage, long poll, std::function<void()> act)
    : stage_(stage), poll_(poll), act_(std::move(act)) {
    installed_stage_watcher = this;
}

stage_watch::~stage_watch() {
    installed_stage_watcher = nullptr;
    polls_before_stop = 0;
}

// Only the first entry into the stage counts; `act_` takes precedence over the poll count.
void stage_watch::stage_entered(int stage) {
    if (stage != stage_ || entered_) return;
    entered_ = true;
    if (act_)
        act_();
    else if (poll_ > 0)
        polls_before_stop = poll_;
    else
        stop_flag = true;
}

real_matrix random_star_complement(std::mt19937& random, int t, bool reals) {
    real_matrix h(t, 0);
    std::uniform_real_distribution<double> real(-2, 2);
    for (int i = 1; i <= t; ++i)
        for (int j = i + 1; j <= t; ++j) {
            // Row 1 keeps to 0 and 1, because the reader takes it digit by digit.
            const bool other = reals && i > 1 && random() % 4 == 0;
            h.element(i, j) = other ? static_cast<long double>(real(random)) : random() % 2;
        }
    return h;
}
