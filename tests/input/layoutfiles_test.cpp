// The second half of the reader: CONFIG.DAT and WEIGHTS.DAT read by their
// fixed-field layouts, the refusal of more antennas than the layout tables
// hold, the ends at missing or malformed files, and the design frequency
// with its wave number.
#include <cmath>
#include <string>

#include "reader_harness.hpp"
#include "textio/harness_hooks.hpp"

namespace yagi::input::testing {
namespace {

using model::anthdr;
using model::layout;
using model::scalrs;
using model::weight;

std::string antenna(const std::string& freqline = "14.0 14.175 14.35 MHZ") {
  return crlf({"T", freqline, "2 ELEMENTS MILLIMETERS", "DIAMETER 20",
               "0 5300", "2000 5000"});
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() &&
         s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

using Layouts = ReaderTest;

// The stacking layout as read from the bytes of CONFIG.DAT, offsets of
// antennas 1 to 3 included.
struct GoodConfig {
  const char* name;
  std::string config;
  int nant;
  double dist, dstart, dend, dstep;
  double xant[3], yant[3];
};
const GoodConfig GOOD_CONFIGS[] = {
    // A comma ends a field early and the next one starts right behind it.
    {"commas", crlf({"2,3.0,2.0,4.0,0.5", "0,-0.5", "1.5,.5"}), 2, 3.0, 2.0,
     4.0, 0.5, {0.0, 1.5, 0.0}, {-0.5, 0.5, 0.0}},
    // By columns: implied decimals (5 in record 1, 3 in the offsets) unless
    // a point is written; what follows the last field and further records
    // are not read.
    {"columns with implied decimals",
     crlf({"    2    300000   2.00000       4.0   0.50000JUNK", "1 0",
           "     1.500    -0.500 XYZ", "NOT READ"}),
     2, 3.0, 2.0, 4.0, 0.5, {0.010, 1.5, 0.0}, {0.0, -0.5, 0.0}},
};

TEST_F(Layouts, ConfigRecords) {
  for (const GoodConfig& c : GOOD_CONFIGS) {
    SCOPED_TRACE(c.name);
    model::reset_blocks();
    files(antenna(), c.config);
    run_returning();
    EXPECT_EQ(layout.nant, c.nant);
    EXPECT_EQ(layout.dist, c.dist);
    EXPECT_EQ(layout.dstart, c.dstart);
    EXPECT_EQ(layout.dend, c.dend);
    EXPECT_EQ(layout.dstep, c.dstep);
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(layout.xant(k), c.xant[k - 1]) << k;
      EXPECT_EQ(layout.yant(k), c.yant[k - 1]) << k;
    }
  }
}

// A count of 0 or less reads no offset record (the file has none).
TEST_F(Layouts, NoAntennasReadNoOffsets) {
  for (const char* first : {"    0   3.00000", "   -1   3.00000"}) {
    SCOPED_TRACE(first);
    model::reset_blocks();
    files(antenna(), crlf({first}));
    run_returning();
    EXPECT_EQ(layout.nant, std::string(first).find('-') == std::string::npos
                               ? 0
                               : -1);
    EXPECT_EQ(layout.dist, 3.0);
    EXPECT_EQ(weight.znom, 50.0);
  }
}

// 36 antennas fill the tables exactly.
TEST_F(Layouts, ThirtySixAntennasFillTheTables) {
  std::string config = "   36   1.00000\r\n";
  for (int k = 1; k <= 36; ++k)
    config += std::to_string(k) + ".0,-" + std::to_string(k) + ".5\r\n";
  files(antenna(), config);
  run_returning();
  EXPECT_EQ(layout.nant, 36);
  EXPECT_EQ(layout.xant(1), 1.0);
  EXPECT_EQ(layout.xant(36), 36.0);
  EXPECT_EQ(layout.yant(36), -36.5);
}

// 37 antennas are refused before any offset is stored: in this index-checked
// build a store past the tables would abort instead of stopping.
TEST_F(Layouts, ThirtySevenAntennasAreRefused) {
  std::string config = "   37   1.00000\r\n";
  for (int k = 1; k <= 37; ++k) config += "     1.000     1.000\r\n";
  files(antenna(), config);
  const Ended r = run_ending(0);
  EXPECT_TRUE(ends_with(r.out,
                        "\r\nTOO MANY ANTENNAS IN CONFIG.DAT (AT MOST 36)\r\n"))
      << r.out;
  EXPECT_EQ(r.err, "");
}

// Weights have 4 implied decimals wherever the digits stand in the field.
TEST_F(Layouts, WeightsWithImpliedDecimals) {
  files(antenna(), STACK_OF_ONE,
        crlf({"        25  25      25.0          -1.5e1     50"}));
  run_returning();
  EXPECT_EQ(weight.effwei, 0.0025);
  EXPECT_EQ(weight.zwei, 0.0025);
  EXPECT_EQ(weight.bkwei, 25.0);
  EXPECT_EQ(weight.xzwei, -15.0);
  EXPECT_EQ(weight.znom, 0.005);
}

// The design frequency is the second one unless it is 0 or missing; the
// wave number is (PI + PI)*f/299.8 with both constants single precision
// widened (values to the last bit: 28.5 and 14.35 round differently under
// other orders of the operations).
struct Design {
  const char* freqline;
  int ifr;
  double fmhz;
  double wavek;
};
const Design DESIGNS[] = {
    {"14.0 14.175 14.35 MHZ", 2, 14.175, 0.29707860104509987},
    {"144 MHZ", 1, 144.0, 3.0179413439502207}, // 3.0179413 to eight digits
    {"144 0 146 MHZ", 1, 144.0, 3.0179413439502207},
    {"28.0 28.5 29.0 MHZ", 2, 28.5, 0.5973008909901478},
    // 14.35 read digit by digit is 14.350000000000001.
    {"0 14.35 MHZ", 2, 14.350000000000001, 0.3007462380950394},
    {"0 MHZ", 1, 0.0, 0.0},
};

TEST_F(Layouts, DesignFrequencyAndWaveNumber) {
  for (const Design& c : DESIGNS) {
    SCOPED_TRACE(c.freqline);
    model::reset_blocks();
    files(antenna(c.freqline));
    run_returning();
    EXPECT_EQ(scalrs.ifr, c.ifr);
    EXPECT_EQ(anthdr.fmhz, c.fmhz);
    EXPECT_EQ(scalrs.wavek, c.wavek);
  }
}

// Missing files are created empty and end the run at their first read;
// the files after them are not opened.
TEST_F(Layouts, MissingFileIsCreatedEmptyAndEndsTheRun) {
  struct Case {
    const char* missing;
    const char* config;
    const char* not_opened; // nullptr: none
  } cases[] = {
      {"CONFIG.DAT", "", "WEIGHTS.DAT"},
      {"WEIGHTS.DAT", STACK_OF_ONE.c_str(), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    for (const char* f : {"CONFIG.DAT", "WEIGHTS.DAT"})
      std::filesystem::remove(f);
    files(antenna(), c.config, "");
    const Ended r = run_ending(4);
    const std::string where = std::string(", File=") + c.missing +
                              ", Unit=5, Record=1, Position=0 in INYAG";
    EXPECT_TRUE(ends_with(unwrapped(r.err), where + "Called by RUV"))
        << r.err;
    ASSERT_TRUE(std::filesystem::exists(c.missing));
    EXPECT_EQ(std::filesystem::file_size(c.missing), 0u);
    if (c.not_opened) {
      EXPECT_FALSE(std::filesystem::exists(c.not_opened));
    }
  }
}

// Malformed layouts end with the report naming the record and the column.
struct BadConfig {
  const char* name;
  std::string config;
  const char* where;
};
const BadConfig BAD_CONFIGS[] = {
    // Blanks alone do not separate: "2 3.0" is the I5 field.
    {"values separated by blanks", crlf({"2 3.0 2.0 4.0 0.5"}),
     "Record=1, Position=4"},
    {"letter in an offset record",
     crlf({"    2   3.00000", "     0.000     0.000", "     1.000   0.5X"}),
     "Record=3, Position=17"},
    {"fewer offset records than antennas",
     crlf({"    2   3.00000", "     0.000     0.000"}), "Record=3, Position=0"},
};

TEST_F(Layouts, MalformedConfigEndsWithTheReport) {
  for (const BadConfig& c : BAD_CONFIGS) {
    SCOPED_TRACE(c.name);
    files(antenna(), c.config);
    const Ended r = run_ending(4);
    EXPECT_TRUE(ends_with(unwrapped(r.err),
                          std::string(", File=CONFIG.DAT, Unit=5, ") + c.where +
                              " in INYAGCalled by RUV"))
        << r.err;
  }
}

} // namespace
} // namespace yagi::input::testing
