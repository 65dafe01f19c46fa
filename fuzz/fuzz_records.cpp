// libFuzzer entry: the fixed-field record reader (and writer) on arbitrary record bytes.
// A finding is an abort with what was wrong, or a sanitizer report.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/harness.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  const std::string problem = yagi::fuzz::check_records(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "finding: %s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
