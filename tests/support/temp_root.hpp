// The directory that every scratch file of the tests goes under:
// TEST_TMPDIR when it is set, else TMPDIR, else /tmp; taken once, as an
// absolute path, so that a test that changes its working directory does
// not move it. No test framework here: the fuzz harness uses it too.
#pragma once

#include <cstdlib>
#include <filesystem>

namespace support {

inline const std::filesystem::path& temp_root() {
  static const std::filesystem::path root = [] {
    for (const char* var : {"TEST_TMPDIR", "TMPDIR"}) {
      const char* v = std::getenv(var);
      if (v != nullptr && *v != '\0') return std::filesystem::absolute(v);
    }
    return std::filesystem::path("/tmp");
  }();
  return root;
}

} // namespace support
