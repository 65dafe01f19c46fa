// In-process runs of the record reader and of the antenna description
// reader on arbitrary bytes, for the fuzzers and for the replay of their
// corpus in the tests. A run that ends (stop, fault) comes back here through
// the exit hook; each check returns what is wrong with the run's outcome,
// or an empty string when it is sound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace yagi::fuzz {

// Reads records from the bytes with one of a few layouts (the first byte
// chooses), writes every value read back with fixed and free-form layouts,
// and checks the values and the records written.
std::string check_records(const std::uint8_t* data, std::size_t size);

// Runs the antenna description reader on INPUT.YAG, CONFIG.DAT and
// WEIGHTS.DAT cut from the bytes (see split_inputs), and checks the blocks
// it leaves or the way the run ended.
std::string check_inyag(const std::uint8_t* data, std::size_t size);

// The separator of the three files in an input of check_inyag; a part that
// is missing is replaced by a valid file.
inline constexpr const char* PART_MARK = "\n#=#\n";

// Standard error and console bytes of the last run, and how it ended (-1
// when the body returned, else the exit status).
const std::string& last_report();
const std::string& last_console();
int last_status();

// What is wrong with an error report (empty when it is well formed):
// CR LF first and last, lines of at most 80 characters, a known routine
// after " in ", callers on lines of their own up to the main program.
std::string report_problem(const std::string& err);

} // namespace yagi::fuzz
