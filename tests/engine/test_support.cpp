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

scoped_workspace::~scoped_workspace() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(root_, ignored);
    stop_flag = false;
}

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

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool file_exists(const std::string& path) { return fs::exists(path); }
