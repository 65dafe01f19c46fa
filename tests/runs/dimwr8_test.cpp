// The dimension block of the report files: its head, one record per element
// with the lengths in millimetres and their corrections, the closing
// one-blank record, and the fields that a large design overflows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/blocks.hpp"
#include "runs/sweep.hpp"
#include "runs_helpers.hpp"
#include "textio/harness_hooks.hpp"
#include "textio/records.hpp"

using namespace runs_test;
using namespace yagi;
using model::eltab;
using model::scalrs;

namespace {

class DimensionBlock : public ::testing::Test {
protected:
  void SetUp() override { model::reset_blocks(); }
  void TearDown() override { textio::close(textio::CH_OUTPUT); }

  std::vector<std::string> written() {
    textio::open(textio::CH_OUTPUT, "DIM.DAT", false);
    runs::dimwr8();
    textio::close(textio::CH_OUTPUT);
    return file_records("DIM.DAT");
  }

  Scratch scratch;
};

TEST_F(DimensionBlock, ElementRecords) {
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
  const auto recs = written();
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

TEST_F(DimensionBlock, NoElementRecordForACountOfZero) {
  // A diameter of 100 mm and a design frequency of 10000 MHz do not fit
  // their fields.
  scalrs.freq(1) = 10000.0;
  scalrs.ifr = 1;
  eltab.erad(1) = 0.05;
  const std::vector<std::string> want = {
      "********   MHz", " 0 elements, millimeters", "           ******", " "};
  EXPECT_EQ(written(), want);
}

} // namespace
