#pragma once
// Failure texts that more than one part of the engine raises. The engine fails by throwing
// zero-terminated texts (const char*); the matrix classes throw std::string instead.

namespace texts {
inline constexpr const char* computing_stopped = "Computing stopped";
inline constexpr const char* illegal_entries = "Warning: Illegal entries!";
inline constexpr const char* no_input_file = "Warning: No input file.";
inline constexpr const char* output_not_created = "Warning: Output file can not be created!";
inline constexpr const char* output_not_written = "Warning: Output file can not be written!";
inline constexpr const char* no_extensions = "There is no extensions for given data!";
inline constexpr const char* output_is_input = "Warning: Output file can not be the input file!";
inline constexpr const char* not_enough_memory = "Warning: Not enough memory!";
}  // namespace texts
