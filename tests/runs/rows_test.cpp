// The table rows of the two sweeps written from set results: field layout,
// console line control, the order console-then-file, and the reflection
// coefficient of exactly 0 that fails while the console row is formed.
#include <gtest/gtest.h>

#include "model/blocks.hpp"
#include "runs/sweep.hpp"
#include "runs_helpers.hpp"
#include "support/console.hpp"
#include "runend/fault.hpp"
#include "textio/harness_hooks.hpp"
#include "textio/records.hpp"

using namespace runs_test;
using namespace yagi;
using model::scalrs;

namespace {

class Rows : public ::testing::Test {
protected:
  void SetUp() override { model::reset_blocks(); }
  void TearDown() override { textio::close(textio::CH_OUTPUT); }
  Scratch scratch;
};

struct RowCase {
  double fmhz, dist, gain, eff, zre, zim, bfrat;
  const char* freq_row;
  const char* stack_row;
};

// Values chosen so that every figure is known by hand: gain 2 is 3.0103 dB,
// a back/front ratio of 0.1 is 10 dB, 25 ohm gives RHO 1/3 and SWR 2,
// -10 ohm gives RHO 1.5 and SWR -5.
const RowCase kRows[] = {
    {14.0, 2.5, 2.0, 0.9, 25.0, 0.0, 0.1,
     "   14.00   3.0103  90.000   25.00    0.00   10.0   2.00   -9.542",
     "   2.50   14.00   3.0103  90.000   25.00    0.00   10.0   2.00"},
    {144.3, 1.75, 0.5, 1.0, -10.0, 0.0, 2.0,
     "  144.30  -3.0103 100.000  -10.00    0.00   -3.0  -5.00    3.522",
     "   1.75  144.30  -3.0103 100.000  -10.00    0.00   -3.0  -5.00"},
    // A frequency of 10000 MHz and a distance of 1000 m fill their fields,
    // so their first digit reaches the console's line-control column.
    {10000.0, 1000.0, 2.0, 0.9, 100.0, -50.0, 0.1,
     "10000.00   3.0103  90.000  100.00  -50.00   10.0   2.62   -6.990",
     "1000.0010000.00   3.0103  90.000  100.00  -50.00   10.0   2.62"},
};

void set_results(const RowCase& c) {
  model::anthdr.fmhz = c.fmhz;
  model::layout.dist = c.dist;
  scalrs.gain = c.gain;
  scalrs.eff = c.eff;
  scalrs.zre = c.zre;
  scalrs.zim = c.zim;
  scalrs.bfrat = c.bfrat;
}

// The screen form of a record whose first character is "1": a new page.
std::string shown(const std::string& rec) {
  if (rec[0] == '1') return "\r\n\f" + rec.substr(1);
  return "\r\n" + rec.substr(1);
}

// Each sweep's rows go to the console first, then to the file, with the
// row layout of that sweep.
TEST_F(Rows, RowsToConsoleAndFile) {
  struct Sweep {
    const char* file;
    void (*write_row)();
    const char* RowCase::*row;
    std::size_t width;
  } sweeps[] = {
      {"FREQ.DAT", runs::write_freq_row, &RowCase::freq_row, 64},
      {"STACK.DAT", runs::write_stack_row, &RowCase::stack_row, 62},
  };
  for (const Sweep& w : sweeps) {
    SCOPED_TRACE(w.file);
    textio::open(textio::CH_OUTPUT, w.file, false);
    std::string want_console;
    const std::string console = support::console_output([&] {
      for (const auto& c : kRows) {
        set_results(c);
        w.write_row();
        want_console += shown(c.*w.row);
      }
    });
    textio::close(textio::CH_OUTPUT);
    const auto recs = file_records(w.file);
    ASSERT_EQ(recs.size(), std::size(kRows));
    for (std::size_t i = 0; i < recs.size(); ++i) {
      EXPECT_EQ(recs[i], kRows[i].*w.row);
      EXPECT_EQ(recs[i].size(), w.width);
    }
    EXPECT_EQ(console, want_console);
  }
}

// A matched feed (50 + j0 ohm) makes the logarithm of RHO fail while the
// console row is formed: the run ends with the report, and neither the
// console nor the file receives a row for that point; the row before it
// stays in the file.
TEST_F(Rows, ReflectionOfExactlyZeroEndsTheFrequencyRun) {
  EXPECT_EXIT(
      {
        const support::Redirect console("console.out");
        runend::install_fault_handlers();
        runend::RoutineScope outer("RUV");
        runend::RoutineScope scope("GETFRE");
        textio::open(textio::CH_OUTPUT, "FREQ.DAT", false);
        set_results(kRows[0]);
        runs::write_freq_row();
        set_results(kRows[1]);
        model::anthdr.fmhz = 77.77;
        scalrs.zre = 50.0;
        scalrs.zim = 0.0;
        runs::write_freq_row();
        std::exit(99);
      },
      ::testing::ExitedWithCode(4), "GETFRE");
  EXPECT_EQ(file_records("FREQ.DAT"),
            std::vector<std::string>{kRows[0].freq_row});
  const std::string console = slurp("console.out");
  EXPECT_EQ(console.find("77.77"), std::string::npos) << console;
  EXPECT_NE(console.find(std::string(kRows[0].freq_row).substr(1)),
            std::string::npos);
}

// The stacking sweep forms no RHO in dB: a matched feed is an ordinary row.
TEST_F(Rows, MatchedFeedIsAnOrdinaryStackRow) {
  textio::open(textio::CH_OUTPUT, "STACK.DAT", false);
  set_results(kRows[0]);
  scalrs.zre = 50.0;
  (void)support::console_output(runs::write_stack_row);
  textio::close(textio::CH_OUTPUT);
  EXPECT_EQ(file_records("STACK.DAT"),
            std::vector<std::string>{
                "   2.50   14.00   3.0103  90.000   50.00    0.00   10.0   1.00"});
}

} // namespace
