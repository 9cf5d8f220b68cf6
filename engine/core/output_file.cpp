/*
 * Opens, closes and paces the output files of the computations, throwing a fixed text when a check
 * fails. refuse_input_as_output has to come before open_output, which truncates and would empty
 * the input. While the file grows, write_behind follows it through a second, read-only descriptor.
 */
#include "core/output_file.h"

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <locale>

#include "core/stop.h"
#include "core/texts.h"

bool exists_but_not_plain(const char* path) {
    std::error_code ignored;
    const std::filesystem::file_status status = std::filesystem::status(path, ignored);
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
    // close() writes out what the stream still buffers and sets failbit if that fails; earlier
    // failures also show in fail(), since their bits stay set.
    out.close();
    if (out.fail()) throw texts::output_not_written;
}

#if defined(__linux__)
namespace {
constexpr std::uint64_t behind_range = std::uint64_t(1) << 20;
constexpr std::uint64_t behind_wait_step = behind_range / 4;
constexpr std::uint64_t behind_lag = 8;
}  // namespace

write_behind::write_behind(const char* path)
    : fd_(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}

write_behind::~write_behind() {
    if (fd_ >= 0) ::close(fd_);
}

void write_behind::written(std::uint64_t bytes) {
    if (fd_ < 0) return;
    // bytes is a running total and must not fall below started_, or the unsigned difference would
    // wrap. A rest under a megabyte waits for a later call.
    while (bytes - started_ >= behind_range) {
        if (stop_flag.load(std::memory_order_relaxed)) return;
        sync_file_range(fd_, off64_t(started_), off64_t(behind_range), SYNC_FILE_RANGE_WRITE);
        started_ += behind_range;
        if (started_ < (behind_lag + 1) * behind_range) continue;
        // Once started_ reaches 9 MiB, waited is 0: the first megabyte is awaited in four steps of
        // 256 KiB.
        const std::uint64_t waited = started_ - (behind_lag + 1) * behind_range;
        for (std::uint64_t at = waited; at < waited + behind_range; at += behind_wait_step) {
            if (stop_flag.load(std::memory_order_relaxed)) return;
            sync_file_range(
                fd_, off64_t(at), off64_t(behind_wait_step),
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        }
    }
}
#else
write_behind::write_behind(const char*) {}

write_behind::~write_behind() = default;

void write_behind::written(std::uint64_t) {}
#endif
