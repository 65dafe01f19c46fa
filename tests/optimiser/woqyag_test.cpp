// The optimised antenna file and the dimension echo: every byte of the file
// for a design with changing diameters, the echo's eight values to a record,
// a complete rewrite over an older file, and an older file that survives a
// fault in the middle of the rewrite.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "support/files.hpp"
#include "support/scratch.hpp"
#include "textio/fault.hpp"
#include "textio/records.hpp"

namespace fs = std::filesystem;
using namespace yagi::model;
using yagi::optimiser::woqyag;

namespace {

using support::slurp;
using support::spit;

// A scratch directory that is the current directory while it lives.
class InScratch : public support::InScratch {
public:
  explicit InScratch(const char* name)
      : support::InScratch(std::string("yagi-opt-") + name) {}
};

// One antenna of four elements of 20, 12, 12 and 20 mm, with its figures.
void four_elements() {
  reset_blocks();
  layout.nant = 1;
  layout.dist = 3.0;
  weight.effwei = 1.0;
  weight.zwei = 0.1;
  weight.bkwei = 1.0;
  weight.xzwei = 0.01;
  weight.znom = 50.0;
  scalrs.freq(1) = 14.0;
  scalrs.freq(2) = 14.175;
  scalrs.ifr = 2;
  scalrs.nelem = 4;
  const double pos[4] = {0.0, 2.000123, 4.498765, 6.5};
  const double len[4] = {5.312345, 5.012678, 4.712456, 4.6};
  const double rad[4] = {0.01, 0.006, 0.006, 0.01};
  for (int i = 1; i <= 4; ++i) {
    eltab.epos(i) = pos[i - 1];
    eltab.elen(i) = len[i - 1];
    eltab.erad(i) = rad[i - 1];
  }
  scalrs.gain = 3.2;
  scalrs.bfrat = 0.012345;
  scalrs.eff = 0.987654;
  scalrs.zre = 22.456;
  scalrs.zim = -14.321;
}

const char* const FOUR_WOQ =
    "WOQ  1 STACKED AT 3.00m TO 50.0 Ohms.  CNTRL:    1.0  0.100  1.000  0.010\r\n"
    "  14.175   MHz\r\n"
    " 4 elements, millimeters\r\n"
    "           20.000\r\n"
    "    0.000 5312.345\r\n"
    "Diameter  12.000\r\n"
    " 2000.123 5012.678\r\n"
    " 4498.765 4712.456\r\n"
    "Diameter  20.000\r\n"
    " 6500.000 4600.000\r\n"
    "G=  3.200 ( 5.051dB)   F/B=0.012345  EFF= 0.987654%  Z=  22.456 -14.321\r\n";

} // namespace

// An older, longer WOQ.YAG is replaced whole; the diameter records stand
// before elements 2 and 4 only; the echo shows half lengths, then positions.
TEST(Woqyag, RewritesWholeFileWithDiameterChanges) {
  InScratch scratch("woq_four");
  spit("WOQ.YAG", std::string(3000, 'x') + "\r\n");
  four_elements();
  testing::internal::CaptureStdout();
  woqyag();
  const std::string echo = testing::internal::GetCapturedStdout();
  EXPECT_EQ(slurp("WOQ.YAG"), FOUR_WOQ);
  EXPECT_EQ(echo, "\r\n5312.345 5012.678 4712.456 4600.000"
                  "\r\n   0.000 2000.123 4498.765 6500.000");
  EXPECT_FALSE(fs::exists("WOQ.YAG.tmp"));

  // The next accepted step writes the file afresh.
  eltab.elen(4) = 4.55;
  testing::internal::CaptureStdout();
  woqyag();
  testing::internal::GetCapturedStdout();
  std::string want = FOUR_WOQ;
  want.replace(want.find(" 6500.000 4600.000"), 18, " 6500.000 4550.000");
  EXPECT_EQ(slurp("WOQ.YAG"), want);
}

// Nine elements of one diameter: no diameter record at all, and the echo
// ends a record after every eighth value and after each list.
TEST(Woqyag, NineElementsOneDiameter) {
  InScratch scratch("woq_nine");
  reset_blocks();
  layout.nant = 2;
  layout.dist = 1.5;
  weight.znom = 50.0;
  scalrs.freq(1) = 144.3;
  scalrs.ifr = 1;
  scalrs.nelem = 9;
  for (int i = 1; i <= 9; ++i) {
    eltab.epos(i) = 0.25 * (i - 1);
    eltab.elen(i) = 0.5 - 0.005 * i;
    eltab.erad(i) = 0.004;
  }
  scalrs.gain = 20.0;
  scalrs.bfrat = 0.01;
  scalrs.eff = 0.99;
  scalrs.zre = 50.0;
  testing::internal::CaptureStdout();
  woqyag();
  const std::string echo = testing::internal::GetCapturedStdout();
  const std::string woq = slurp("WOQ.YAG");
  EXPECT_EQ(woq.find("Diameter"), std::string::npos);
  EXPECT_EQ(woq.substr(0, 29), "WOQ  2 STACKED AT 1.50m TO 50");
  EXPECT_NE(woq.find("\r\n            8.000\r\n    0.000  495.000\r\n"),
            std::string::npos);
  EXPECT_EQ(echo,
            "\r\n 495.000  490.000  485.000  480.000  475.000  470.000  465.000  460.000"
            "\r\n 455.000"
            "\r\n   0.000  250.000  500.000  750.000 1000.000 1250.000 1500.000 1750.000"
            "\r\n2000.000");
}

// A fault while the new file is being written (here the logarithm of a zero
// gain for the summary record) leaves the previous WOQ.YAG as it was.
void rewrite_with_zero_gain() {
  yagi::textio::install_fault_handlers();
  four_elements();
  scalrs.gain = 0.0;
  woqyag();
}

TEST(WoqyagDeath, FaultDuringRewriteKeepsPreviousDesign) {
  InScratch scratch("woq_fault");
  spit("WOQ.YAG", FOUR_WOQ);
  EXPECT_EXIT(rewrite_with_zero_gain(), testing::ExitedWithCode(4), "");
  EXPECT_EQ(slurp(scratch.dir() / "WOQ.YAG"), FOUR_WOQ);
}

// A WOQ.YAG that cannot be written (here a directory of that name) ends the
// run with the file error report naming it.
void rewrite_over_directory() {
  yagi::textio::install_fault_handlers();
  four_elements();
  woqyag();
}

TEST(WoqyagDeath, UnwritableFileEndsWithFileReport) {
  InScratch scratch("woq_dir");
  fs::create_directory("WOQ.YAG");
  EXPECT_EXIT(rewrite_over_directory(), testing::ExitedWithCode(4),
              "File=WOQ.YAG, Unit=8");
}
