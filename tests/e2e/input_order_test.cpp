// Whole-program runs: the input files are read in their fixed order and a
// run that ends in one of them opens none of the later ones (so none of
// them is created); the single analysis's header with fields too narrow
// for their values; an error report that standard error cannot take; and
// the rows of an interrupted sweep on the console and in its file.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_helpers.hpp"

using namespace e2e;

namespace {

const std::string kInput =
    "3 element test antenna\r\n14.0 14.175 14.35 MHZ\r\n"
    "3 ELEMENTS MILLIMETERS\r\nDIAMETER 20\r\n0 5300\r\n"
    "2000 5000               CO DRIVEN ELEMENT\r\n4500 4700\r\n";
const std::string kConfig =
    "    1   3.00000   2.00000   4.00000   0.50000\r\n     0.000     0.000\r\n";
const std::string kWeights =
    "    1.0000    0.1000    1.0000    0.0100   50.0000\r\n";

// The echo of kInput up to its element records, as the screen gets it.
const std::string kEchoHead =
    "\r\n3 element test antenna" + std::string(79 - 22, ' ') +
    "\r\nFREQUENCIES:  14.00000  14.17500  14.35000";
const std::string kEchoCount = "\r\nNUMBER OF ELEMENTS= 3  UNIT OF LENGTH=  1.0 mm";
const std::string kEchoElements =
    "\r\nN,POS,LEN,RAD  1       0.000    5300.000 10.000000"
    "\r\nN,POS,LEN,RAD  2    2000.000    5000.000 10.000000"
    "\r\nN,POS,LEN,RAD  3    4500.000    4700.000 10.000000";

constexpr const char* kNone = nullptr; // a file left out of the directory

// INPUT.YAG, then CONFIG.DAT, then WEIGHTS.DAT, then MODE.DAT: a run that
// ends while reading one of them never opens the next, so a missing later
// file is not created by it. A file the run opened and found missing stays
// behind, empty.
TEST(InputOrder, ARunEndingInOneFileOpensNoneOfTheNext) {
  struct Case {
    const char* name;
    const char *input, *config, *weights;
    int status;
    std::string console;   // the whole console
    const char* report;    // a part of the report, line breaks removed
    const char* created;   // the one file that the run created empty
  } cases[] = {
      {"INPUT.YAG missing", kNone, kNone, kNone, 0,
       "\r\nINPUT.YAG NOT FOUND\r\n", "", kNone},
      {"input error in INPUT.YAG",
       "T\r\n14.0 MHX\r\n2 ELEMENTS MILLIMETERS\r\n", kNone, kNone, 0,
       "\r\nT" + std::string(78, ' ') + "\r\nINPUT ERROR MHX" +
           std::string(72, ' ') + "\r\n",
       "", kNone},
      {"too many elements in INPUT.YAG",
       "T\r\n14 MHZ\r\n46 ELEMENTS INCHES\r\n", kNone, kNone, 0,
       "\r\nT" + std::string(78, ' ') +
           "\r\nFREQUENCIES:  14.00000   0.00000   0.00000"
           "\r\nTOO MANY ELEMENTS\r\n",
       "", kNone},
      {"CONFIG.DAT missing", kInput.c_str(), kNone, kNone, 4,
       kEchoHead + kEchoCount + kEchoElements + "\r\n",
       "End of file, File=CONFIG.DAT, Unit=5, Record=1, Position=0 in INYAG",
       "CONFIG.DAT"},
      {"too many antennas in CONFIG.DAT", kInput.c_str(),
       "   37   1.00000\r\n", kNone, 0,
       kEchoHead + kEchoCount + kEchoElements +
           "\r\nTOO MANY ANTENNAS IN CONFIG.DAT (AT MOST 36)\r\n",
       "", kNone},
      {"WEIGHTS.DAT missing", kInput.c_str(), kConfig.c_str(), kNone, 4,
       kEchoHead + kEchoCount + kEchoElements + "\r\n",
       "End of file, File=WEIGHTS.DAT, Unit=5, Record=1, Position=0 in INYAG",
       "WEIGHTS.DAT"},
      {"letter in WEIGHTS.DAT", kInput.c_str(), kConfig.c_str(),
       "    1.0000    0.1X00\r\n", 4,
       kEchoHead + kEchoCount + kEchoElements + "\r\n",
       "Invalid number, File=WEIGHTS.DAT, Unit=5, Record=1, Position=18 in INYAG",
       kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDir d;
    const char* given[] = {c.input, c.config, c.weights};
    const char* names[] = {"INPUT.YAG", "CONFIG.DAT", "WEIGHTS.DAT"};
    for (int i = 0; i < 3; ++i)
      if (given[i]) spit(d / names[i], given[i]);
    const Result r = d.run();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.console);
    if (c.status == 0) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(flat(r.err).find(c.report), std::string::npos) << r.err;
      EXPECT_NE(flat(r.err).find("Called by RUV"), std::string::npos) << r.err;
    }
    const char* all[] = {"INPUT.YAG", "CONFIG.DAT", "WEIGHTS.DAT", "MODE.DAT"};
    for (int i = 0; i < 4; ++i) {
      const bool given_file = i < 3 && given[i] != nullptr;
      const bool made = c.created && std::string(all[i]) == c.created;
      EXPECT_EQ(fs::exists(d / all[i]), given_file || made) << all[i];
      if (made) {
        EXPECT_EQ(fs::file_size(d / all[i]), 0u) << all[i];
      }
    }
    for (const char* f : {"PATTERN.DAT", "STACK.DAT", "FREQ.DAT", "WOQ.YAG"})
      EXPECT_FALSE(fs::exists(d / f)) << f;
  }
}

// The header of the single analysis keeps its layout when a value does not
// fit: the distance in F8.3 (10000 m, or a value that rounds to it, is too
// wide) and the antenna count in I2 (-10 is too wide). One antenna's
// distance has no effect, so its analysis still runs to the summary line;
// a count below 1 leaves no antenna, and the analysis ends with the report.
TEST(SingleAnalysisHeader, FieldsTooNarrowForTheirValues) {
  struct Case {
    const char* config_first;
    int status;
    const char* header;
    std::size_t records; // of PATTERN.DAT
  } cases[] = {
      {"    1   12345.0", 0,
       " CALCULATE FOR  1 ANTENNAS.    DISTANCE=******** m", 3 + 290},
      {"    1 9999.9996", 0,
       " CALCULATE FOR  1 ANTENNAS.    DISTANCE=******** m", 3 + 290},
      {"    1 9999.9994", 0,
       " CALCULATE FOR  1 ANTENNAS.    DISTANCE=9999.999 m", 3 + 290},
      {"  -10   3.00000", 4,
       " CALCULATE FOR ** ANTENNAS.    DISTANCE=   3.000 m", 3 + 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config_first);
    RunDir d("3el");
    std::string config = std::string(c.config_first) + "\r\n";
    if (c.config_first[4] == '1') config += "     0.000     0.000\r\n";
    spit(d / "CONFIG.DAT", config);
    spit(d / "MODE.DAT", "   3\r\n");
    const Result r = d.run();
    EXPECT_EQ(r.status, c.status) << r.err;
    bool complete = false;
    const auto recs = split_records(slurp(d / "PATTERN.DAT"), &complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(recs.size(), c.records);
    EXPECT_EQ(recs[0], c.header);
    EXPECT_EQ(recs[1], "  MUTUAL INTERACTION INCLUDED");
    // The console shows the header from its second column, after the echo.
    const std::string shown = kEchoHead + kEchoCount + kEchoElements +
                              console_of({recs[0], recs[1], recs[2]});
    EXPECT_EQ(r.out.substr(0, shown.size()), shown);
    if (c.status == 0) {
      EXPECT_EQ(r.out.substr(r.out.size() - 74, 3), "\r\n=");
    } else {
      EXPECT_NE(flat(r.err).find("Called by GETGAINCalled by RUV"),
                std::string::npos)
          << r.err;
    }
  }
}

// Starts the program in dir with standard output and standard error sent
// to the given paths (relative ones in dir); returns its exit status (-1
// if it did not exit).
int run_with_streams(const fs::path& dir, const char* out, const char* err) {
  const support::Ending e =
      support::wait_program(support::start_program({dir, dir / out, dir / err}), 120);
  if (e.timed_out) ADD_FAILURE() << "program did not end within 120 s";
  return e.status;
}

// A report that standard error cannot take is dropped, and the status is
// still 4.
TEST(FailingStreams, ReportThatCannotBeWrittenKeepsStatusFour) {
  RunDir d("3el"); // no MODE.DAT: the end of the file at its first read
  EXPECT_EQ(run_with_streams(d.dir(), "stdout.bin", "/dev/full"), 4);
  EXPECT_TRUE(fs::exists(d / "MODE.DAT"));
  // The console was complete before the report was tried.
  EXPECT_EQ(slurp(d / "stdout.bin"),
            kEchoHead + kEchoCount + kEchoElements + "\r\n");
}

// Ctrl-C in the middle of a long stacking sweep: the console shows "^C"
// after the last row it received and ends its line; STACK.DAT holds the
// rows of the console but perhaps the last one (each row goes to the
// console first), all complete; no report, status 1.
TEST(Interruption, ConsoleShowsTheMarkAndTheFileItsRows) {
  RunDir d("3el");
  spit(d / "CONFIG.DAT",
       "    2   3.00000   1.00000 900.00000   0.00100\r\n"
       "     0.000     0.000\r\n     0.000     1.000\r\n");
  spit(d / "MODE.DAT", "   2\r\n");
  const pid_t pid = d.start();
  const std::string heading =
      "\r\nDist      F     G(dBd)   Effic   Z(re)   Z(im)    F/B    SWR";
  bool seen = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!seen && std::chrono::steady_clock::now() < until) {
    const std::string out = slurp(d / "stdout.bin");
    const std::size_t h = out.find(heading);
    seen = h != std::string::npos &&
           out.size() >= h + heading.size() + 3 * (2 + 61);
    if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(seen);
  ::kill(pid, SIGINT);
  const Result r = d.wait(pid, 30);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");

  ASSERT_GE(r.out.size(), 4u);
  EXPECT_EQ(r.out.substr(r.out.size() - 4), "^C\r\n");
  const std::size_t h = r.out.find(heading);
  ASSERT_NE(h, std::string::npos);
  // The rows as the console shows them: CR LF, then columns 2 to 62.
  const std::string rows = r.out.substr(h + heading.size(),
                                        r.out.size() - 4 - h - heading.size());
  ASSERT_EQ(rows.size() % 63, 0u) << rows.substr(rows.size() - 63);
  const std::size_t shown = rows.size() / 63;

  bool complete = false;
  const auto recs = split_records(slurp(d / "STACK.DAT"), &complete);
  EXPECT_TRUE(complete);
  ASSERT_GE(recs.size(), 12u);
  const std::vector<std::string> file_rows(recs.begin() + 12, recs.end());
  EXPECT_TRUE(file_rows.size() == shown || file_rows.size() + 1 == shown)
      << file_rows.size() << " rows in the file, " << shown << " shown";
  for (std::size_t i = 0; i < file_rows.size() && i < shown; ++i) {
    ASSERT_EQ(file_rows[i].size(), 62u) << i;
    EXPECT_EQ("\r\n" + file_rows[i].substr(1), rows.substr(63 * i, 63)) << i;
  }
}

} // namespace
