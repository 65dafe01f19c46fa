// Running the built program on the whole-program fixtures: a run directory
// made from a fixture of tests/e2e/fixtures, the input files of generated
// antennas and column stacks, the input echo of the 3-element fixture as
// the console shows it, and the reading of what a run leaves as records
// and screen lines.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/files.hpp"
#include "support/run_dir.hpp"

namespace e2e {

namespace fs = std::filesystem;

using support::console_of;
using support::flat;
using support::Result;
using support::slurp;
using support::spit;
using support::split_records;
using support::Stdout;

// A run directory holding a copy of a fixture of tests/e2e/fixtures (none:
// an empty directory).
class RunDir : public support::RunDir {
public:
  explicit RunDir(const std::string& fixture = "")
      : support::RunDir("yagi-e2e", "tests/e2e/fixtures", fixture) {}
};

// CONFIG.DAT and WEIGHTS.DAT of the 3el fixture: one antenna, and the
// weights of a run that reads them without fault.
inline const std::string CONFIG_OF_ONE =
    "    1   3.00000   2.00000   4.00000   0.50000\r\n     0.000     0.000\r\n";
inline const std::string SOUND_WEIGHTS =
    "    1.0000    0.1000    1.0000    0.0100   50.0000\r\n";

// The input echo of the 3el fixture's INPUT.YAG, as the screen gets it.
inline const std::string ECHO_3EL =
    "\r\n3 element test antenna" + std::string(79 - 22, ' ') +
    "\r\nFREQUENCIES:  14.00000  14.17500  14.35000"
    "\r\nNUMBER OF ELEMENTS= 3  UNIT OF LENGTH=  1.0 mm"
    "\r\nN,POS,LEN,RAD  1       0.000    5300.000 10.000000"
    "\r\nN,POS,LEN,RAD  2    2000.000    5000.000 10.000000"
    "\r\nN,POS,LEN,RAD  3    4500.000    4700.000 10.000000";

// INPUT.YAG of nelem elements of 20 mm, 1.5 m apart, half lengths falling
// from 5300 mm by 100 mm (element zero_half_length, if any, of length 0);
// one element line even for nelem 0.
inline std::string antenna(int nelem, const char* freqs = "14.0 14.175 14.35 MHZ",
                           int zero_half_length = 0) {
  std::string s = "audit antenna\r\n" + std::string(freqs) + "\r\n" +
                  std::to_string(nelem) + " ELEMENTS MILLIMETERS\r\nDIAMETER 20\r\n";
  for (int i = 1; i <= (nelem > 0 ? nelem : 1); ++i) {
    const int len = i == zero_half_length ? 0 : 5300 - 100 * (i - 1);
    s += std::to_string(1500 * (i - 1)) + " " + std::to_string(len) + "\r\n";
  }
  return s;
}

// CONFIG.DAT of nant antennas 3 m apart, in a column across boom and
// elements.
inline std::string column(int nant) {
  char rec[64];
  std::snprintf(rec, sizeof rec, "%5d%10.5f%10.5f%10.5f%10.5f\r\n", nant, 3.0,
                2.0, 4.0, 0.5);
  std::string s = rec;
  for (int k = 0; k < nant; ++k) {
    std::snprintf(rec, sizeof rec, "%10.3f%10.3f\r\n", 0.0, double(k));
    s += rec;
  }
  return s;
}

// The four input files: the antenna, a column of nant antennas (or the
// given CONFIG.DAT), sound weights and the run mode.
inline void write_inputs(const RunDir& d, const std::string& input, int nant,
                         int mode, const char* config = nullptr) {
  spit(d / "INPUT.YAG", input);
  spit(d / "CONFIG.DAT", config ? std::string(config) : column(nant));
  spit(d / "WEIGHTS.DAT", SOUND_WEIGHTS);
  d.mode(mode);
}

// Screen lines of the console: what follows each CR LF.
inline std::vector<std::string> lines(const std::string& out) {
  std::vector<std::string> l = split_records(out);
  if (!l.empty() && l.front().empty()) l.erase(l.begin());
  return l;
}

// Records of a file that must end with CR LF.
inline std::vector<std::string> file_records(const fs::path& p) {
  bool complete = false;
  std::vector<std::string> recs = split_records(slurp(p), &complete);
  EXPECT_TRUE(complete) << p << " does not end with CR LF";
  return recs;
}

} // namespace e2e
