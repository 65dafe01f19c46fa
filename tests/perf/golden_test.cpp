// Whole runs of the program keep every byte: each fixture directory holds the
// four input files and, in expected/, the console output and the output file
// of a run, recorded from the program before its speed work. Modes 0 to 3,
// single antennas and stacks (offsets on both axes, side by side on one
// line, different radii, the 108-unknown stack).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_helpers.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path FIXTURES = fs::path(YAGI_SOURCE_DIR) / "tests/perf/fixtures";

// Where two byte strings first differ, with the record around it.
std::string first_difference(const std::string& got, const std::string& want) {
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  if (i == got.size() && i == want.size()) return "";
  const size_t from = want.rfind('\n', i) == std::string::npos
                          ? 0
                          : want.rfind('\n', i) + 1;
  auto around = [&](const std::string& s) {
    return from < s.size() ? s.substr(from, 100) : std::string("<end>");
  };
  return "first difference at byte " + std::to_string(i) + " (lengths " +
         std::to_string(got.size()) + " and " + std::to_string(want.size()) +
         ")\n got: " + around(got) + "\nwant: " + around(want);
}

class Golden : public ::testing::TestWithParam<const char*> {};

TEST_P(Golden, SameBytes) {
  const fs::path fix = FIXTURES / GetParam();
  ASSERT_TRUE(fs::exists(fix / "expected/stdout")) << fix;
  e2e::RunDir dir;
  for (const char* f : {"INPUT.YAG", "CONFIG.DAT", "WEIGHTS.DAT", "MODE.DAT"})
    fs::copy_file(fix / f, dir / f);
  const e2e::Result r = dir.run(120);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  const std::string want = e2e::slurp(fix / "expected/stdout");
  EXPECT_TRUE(r.out == want) << "console: " << first_difference(r.out, want);
  int files = 0;
  for (const auto& e : fs::directory_iterator(fix / "expected")) {
    const std::string name = e.path().filename().string();
    if (name == "stdout") continue;
    ++files;
    ASSERT_TRUE(fs::exists(dir / name)) << name << " not written";
    const std::string got = e2e::slurp(dir / name);
    const std::string exp = e2e::slurp(e.path());
    EXPECT_TRUE(got == exp) << name << ": " << first_difference(got, exp);
  }
  EXPECT_EQ(files, 1) << "one output file per run";
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Golden,
    ::testing::Values("single3-mode3", "offset3x4-mode3", "stack18x2-mode3",
                      "stack2x5-mode2", "offset3x4-mode2", "inline3x3-mode2",
                      "inches4-mode1", "offset3x4-mode1", "single3-mode0",
                      "offset2x3-mode0"),
    [](const auto& info) {
      std::string s = info.param;
      for (char& c : s)
        if (c == '-') c = '_';
      return s;
    });

} // namespace
