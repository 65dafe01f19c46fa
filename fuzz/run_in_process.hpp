// The in-process run machinery that the checks of fuzz/harness.hpp share:
// a run of a body in the scratch directory with its end caught, the files
// of the scratch directory, the first problem a body found, and the record
// helpers used on what a run wrote.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/files.hpp"

namespace yagi::fuzz::detail {

struct Outcome {
  int status; // -1: the body returned; else the exit status of the end
  std::string err, console;
};

// Makes the scratch directory and the memory files, once per process.
void setup();

// Runs the body in the scratch directory with the traps on. Returns how it
// ended; the record layer is closed and reset afterwards. The body must
// allocate nothing, since a long jump skips every destructor.
Outcome run(void (*body)());

// Notes the first problem that a run body found (bodies may not allocate),
// and gives it back after the run (empty when there was none).
void problem(const char* fmt, double v, int k);
const char* first_problem();

// Files of the scratch directory (setup first).
void put_file(const char* name, const char* data, std::size_t n);
std::string get_file(const char* name);
void remove_file(const char* name);

using support::ends_crlf;

inline std::vector<std::string> lines_of(const std::string& b) {
  return support::split_records(b);
}

} // namespace yagi::fuzz::detail
