// Derived figures, the summary record and the head of the dimension block:
// values of the figures, their faults, and the bytes of the records with
// their field widths and asterisk cases.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "figures/figures.hpp"
#include "model/blocks.hpp"
#include "support/console.hpp"
#include "support/files.hpp"
#include "support/scratch.hpp"
#include "runend/fault.hpp"
#include "textio/harness_hooks.hpp"
#include "textio/records.hpp"

using namespace yagi;
using model::eltab;
using model::scalrs;

namespace {

class Records : public ::testing::Test {
protected:
  void SetUp() override { model::reset_blocks(); }
  void TearDown() override { textio::close(textio::CH_OUTPUT); }

  // The records of a file written through channel 8 by write().
  template <class Write>
  std::vector<std::string> written(Write write) {
    textio::open(textio::CH_OUTPUT, "OUT.DAT", false);
    write();
    textio::close(textio::CH_OUTPUT);
    bool complete = false;
    auto recs = support::split_records(support::slurp("OUT.DAT"), &complete);
    EXPECT_TRUE(complete) << "the file does not end with CR LF";
    return recs;
  }

  support::InScratch scratch{"yagi-figures"};
};

TEST(DerivedFigures, Values) {
  // Gain and front/back ratio in dB; the front/back figure is positive when
  // the back lobe is the weaker one.
  EXPECT_EQ(figures::gain_db(1.0), 0.0);
  EXPECT_NEAR(figures::gain_db(100.0), 20.0, 1e-13);
  EXPECT_NEAR(figures::gain_db(0.5), -3.0102999566398121, 1e-13);
  EXPECT_NEAR(figures::fb_db(0.01), 20.0, 1e-13);
  EXPECT_NEAR(figures::fb_db(2.0), -3.0102999566398121, 1e-13);
  EXPECT_NEAR(figures::rho_db(0.1), -20.0, 1e-13);
  EXPECT_NEAR(figures::rho_db(1.5), 3.5218251811136247, 1e-13);
}

TEST(DerivedFigures, ReflectionAgainstFiftyOhms) {
  struct Case {
    double zre, zim, rho, swr;
  } cases[] = {
      {50.0, 0.0, 0.0, 1.0},
      {25.0, 0.0, 1.0 / 3.0, 2.0},   // 25 / 75
      {100.0, 0.0, 1.0 / 3.0, 2.0},  // 50 / 150
      {50.0, 50.0, std::sqrt(2500.0 / 12500.0), 0.0},
      // The sign of the reactance does not matter; the resistance's does.
      {50.0, -50.0, std::sqrt(2500.0 / 12500.0), 0.0},
      {30.0, -40.0, 0.5, 3.0},       // sqrt(2000 / 8000)
      {-10.0, 0.0, 1.5, -5.0},       // negative resistance: RHO above 1
  };
  for (const auto& c : cases) {
    const double rho = figures::rho50(c.zre, c.zim);
    EXPECT_NEAR(rho, c.rho, 1e-15) << c.zre << " " << c.zim;
    if (c.swr != 0.0) {
      EXPECT_NEAR(figures::swr(rho), c.swr, 1e-14) << c.zre;
    }
  }
  // A purely reactive feed gives RHO of exactly 1, whatever the reactance.
  EXPECT_EQ(figures::rho50(0.0, 17.25), 1.0);
}

// Each failing figure ends the run with the error report naming the run.
TEST(DerivedFiguresDeathTest, FaultsEndTheRun) {
  struct Case {
    const char* what;
    void (*f)();
  } cases[] = {
      {"zero gain", [] { (void)figures::gain_db(0.0); }},
      {"negative gain", [] { (void)figures::gain_db(-1.0); }},
      {"zero back/front ratio", [] { (void)figures::fb_db(0.0); }},
      {"ZRE -50, ZIM 0", [] { (void)figures::rho50(-50.0, 0.0); }},
      {"RHO exactly 1", [] { (void)figures::swr(figures::rho50(0.0, 3.0)); }},
      {"RHO exactly 0 in dB", [] { (void)figures::rho_db(0.0); }},
  };
  for (const auto& c : cases) {
    EXPECT_EXIT(
        {
          runend::install_fault_handlers();
          runend::RoutineScope outer("RUV");
          runend::RoutineScope scope("GETRUV");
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

TEST_F(Records, SummaryRecordInAFile) {
  struct Case {
    double gain, gdb, bfrat, eff, zre, zim;
    const char* record;
  } cases[] = {
      {6.123, figures::gain_db(6.123), 0.012345, 0.987654, 28.123, -3.456,
       "G=  6.123 ( 7.870dB)   F/B=0.012345  EFF= 0.987654%  Z=  28.123  -3.456"},
      // EFF of 1 stands as " 1.000000"; a back/front ratio of 10 or more
      // and a gain of 1000 or more do not fit their fields.
      {1000.0, 30.0, 10.0, 1.0, 50.0, 0.0,
       "G=******* (30.000dB)   F/B=********  EFF= 1.000000%  Z=  50.000   0.000"},
      // A gain in dB of -10 or below does not fit F6.3.
      {0.05, figures::gain_db(0.05), 0.0, 0.5, -1.5, 123.4567,
       "G=  0.050 (******dB)   F/B=0.000000  EFF= 0.500000%  Z=  -1.500 123.457"},
  };
  const auto recs = written([&] {
    for (const auto& c : cases) {
      set_summary(c.gain, c.bfrat, c.eff, c.zre, c.zim);
      figures::write_summary(textio::CH_OUTPUT, c.gdb);
    }
  });
  ASSERT_EQ(recs.size(), std::size(cases));
  for (std::size_t i = 0; i < recs.size(); ++i) {
    EXPECT_EQ(recs[i], cases[i].record);
    EXPECT_EQ(recs[i].size(), 71u);
  }
}

TEST_F(Records, SummaryRecordOnTheConsoleShowsFromTheEqualsSign) {
  set_summary(6.123, 0.012345, 0.987654, 28.123, -3.456);
  const std::string out = support::console_output(
      [] { figures::write_summary(textio::CH_CONSOLE, figures::gain_db(6.123)); });
  EXPECT_EQ(out,
            "\r\n=  6.123 ( 7.870dB)   F/B=0.012345  EFF= 0.987654%  Z=  "
            "28.123  -3.456");
}

// The head shows the design frequency FREQ(IFR), not the working frequency,
// and the diameter of element 1 alone; a diameter of 100 mm and a design
// frequency of 10000 MHz do not fit their fields.
TEST_F(Records, DimensionHead) {
  struct Case {
    int nelem, ifr;
    double freq1, freq2, fmhz, diam1_mm, diam2_mm;
    std::vector<std::string> records;
  } cases[] = {
      {2, 1, 14.175, 0.0, 14.175, 20.0, 20.0,
       {"  14.175   MHz", " 2 elements, millimeters", "           20.000"}},
      {3, 2, 143.0, 144.0, 150.0, 10.0, 40.0,
       {" 144.000   MHz", " 3 elements, millimeters", "           10.000"}},
      {0, 1, 10000.0, 0.0, 10000.0, 100.0, 0.0,
       {"********   MHz", " 0 elements, millimeters", "           ******"}},
  };
  for (const auto& c : cases) {
    model::reset_blocks();
    scalrs.nelem = c.nelem;
    scalrs.ifr = c.ifr;
    scalrs.freq(1) = c.freq1;
    scalrs.freq(2) = c.freq2;
    model::anthdr.fmhz = c.fmhz;
    eltab.erad(1) = c.diam1_mm / 2000.0;
    eltab.erad(2) = c.diam2_mm / 2000.0;
    EXPECT_EQ(written([] { figures::write_dimension_head(textio::CH_OUTPUT); }),
              c.records)
        << c.freq1;
  }
}

} // namespace
