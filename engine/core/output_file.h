#pragma once
// Output files of the computations. Each is checked where it is opened and where it is closed,
// so that a result that never reached the disk cannot end in success.

#include <fstream>

// Creates or empties path. Binary mode keeps every line end a single line feed on any
// platform; the classic locale keeps numbers free of grouping marks. Throws
// "Warning: Output file can not be created!" when the file cannot be opened.
std::ofstream open_output(const char* path);

// Closes out; throws "Warning: Output file can not be written!" when any write failed.
void close_output(std::ofstream& out);
