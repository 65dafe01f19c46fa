// The optimised antenna file and the dimension echo: every byte of the file
// for a design with changing diameters, the echo's eight values to a record,
// a complete rewrite over an older file, and an older file that survives a
// fault in the middle of the rewrite. The run's own file beside WOQ.YAG:
// written over from step to step whatever the lengths of the designs, never
// through another name of an earlier design, never one of the user's files,
// and gone after every end of the run (stop, faults, signals, the exit hook
// and reset of a harness); a failure to put the new design in place is
// reported as a failed write of WOQ.YAG.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "support/console.hpp"
#include "support/files.hpp"
#include "support/program.hpp"
#include "support/scratch.hpp"
#include "runend/cleanup.hpp"
#include "runend/fault.hpp"
#include "textio/harness_hooks.hpp"
#include "textio/records.hpp"

namespace fs = std::filesystem;
using namespace yagi::model;
using yagi::optimiser::woqyag;

namespace {

using support::slurp;
using support::spit;

// A scratch directory that is the current directory while it lives. The
// tests call the writer without ending a run: the run's own file is
// removed as an end would, so that no test sees another's.
class InScratch : public support::InScratch {
public:
  explicit InScratch(const char* name)
      : support::InScratch(std::string("yagi-opt-") + name) {}
  ~InScratch() { yagi::runend::detail::remove_file_at_end(); }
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
  const std::string echo = support::console_output(woqyag);
  EXPECT_EQ(slurp("WOQ.YAG"), FOUR_WOQ);
  EXPECT_EQ(echo, "\r\n5312.345 5012.678 4712.456 4600.000"
                  "\r\n   0.000 2000.123 4498.765 6500.000");
  EXPECT_FALSE(fs::exists("WOQ.YAG.tmp"));

  // The next accepted step writes the file afresh.
  eltab.elen(4) = 4.55;
  (void)support::console_output(woqyag);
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
  const std::string echo = support::console_output(woqyag);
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
  yagi::runend::install_fault_handlers();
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
  yagi::runend::install_fault_handlers();
  four_elements();
  woqyag();
}

TEST(WoqyagDeath, UnwritableFileEndsWithFileReport) {
  InScratch scratch("woq_dir");
  fs::create_directory("WOQ.YAG");
  EXPECT_EXIT(rewrite_over_directory(), testing::ExitedWithCode(4),
              "File=WOQ.YAG, Unit=8");
}

namespace {

// FOUR_WOQ with all four elements of 20 mm: no diameter record.
std::string one_diameter_woq() {
  std::string s = FOUR_WOQ;
  for (const char* d : {"Diameter  12.000\r\n", "Diameter  20.000\r\n"})
    s.erase(s.find(d), std::strlen(d));
  return s;
}

// The four-element design, with its two diameters or all of one; the half
// length of the last element is made longer by `more` mm, so that designs
// of the same length still differ.
std::string set_design(bool one_diameter, int more = 0) {
  four_elements();
  eltab.elen(4) = (4600.0 + more) / 1000.0;
  std::string want = FOUR_WOQ;
  if (one_diameter) {
    for (int i = 1; i <= 4; ++i) eltab.erad(i) = 0.01;
    want = one_diameter_woq();
  }
  const std::size_t at = want.find(" 6500.000 4600.000");
  want.replace(at, 18, " 6500.000 " + std::to_string(4600 + more) + ".000");
  return want;
}

void rewrite_quietly() { (void)support::console_output(woqyag); }

// Names in the current directory that are not in `known`.
std::set<std::string> new_entries(const std::set<std::string>& known) {
  std::set<std::string> s;
  for (const std::string& e : support::dir_entries("."))
    if (!known.count(e)) s.insert(e);
  return s;
}

ino_t inode_of(const char* name) {
  struct stat st {};
  EXPECT_EQ(::stat(name, &st), 0) << name;
  return st.st_ino;
}

} // namespace

// Designs of different lengths in turn: each rewrite leaves exactly the new
// design in WOQ.YAG, also where it writes over a longer earlier one, and
// beside it nothing but the run's own file. From the third rewrite on no
// file is made or removed per step: WOQ.YAG is again the file of two
// rewrites before (held open meanwhile, so that its number cannot pass to
// a new file).
TEST(Woqyag, RewritesOverEarlierDesignsOfEveryLength) {
  InScratch scratch("woq_lengths");
  const bool one_diameter[] = {false, false, true, true, false, true};
  int held[6];
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("rewrite " + std::to_string(k + 1));
    const std::string want = set_design(one_diameter[k], k);
    rewrite_quietly();
    EXPECT_EQ(slurp("WOQ.YAG"), want);
    held[k] = ::open("WOQ.YAG", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held[k], 0);
    if (k >= 2) {
      struct stat before {};
      ASSERT_EQ(::fstat(held[k - 2], &before), 0);
      EXPECT_EQ(before.st_nlink, 1u);
      EXPECT_EQ(before.st_ino, inode_of("WOQ.YAG"));
    }
    const std::set<std::string> beside = new_entries({"WOQ.YAG"});
    EXPECT_LE(beside.size(), 1u);
    for (const std::string& e : beside) EXPECT_EQ(e.rfind("WOQ.YAG.", 0), 0u) << e;
  }
  for (const int fd : held) ::close(fd);
}

// A design that the user also keeps under another name, through a hard or
// a symbolic link made before the run, or a hard link made to WOQ.YAG in
// the middle of it (a snapshot): however often the design is rewritten,
// that other name keeps the bytes it had.
TEST(Woqyag, OtherNamesOfAnEarlierDesignKeepIt) {
  struct Case {
    const char* what;
    int before;              // rewrites before the link is made
    int (*link)();
  } cases[] = {
      {"hard link", 0, [] { return ::link("KEEP.YAG", "WOQ.YAG"); }},
      {"symbolic link", 0, [] { return ::symlink("KEEP.YAG", "WOQ.YAG"); }},
      {"snapshot", 2, [] { return ::link("WOQ.YAG", "KEEP.YAG"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InScratch scratch("woq_links");
    if (c.before == 0) spit("KEEP.YAG", "an earlier design, kept\r\n");
    std::string kept;
    for (int k = 0; k < c.before + 4; ++k) {
      if (k == c.before) {
        ASSERT_EQ(c.link(), 0);
        kept = slurp("KEEP.YAG");
      }
      const std::string want = set_design(k % 2 == 1, k);
      rewrite_quietly();
      EXPECT_EQ(slurp("WOQ.YAG"), want) << "rewrite " << k + 1;
      if (k >= c.before) {
        EXPECT_EQ(slurp("KEEP.YAG"), kept) << "rewrite " << k + 1;
      }
    }
  }
}

// Files of the user's that bear the names of temporary files, the old
// fixed name and the first name this process would take, are left as they
// were; the run takes a name of its own beside them.
TEST(Woqyag, UsersFilesOfTemporaryNamesAreLeftAlone) {
  InScratch scratch("woq_names");
  const std::string own = "WOQ.YAG." + std::to_string(::getpid()) + ".tmp";
  spit("WOQ.YAG.tmp", "the user's own\r\n");
  spit(own, "also the user's\r\n");
  for (int k = 0; k < 3; ++k) {
    const std::string want = set_design(k == 1, k);
    rewrite_quietly();
    EXPECT_EQ(slurp("WOQ.YAG"), want);
  }
  EXPECT_EQ(slurp("WOQ.YAG.tmp"), "the user's own\r\n");
  EXPECT_EQ(slurp(own), "also the user's\r\n");
  EXPECT_EQ(new_entries({"WOQ.YAG", "WOQ.YAG.tmp", own}).size(), 1u);
}

namespace {

// How a run ends after two rewrites, in the middle of a third or after it.
enum class End { Stop, ZeroGain, FileTooLarge, Sigint, Sigterm };

[[noreturn]] void two_rewrites_then(End end) {
  yagi::runend::install_fault_handlers();
  yagi::textio::set_console_fd(::open("/dev/null", O_WRONLY));
  set_design(false);
  woqyag();
  set_design(true);
  woqyag();
  four_elements();
  switch (end) {
  case End::Stop:
    yagi::runend::stop();
  case End::ZeroGain:
    scalrs.gain = 0.0; // the logarithm of the summary record faults
    break;
  case End::FileTooLarge: {
    const rlimit small{200, 200}; // less than a design: its write fails
    ::setrlimit(RLIMIT_FSIZE, &small);
    break;
  }
  case End::Sigint:
    ::raise(SIGINT); // acted on at the third design's first record
    break;
  case End::Sigterm:
    ::raise(SIGTERM);
    break;
  }
  woqyag();
  ::_exit(99); // the third rewrite was to end the run
}

} // namespace

// Every end of the run removes the run's own file, the end in the middle
// of a rewrite too, and leaves WOQ.YAG with the last whole design; the
// user's files are left alone.
TEST(WoqyagDeath, EveryEndRemovesTheRunsOwnFile) {
  struct Case {
    const char* what;
    End end;
    int status;
    const char* report;
  } cases[] = {
      {"stop", End::Stop, 0, "^$"},
      {"fault in the summary record", End::ZeroGain, 4, "Logarithm"},
      {"write fault", End::FileTooLarge, 4,
       "Write error, File=WOQ\\.YAG, Unit=8, Record=[0-9]+, Position=0"},
      {"SIGINT", End::Sigint, 1, "^$"},
      {"SIGTERM", End::Sigterm, 1, "^$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InScratch scratch("woq_ends");
    spit("WOQ.YAG.tmp", "the user's own\r\n");
    EXPECT_EXIT(two_rewrites_then(c.end), testing::ExitedWithCode(c.status),
                c.report);
    EXPECT_EQ(support::dir_entries("."),
              (std::set<std::string>{"WOQ.YAG", "WOQ.YAG.tmp"}));
    EXPECT_EQ(slurp("WOQ.YAG"), one_diameter_woq());
    EXPECT_EQ(slurp("WOQ.YAG.tmp"), "the user's own\r\n");
  }
}

// A harness that leaves a run through its exit hook, or resets after a run
// that returned, finds the run's own file gone.
TEST(Woqyag, HarnessEndAndResetRemoveTheRunsOwnFile) {
  struct Ended {};
  for (const bool through_hook : {true, false}) {
    SCOPED_TRACE(through_hook ? "exit hook" : "reset after the run");
    InScratch scratch("woq_harness");
    set_design(false);
    rewrite_quietly();
    set_design(true);
    rewrite_quietly();
    ASSERT_EQ(support::dir_entries(".").size(), 2u) << "no file of the run's own";
    if (through_hook) {
      yagi::runend::set_exit_hook(+[](int) { throw Ended{}; });
      EXPECT_THROW(yagi::runend::stop(), Ended);
      yagi::runend::set_exit_hook(nullptr);
    } else {
      yagi::runend::reset_after_run();
    }
    EXPECT_EQ(support::dir_entries("."), (std::set<std::string>{"WOQ.YAG"}));
    EXPECT_EQ(yagi::runend::file_removed_at_end(), nullptr);
  }
}

// A new design that cannot be put in place (here a WOQ.YAG of another user
// in a directory with the sticky bit, for a run as an unprivileged user):
// the run ends with the report of a failed write naming WOQ.YAG, the file
// keeps its design, and the run's own file is gone.
void rewrite_as_nobody() {
  yagi::runend::install_fault_handlers();
  if (::setgroups(0, nullptr) != 0 || ::setgid(support::NOBODY) != 0 ||
      ::setuid(support::NOBODY) != 0)
    ::_exit(125);
  four_elements();
  yagi::textio::set_console_fd(::open("/dev/null", O_WRONLY));
  woqyag();
  ::_exit(99);
}

TEST(WoqyagDeath, DesignThatCannotBePutInPlaceIsReportedAsWOQYAG) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  InScratch scratch("woq_sticky");
  spit("WOQ.YAG", "an earlier design\r\n");
  ::chmod("WOQ.YAG", 0666);
  ::chmod(".", 01777);
  EXPECT_EXIT(rewrite_as_nobody(), testing::ExitedWithCode(4),
              "Write error, File=WOQ\\.YAG, Unit=8, Record=[0-9]+, Position=0");
  EXPECT_EQ(support::dir_entries("."), (std::set<std::string>{"WOQ.YAG"}));
  EXPECT_EQ(slurp("WOQ.YAG"), "an earlier design\r\n");
}
