// Derived figures, the summary record and the dimension block: values of the
// figures, their faults, and the bytes of the records with their field
// widths and asterisk cases.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "model/blocks.hpp"
#include "runs/report.hpp"
#include "runs_helpers.hpp"
#include "textio/fault.hpp"
#include "textio/records.hpp"

using namespace runs_test;
using namespace yagi;
using model::eltab;
using model::scalrs;

namespace {

class Report : public ::testing::Test {
protected:
  void SetUp() override { model::reset_blocks(); }
  void TearDown() override { textio::close(textio::CH_OUTPUT); }
  Scratch scratch;
};

TEST(DerivedFigures, Values) {
  // Gain and front/back ratio in dB; the front/back figure is positive when
  // the back lobe is the weaker one.
  EXPECT_EQ(runs::gain_db(1.0), 0.0);
  EXPECT_NEAR(runs::gain_db(100.0), 20.0, 1e-13);
  EXPECT_NEAR(runs::gain_db(0.5), -3.0102999566398121, 1e-13);
  EXPECT_NEAR(runs::fb_db(0.01), 20.0, 1e-13);
  EXPECT_NEAR(runs::fb_db(2.0), -3.0102999566398121, 1e-13);
  EXPECT_NEAR(runs::rho_db(0.1), -20.0, 1e-13);
  EXPECT_NEAR(runs::rho_db(1.5), 3.5218251811136247, 1e-13);
}

TEST(DerivedFigures, ReflectionAgainstFiftyOhms) {
  struct Case {
    double zre, zim, rho, swr;
  } cases[] = {
      {50.0, 0.0, 0.0, 1.0},
      {25.0, 0.0, 1.0 / 3.0, 2.0},   // 25 / 75
      {100.0, 0.0, 1.0 / 3.0, 2.0},  // 50 / 150
      {50.0, 50.0, std::sqrt(2500.0 / 12500.0), 0.0},
      {-10.0, 0.0, 1.5, -5.0},       // negative resistance: RHO above 1
  };
  for (const auto& c : cases) {
    const double rho = runs::rho50(c.zre, c.zim);
    EXPECT_NEAR(rho, c.rho, 1e-15) << c.zre << " " << c.zim;
    if (c.swr != 0.0) {
      EXPECT_NEAR(runs::swr(rho), c.swr, 1e-14) << c.zre;
    }
  }
  // A purely reactive feed gives RHO of exactly 1, whatever the reactance.
  EXPECT_EQ(runs::rho50(0.0, 17.25), 1.0);
  // The target resistance of the merit values takes no part.
  model::weight.znom = 25.0;
  EXPECT_EQ(runs::rho50(50.0, 0.0), 0.0);
}

// Each failing figure ends the run with the error report naming the run.
TEST(DerivedFiguresDeathTest, FaultsEndTheRun) {
  struct Case {
    const char* what;
    void (*f)();
  } cases[] = {
      {"zero gain", [] { (void)runs::gain_db(0.0); }},
      {"negative gain", [] { (void)runs::gain_db(-1.0); }},
      {"zero back/front ratio", [] { (void)runs::fb_db(0.0); }},
      {"ZRE -50, ZIM 0", [] { (void)runs::rho50(-50.0, 0.0); }},
      {"RHO exactly 1", [] { (void)runs::swr(runs::rho50(0.0, 3.0)); }},
      {"RHO exactly 0 in dB", [] { (void)runs::rho_db(0.0); }},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          textio::install_fault_handlers();
          textio::RoutineScope outer("RUV");
          textio::RoutineScope scope("GETRUV");
          c.f();
          std::exit(99); // not reached when the figure fails
        },
        ::testing::ExitedWithCode(4), "GETRUV")
        << c.what;
  }
}

void set_summary(double gain, double bfrat, double eff, double zre,
                 double zim) {
  scalrs.gain = gain;
  scalrs.bfrat = bfrat;
  scalrs.eff = eff;
  scalrs.zre = zre;
  scalrs.zim = zim;
}

TEST_F(Report, SummaryRecordInAFile) {
  struct Case {
    double gain, gdb, bfrat, eff, zre, zim;
    const char* record;
  } cases[] = {
      {6.123, runs::gain_db(6.123), 0.012345, 0.987654, 28.123, -3.456,
       "G=  6.123 ( 7.870dB)   F/B=0.012345  EFF= 0.987654%  Z=  28.123  -3.456"},
      // EFF of 1 stands as " 1.000000"; a back/front ratio of 10 or more
      // and a gain of 1000 or more do not fit their fields.
      {1000.0, 30.0, 10.0, 1.0, 50.0, 0.0,
       "G=******* (30.000dB)   F/B=********  EFF= 1.000000%  Z=  50.000   0.000"},
      // A gain in dB of -10 or below does not fit F6.3.
      {0.05, runs::gain_db(0.05), 0.0, 0.5, -1.5, 123.4567,
       "G=  0.050 (******dB)   F/B=0.000000  EFF= 0.500000%  Z=  -1.500 123.457"},
  };
  textio::open(textio::CH_OUTPUT, "SUM.DAT", false);
  for (const auto& c : cases) {
    set_summary(c.gain, c.bfrat, c.eff, c.zre, c.zim);
    runs::write_summary(textio::CH_OUTPUT, c.gdb);
  }
  textio::close(textio::CH_OUTPUT);
  const auto recs = file_records("SUM.DAT");
  ASSERT_EQ(recs.size(), std::size(cases));
  for (std::size_t i = 0; i < recs.size(); ++i) {
    EXPECT_EQ(recs[i], cases[i].record);
    EXPECT_EQ(recs[i].size(), 71u);
  }
}

TEST_F(Report, SummaryRecordOnTheConsoleShowsFromTheEqualsSign) {
  set_summary(6.123, 0.012345, 0.987654, 28.123, -3.456);
  ::testing::internal::CaptureStdout();
  runs::write_summary(textio::CH_CONSOLE, runs::gain_db(6.123));
  std::fflush(stdout);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "\r\n=  6.123 ( 7.870dB)   F/B=0.012345  EFF= 0.987654%  Z=  "
            "28.123  -3.456");
}

void set_elements(int n, double fdes, double diam_mm) {
  scalrs.nelem = n;
  scalrs.freq(1) = fdes;
  scalrs.ifr = 1;
  for (int i = 1; i <= std::max(n, 1); ++i) eltab.erad(i) = diam_mm / 2000.0;
}

TEST_F(Report, DimensionBlock) {
  // Design frequency 144 MHz in FREQ(2) while the working frequency is
  // elsewhere; three elements, 10 mm, element 1 at 0 with half length 530.
  scalrs.nelem = 3;
  scalrs.freq(1) = 143.0;
  scalrs.freq(2) = 144.0;
  scalrs.ifr = 2;
  model::anthdr.fmhz = 150.0;
  const double pos[] = {0.0, 0.41, -1.0}, len[] = {0.53, 0.4925, 10.0};
  for (int i = 1; i <= 3; ++i) {
    eltab.epos(i) = pos[i - 1];
    eltab.elen(i) = len[i - 1];
    eltab.erad(i) = 0.005;
  }
  eltab.erad(2) = 0.02; // only element 1's diameter is shown
  textio::open(textio::CH_OUTPUT, "DIM.DAT", false);
  runs::dimwr8();
  textio::close(textio::CH_OUTPUT);
  const auto recs = file_records("DIM.DAT");
  const std::vector<std::string> want = {
      " 144.000   MHz",
      " 3 elements, millimeters",
      "           10.000",
      "    0.000  530.000   Corr:  (0=> 1060.0)  (-7=> 1053.0)  (-15=> 1045.0)",
      "  410.000  492.500   Corr:  (0=>  985.0)  (-7=>  978.0)  (-15=>  970.0)",
      // A half length of 10 m fills its F9.3 field and touches the first;
      // a position of -1000 mm still fits.
      "-1000.00010000.000   Corr:  (0=>20000.0)  (-7=>19993.0)  (-15=>19985.0)",
      " ",
  };
  EXPECT_EQ(recs, want);
  for (std::size_t i = 3; i < 6; ++i) EXPECT_EQ(recs[i].size(), 71u);
}

TEST_F(Report, DimensionBlockEdgeFields) {
  // No element record for a count of 0; a diameter of 100 mm and a design
  // frequency of 10000 MHz do not fit their fields.
  set_elements(0, 10000.0, 100.0);
  textio::open(textio::CH_OUTPUT, "DIM.DAT", false);
  runs::dimwr8();
  textio::close(textio::CH_OUTPUT);
  const std::vector<std::string> want = {
      "********   MHz", " 0 elements, millimeters", "           ******", " "};
  EXPECT_EQ(file_records("DIM.DAT"), want);
}

TEST_F(Report, DimensionHeadGoesToTheChannelAsked) {
  set_elements(2, 14.175, 20.0);
  textio::open(textio::CH_OUTPUT, "HEAD.DAT", false);
  runs::write_dimension_head(textio::CH_OUTPUT);
  textio::close(textio::CH_OUTPUT);
  const std::vector<std::string> want = {
      "  14.175   MHz", " 2 elements, millimeters", "           20.000"};
  EXPECT_EQ(file_records("HEAD.DAT"), want);
}

} // namespace
