// The main program through the built executable: the run mode read from
// MODE.DAT (I4, first record only) and the dispatch to the four runs, the
// refusal of other values, and the faults of a missing or malformed file.
// The fixture's stack of 19 two-element antennas is too large for the
// model, so every run ends at its first analysis with "TOO MANY SEGMENTS"
// right after its own opening records: quick, and each mode shows its own.
#include <string>

#include <gtest/gtest.h>

#include "e2e/e2e_helpers.hpp"

using namespace e2e;

namespace {

// What each run shows first on the console after the input echo.
const char* const kOpening[] = {
    "\r\nOPTIMISE FOR 19 ANTENNAS.", // 0
    "\r\n    F     G(dBd)   Effic",   // 1
    "\r\nDist      F     G(dBd)",     // 2
    "\r\nCALCULATE FOR 19 ANTENNAS.", // 3
};
const char* const kFile[] = {nullptr, "FREQ.DAT", "STACK.DAT", "PATTERN.DAT"};

TEST(ModeFile, SelectsTheRun) {
  struct Case {
    const char* mode_dat;
    int mode;
  } cases[] = {
      {"\r\n", 0},            // an empty first record reads as 0
      {"    \r\n", 0},        // so does a blank one
      {"    3\r\n", 0},       // column 5 is not read
      {"   3\r\n", 3},
      {"3\r\n", 3},
      {"3   \r\n", 3},
      {"3,\r\n", 3},          // a comma ends the field
      {"+2\r\n", 2},
      {"   1\r\n", 1},
      {"   3\r\n   1\r\n", 3}, // a second record has no effect
      {"   2", 2},             // a last record without its line end
  };
  for (const auto& c : cases) {
    RunDir d("limit");
    spit(d / "MODE.DAT", c.mode_dat);
    const Result r = d.run();
    EXPECT_EQ(r.status, 0) << c.mode_dat << r.err;
    EXPECT_EQ(r.err, "") << c.mode_dat;
    for (int m = 0; m <= 3; ++m)
      EXPECT_EQ(r.out.find(kOpening[m]) != std::string::npos, m == c.mode)
          << "MODE.DAT " << c.mode_dat << " mode " << m << "\n" << r.out;
    EXPECT_NE(r.out.find("\r\nTOO MANY SEGMENTS"), std::string::npos)
        << c.mode_dat << r.out;
    for (int m = 1; m <= 3; ++m)
      EXPECT_EQ(fs::exists(d / kFile[m]), m == c.mode) << c.mode_dat << m;
  }
}

TEST(ModeFile, OtherValuesAreRefused) {
  for (const char* mode_dat : {"  -1\r\n", "   4\r\n", "  99\r\n"}) {
    RunDir d("limit");
    spit(d / "MODE.DAT", mode_dat);
    const Result r = d.run();
    EXPECT_EQ(r.status, 0) << mode_dat;
    EXPECT_EQ(r.err, "") << mode_dat;
    // The message stands at the start of a new line after the echo, and
    // the console's last line is ended; no run starts.
    const std::string msg = "\r\nERROR IN MODE.DAT\r\n";
    ASSERT_GE(r.out.size(), msg.size());
    EXPECT_EQ(r.out.substr(r.out.size() - msg.size()), msg) << mode_dat;
    for (int m = 0; m <= 3; ++m)
      EXPECT_EQ(r.out.find(kOpening[m]), std::string::npos) << mode_dat;
    for (int m = 1; m <= 3; ++m) EXPECT_FALSE(fs::exists(d / kFile[m]));
  }
}

TEST(ModeFile, MalformedOrEmptyEndsWithTheReport) {
  struct Case {
    const char* mode_dat;
    const char* err_has;
  } cases[] = {
      {"1.0\r\n", "Record=1"}, // a decimal point in an integer field
      {"  x3\r\n", "Record=1"},
      {"", "Record=1, Position=0"}, // no record at all
  };
  for (const auto& c : cases) {
    RunDir d("limit");
    spit(d / "MODE.DAT", c.mode_dat);
    const Result r = d.run();
    EXPECT_EQ(r.status, 4) << c.mode_dat;
    EXPECT_NE(flat(r.err).find("File=MODE.DAT, Unit=5"), std::string::npos)
        << c.mode_dat << r.err;
    EXPECT_NE(flat(r.err).find(c.err_has), std::string::npos) << c.mode_dat << r.err;
    EXPECT_NE(flat(r.err).find(" in RUV"), std::string::npos) << r.err;
    EXPECT_EQ(flat(r.err).find("Called by"), std::string::npos) << r.err;
  }
}

TEST(ModeFile, MissingIsCreatedEmptyAndReported) {
  RunDir d("limit");
  const Result r = d.run();
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(flat(r.err).find("File=MODE.DAT, Unit=5, Record=1, Position=0 in RUV"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(flat(r.err).find("Called by"), std::string::npos) << r.err;
  ASSERT_TRUE(fs::exists(d / "MODE.DAT"));
  EXPECT_EQ(fs::file_size(d / "MODE.DAT"), 0u);
}

// The input files are all read before MODE.DAT, whatever the mode.
TEST(ModeFile, MissingWeightsFailsBeforeTheMode) {
  RunDir d("limit");
  fs::remove(d / "WEIGHTS.DAT");
  spit(d / "MODE.DAT", "   3\r\n");
  const Result r = d.run();
  EXPECT_EQ(r.status, 4);
  EXPECT_NE(flat(r.err).find("File=WEIGHTS.DAT, Unit=5"), std::string::npos) << r.err;
  EXPECT_NE(flat(r.err).find("Called by RUV"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(d / "PATTERN.DAT"));
}

} // namespace
