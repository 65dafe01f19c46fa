// Whole-program runs that end on a refused number in a fixed-column input
// file (CONFIG.DAT record 1 and its offset records, WEIGHTS.DAT, MODE.DAT):
// the error report names the record and the column of the offending
// character, or, for a form that only the end of its field leaves
// incomplete, the field's last column as read: the comma that ended it, or
// its last column, counted with the blanks that pad a short record.
#include <string>

#include <gtest/gtest.h>

#include "e2e_helpers.hpp"

using namespace e2e;

namespace {

const std::string kMode = "3\r\n";

struct Case {
  const char* what;
  const char* file;    // CONFIG.DAT, WEIGHTS.DAT or MODE.DAT
  std::string bytes;   // its whole content; the other files are sound
  int record, position;
};

const Case kCases[] = {
    // CONFIG.DAT record 1, (I5,4F10.5).
    {"point alone ended by a comma", "CONFIG.DAT", "    1   .,3.0\r\n     0.000     0.000\r\n", 1, 10},
    {"exponent letter ended by a comma", "CONFIG.DAT", "    1  1.5E,\r\n     0.000     0.000\r\n", 1, 12},
    {"point alone in a record that ends", "CONFIG.DAT", "    1   .\r\n     0.000     0.000\r\n", 1, 15},
    {"sign alone as the last field read, after fields ended by commas",
     "CONFIG.DAT", "1,3.0,2.0,-\r\n     0.000     0.000\r\n", 1, 20},
    {"exponent sign cut short in the last field", "CONFIG.DAT",
     "    1   3.00000   2.00000   4.00000   1.5E\r\n     0.000     0.000\r\n", 1, 45},
    {"exponent sign at the last column, digit beyond the field", "CONFIG.DAT",
     "    1   3.00000   2.00000   4.00000     2.5E+7\r\n     0.000     0.000\r\n", 1, 45},
    {"letter in the middle of a field", "CONFIG.DAT", "    1   3.0X0\r\n     0.000     0.000\r\n", 1, 12},
    {"letter before a comma: the letter, not the comma", "CONFIG.DAT",
     "    1  3X.0,\r\n     0.000     0.000\r\n", 1, 9},
    {"point in the integer field", "CONFIG.DAT", "  1.0   3.00000\r\n     0.000     0.000\r\n", 1, 4},
    {"letter after fields ended by commas", "CONFIG.DAT", "1,3.0,2.Y\r\n     0.000     0.000\r\n", 1, 9},
    // CONFIG.DAT offset records, (2F10.3).
    {"sign alone ended by a comma in the second offset record", "CONFIG.DAT",
     "    2   3.00000\r\n     0.000     0.000\r\n     1.000    -,\r\n", 3, 16},
    {"exponent sign cut short by the record end", "CONFIG.DAT",
     "    1   3.00000\r\n  .5-\r\n", 2, 10},
    {"second point after a comma", "CONFIG.DAT", "    1   3.00000\r\n0.5,1.0.0\r\n", 2, 8},
    {"last field cut short", "CONFIG.DAT", "    1   3.00000\r\n     1.000     2.0E\r\n", 2, 20},
    // WEIGHTS.DAT, (5F10.4).
    {"letter in a weight", "WEIGHTS.DAT", "    1.0000    0.1X00\r\n", 1, 18},
    {"sign alone after fields ended by commas", "WEIGHTS.DAT", "1.0,0.1,1.0,0.01,+\r\n", 1, 27},
    {"exponent letter ended by a comma in the last field", "WEIGHTS.DAT",
     "    1.0000    0.1000    1.0000    0.0100   50.E,\r\n", 1, 48},
    {"exponent letter in a record that ends", "WEIGHTS.DAT", "  1.5D\r\n", 1, 10},
    // MODE.DAT, (I4).
    {"sign alone ended by a comma", "MODE.DAT", "-,\r\n", 1, 2},
    {"sign alone in a record that ends", "MODE.DAT", "-\r\n", 1, 4},
    {"sign alone in a last line without its line end", "MODE.DAT", "-", 1, 4},
    {"sign alone in the last column", "MODE.DAT", "   +\r\n", 1, 4},
    {"point before a comma", "MODE.DAT", " 3.,\r\n", 1, 3},
    {"sign after the digit", "MODE.DAT", "1-\r\n", 1, 2},
};

std::string report_of(const Case& c) {
  const std::string chain = std::string(c.file) == "MODE.DAT"
                                ? " in RUV\r\n"
                                : " in INYAG\r\nCalled by RUV\r\n";
  return "\r\nInvalid number, File=" + std::string(c.file) +
         ", Unit=5, Record=" + std::to_string(c.record) +
         ", Position=" + std::to_string(c.position) + chain;
}

TEST(FaultColumn, RefusedNumberInAFixedColumnFile) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.file);
    RunDir d("3el");
    spit(d / "CONFIG.DAT", CONFIG_OF_ONE);
    spit(d / "WEIGHTS.DAT", SOUND_WEIGHTS);
    spit(d / "MODE.DAT", kMode);
    spit(d / c.file, c.bytes);
    const Result r = d.run();
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.err, report_of(c));
    // The run ended in its input: no analysis began.
    EXPECT_FALSE(fs::exists(d / "PATTERN.DAT"));
  }
}

} // namespace
