#pragma once
// Output files of the computations. Each is checked where it is opened and where it is closed,
// so that a result that never reached the disk cannot end in success.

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
