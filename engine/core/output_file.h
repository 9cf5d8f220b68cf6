#pragma once
// Output files of the computations. Each is checked where it is opened and where it is closed,
// so that a result that never reached the disk cannot end in success.

#include <cstdint>
#include <fstream>

// Creates or empties path. Binary mode keeps every line end a single line feed on any
// platform; the classic locale keeps numbers free of grouping marks. Throws
// "Warning: Output file can not be created!" when the file cannot be opened, and when path is
// something other than a plain file (a folder, a FIFO, a device, a socket), which would block
// or swallow the results.
std::ofstream open_output(const char* path);

// True when path exists and is not a plain file (links are followed). Such a path is neither
// read nor written: opening a FIFO blocks until another program opens its other end.
bool exists_but_not_plain(const char* path);

// Throws "Warning: Output file can not be the input file!" when output names the file input
// names (the same device and inode: "a", "./a", a hard or symbolic link to it), before either
// is touched.
void refuse_input_as_output(const char* input, const char* output);

// Closes out; throws "Warning: Output file can not be written!" when any write failed.
void close_output(std::ofstream& out);

// Keeps the part of an output file that waits in memory for the disk small while a computation
// writes it fast. With many such pages the kernel holds each write of the file back, for up to
// 200 ms at a time, and a stop request waits for that write. So every megabyte the file grows
// by goes to the disk at once, and the writing waits for the one eight megabytes before it (so
// that the disk always has some in hand), in short steps with a look at the stop flag between:
// a stop cuts the wait short. Does nothing where the system has no such call or path cannot be
// opened again; the file's text is never touched.
class write_behind {
  public:
    explicit write_behind(const char* path);
    ~write_behind();
    write_behind(const write_behind&) = delete;
    write_behind& operator=(const write_behind&) = delete;

    // The file now holds its first `bytes` bytes, written and flushed.
    void written(std::uint64_t bytes);

  private:
    int fd_ = -1;
    std::uint64_t started_ = 0;  // bytes from the start already handed to the disk
};
