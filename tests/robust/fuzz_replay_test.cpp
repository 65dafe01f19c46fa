// The fuzzers' harness run in the test suite: its checks catch what they
// are meant to catch, repeated in-process runs start afresh (routine chain,
// channels, blocks), and the seed inputs made of the fixtures, a table of
// hostile inputs and every saved regression input pass its checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harness.hpp"

namespace {

namespace fs = std::filesystem;
using yagi::fuzz::check_inyag;
using yagi::fuzz::check_records;
using yagi::fuzz::PART_MARK;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string records_of(char layout, const std::string& bytes) {
  return check_records(reinterpret_cast<const std::uint8_t*>((layout + bytes).data()),
                       bytes.size() + 1);
}

std::string inyag_of(const std::string& bytes) {
  return check_inyag(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

const std::string TITLE = "3 element test antenna\r\n";
const std::string ANTENNA = TITLE +
                            "14.0 14.175 14.35 MHZ\r\n3 ELEMENTS MILLIMETERS\r\n"
                            "DIAMETER 20\r\n0 5300\r\n2000 5000\r\n4500 4700\r\n";

TEST(HarnessChecks, ReportShape) {
  struct Case {
    const char* report;
    bool sound;
  } cases[] = {
      {"\r\nEnd of file, File=CONFIG.DAT, Unit=5, Record=1, Position=0 in INYAG\r\n"
       "Called by RUV\r\n", true},
      {"\r\nInvalid floating-point operation in RUV\r\n", true},
      {"End of file in INYAG\r\nCalled by RUV\r\n", false},      // no CR LF first
      {"\r\nEnd of file in INYAG\r\nCalled by RUV", false},      // none last
      {"\r\nEnd of file\r\n", false},                            // no routine
      {"\r\nEnd of file in MAIN\r\n", false},                    // unknown routine
      {"\r\nEnd of file in INYAG\r\n", false},                   // chain without RUV
      {"\r\nEnd of file in INYAG\r\nCalled by RUV\r\nmore\r\n", false},
      {"\r\nEnd of file in INYAG\r\nCalled by GEOM\r\n", false}, // not ended by RUV
  };
  for (const Case& c : cases)
    EXPECT_EQ(yagi::fuzz::report_problem(c.report).empty(), c.sound) << c.report;
  const std::string long_line = "\r\n" + std::string(81, 'x') + " in RUV\r\n";
  EXPECT_FALSE(yagi::fuzz::report_problem(long_line).empty());
}

// A run left by the long jump must not leave its routines on the chain nor
// its channels open: the same faulting input gives the same report again.
TEST(HarnessChecks, RepeatedRunsStartAfresh) {
  const std::string in = ANTENNA + PART_MARK + "    1   3.0X\r\n" + PART_MARK +
                         "    1.0000    0.1000    1.0000    0.0100   50.0000\r\n";
  const std::string want =
      "\r\nInvalid number, File=CONFIG.DAT, Unit=5, Record=1, Position=12 in INYAG\r\n"
      "Called by RUV\r\n";
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(inyag_of(in), "");
    EXPECT_EQ(yagi::fuzz::last_status(), 4);
    EXPECT_EQ(yagi::fuzz::last_report(), want) << "run " << k;
  }
  // A sound input after the faults reads and returns.
  EXPECT_EQ(inyag_of(ANTENNA), "");
  EXPECT_EQ(yagi::fuzz::last_status(), -1);
  EXPECT_EQ(yagi::fuzz::last_report(), "");
  EXPECT_NE(yagi::fuzz::last_console().find("N,POS,LEN,RAD  3"), std::string::npos);
}

// A value out of range while reading is an arithmetic fault of the read,
// and the next run reads normally again.
TEST(HarnessChecks, RangeFaultInARunIsAReport) {
  EXPECT_EQ(records_of('\7', "1e309\r\n"), "");
  EXPECT_EQ(yagi::fuzz::last_status(), 4);
  EXPECT_EQ(yagi::fuzz::last_report(), "\r\nInvalid floating-point operation in RUV\r\n");
  EXPECT_EQ(records_of('\7', "2.5\r\n"), "");
  EXPECT_EQ(yagi::fuzz::last_status(), 4); // the end of the file after it
  EXPECT_EQ(yagi::fuzz::last_report().rfind("\r\nEnd of file, File=IN.DAT, Unit=5, Record=2", 0), 0u);
}

TEST(FuzzInputs, HostileRecords) {
  struct Case {
    char layout;
    const char* bytes;
  } cases[] = {
      {0, "2,3.0,2.0,4.0,0.5\r\n"},
      {0, "12345,3.5\r\n"},
      {0, "99999999999\r\n"},        // beyond 32 bits
      {0, "-2147483648\r\n"},
      {1, "1e-400    1e400\r\n"},
      {1, "4.9E-324\r\n"},
      {2, "1.5+2 1.5D2,1.5e+2\r\n"},
      {2, "-.5-.5\r\n"},
      {3, "\x1a"},
      {3, "   3\r"},
      {4, "line one\nline two\r\n"},
      {5, "short\r"},
      {6, "1,2,3,4.5,-6.5\r\n"},
      {7, "123456789012345678901234567890\r\n"},
      {7, "1234567890123456789012345678901\r\n"}, // 31 digits
      {7, "999999999999999999999E287\r\n"},
      {7, "0.1E-307\r\n"},
      {7, "1E32768\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(records_of(c.layout, c.bytes), "") << int(c.layout) << " " << c.bytes;
}

TEST(FuzzInputs, HostileAntennaDescriptions) {
  std::string many = TITLE + "144 MHZ\r\n45 ELEMENTS MILLIMETERS\r\nDIAMETER 6\r\n";
  for (int i = 0; i < 45; ++i) many += std::to_string(100 * i) + " 500\r\n";
  const std::string cases[] = {
      "",
      TITLE,
      TITLE + "14 MHZ\r\n99999999999 ELEMENTS MILLIMETERS\r\n",
      TITLE + "14 MHZ\r\n46 ELEMENTS MILLIMETERS\r\n",
      TITLE + "14 MHZ\r\n0 ELEMENTS INCHES\r\n0\r\n5 5\r\n",
      TITLE + std::string(80, '9') + "\r\n",
      TITLE + "14 MHZ\r\n3 ELEMENTS MILLIMETERS\r\n\x1a",
      TITLE + "14.0 14.175 14.35 MHZ\n3 ELEMENTS MILLIMETERS\n",
      many,
      many + PART_MARK + "   37   1.0\r\n" + PART_MARK,
      ANTENNA + PART_MARK + "   -5   1e300\r\n" + PART_MARK + "1e309\r\n",
      ANTENNA + PART_MARK + "    2\r\n1 2\r\n",
  };
  for (const std::string& c : cases) EXPECT_EQ(inyag_of(c), "") << c;
}

// The seed inputs of the fuzzers: every fixture and example run directory.
std::vector<fs::path> fixture_dirs() {
  std::vector<fs::path> dirs;
  const fs::path root(YAGI_SOURCE_DIR);
  for (const fs::path& base :
       {root / "examples", root / "tests/robust/fixtures", root / "tests/e2e/fixtures",
        root / "tests/optimiser/fixtures"}) {
    if (!fs::is_directory(base)) continue;
    for (const auto& e : fs::directory_iterator(base))
      if (fs::exists(e.path() / "INPUT.YAG")) dirs.push_back(e.path());
  }
  return dirs;
}

TEST(FuzzInputs, FixturesAsSeeds) {
  const auto dirs = fixture_dirs();
  ASSERT_GE(dirs.size(), 3u);
  for (const fs::path& d : dirs) {
    SCOPED_TRACE(d.string());
    const std::string in = slurp(d / "INPUT.YAG"), cfg = slurp(d / "CONFIG.DAT"),
                      wts = slurp(d / "WEIGHTS.DAT");
    EXPECT_EQ(inyag_of(in + PART_MARK + cfg + PART_MARK + wts), "");
    EXPECT_EQ(yagi::fuzz::last_status(), -1) << yagi::fuzz::last_report();
    const std::pair<char, const std::string*> recs[] = {
        {0, &cfg}, {1, &cfg}, {2, &wts}, {4, &in}, {5, &in}, {6, &cfg}, {7, &wts}};
    for (const auto& [layout, bytes] : recs)
      EXPECT_EQ(records_of(layout, *bytes), "") << int(layout);
  }
}

// Inputs that the fuzzers once found faults with, kept as regressions.
TEST(FuzzInputs, SavedRegressions) {
  const fs::path root = fs::path(YAGI_SOURCE_DIR) / "fuzz/regressions";
  int replayed = 0;
  for (const char* target : {"records", "inyag"}) {
    if (!fs::is_directory(root / target)) continue;
    for (const auto& e : fs::directory_iterator(root / target)) {
      const std::string b = slurp(e.path());
      const auto* p = reinterpret_cast<const std::uint8_t*>(b.data());
      const std::string problem = std::string(target) == "records"
                                      ? check_records(p, b.size())
                                      : check_inyag(p, b.size());
      EXPECT_EQ(problem, "") << e.path();
      ++replayed;
    }
  }
  EXPECT_GE(replayed, 2);
}

} // namespace
