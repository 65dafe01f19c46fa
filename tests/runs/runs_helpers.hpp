// Helpers of the run tests: a scratch directory per test, file contents as
// records, console capture in a death-test child, and small antennas set
// straight into the shared blocks as the input reader would leave them.
#pragma once


#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/blocks.hpp"
#include "model/constants.hpp"
#include "model/limits.hpp"
#include "support/files.hpp"
#include "support/redirect.hpp"
#include "support/scratch.hpp"
#include "textio/records.hpp"

namespace runs_test {

namespace fs = std::filesystem;

// A fresh directory that is the working directory for the life of the
// object.
class Scratch : public support::InScratch {
public:
  Scratch() : InScratch("yagi-runs") {}
};

using support::console_of;
using support::slurp;
using support::split_records;

// Records of a file that must end with CR LF.
inline std::vector<std::string> file_records(const fs::path& p) {
  bool complete = false;
  auto recs = split_records(slurp(p), &complete);
  EXPECT_TRUE(complete) << p << " does not end with CR LF";
  return recs;
}

inline void set_title(const char* t) {
  auto& title = yagi::model::anthdr.title;
  title.fill(' ');
  std::memcpy(title.data(), t, std::min<std::size_t>(std::strlen(t), 79));
}

// The design frequency and wave number as the input reader sets them.
inline void set_freqs(double f1, double f2, double f3) {
  using namespace yagi::model;
  scalrs.freq(1) = f1;
  scalrs.freq(2) = f2;
  scalrs.freq(3) = f3;
  scalrs.ifr = (f2 == 0.0) ? 1 : 2;
  anthdr.fmhz = scalrs.freq(scalrs.ifr);
  scalrs.wavek = wave_number(anthdr.fmhz);
}

// A 3-element antenna (positions 0, 2.0, 4.5 m; half lengths 5.3, 5.0,
// 4.7 m; diameter 20 mm at 14.175 MHz) scaled to the design frequency fdes,
// one antenna per layout entry offset on the third axis by k-1 units.
inline void set_antenna(double fdes, int nant = 1, double dist = 3.0) {
  using namespace yagi::model;
  const double s = 14.175 / fdes;
  scalrs.nelem = 3;
  const double pos[3] = {0.0, 2.0, 4.5}, len[3] = {5.3, 5.0, 4.7};
  for (int i = 1; i <= 3; ++i) {
    eltab.epos(i) = pos[i - 1] * s;
    eltab.elen(i) = len[i - 1] * s;
    eltab.erad(i) = 0.01 * s;
  }
  layout.nant = nant;
  layout.dist = dist;
  for (int k = 1; k <= nant && k <= MAXANT; ++k) {
    layout.xant(k) = 0.0;
    layout.yant(k) = k - 1;
  }
  set_title("3 element test antenna");
}

// Field [from, from+len) of a record (columns counted from 1).
inline std::string col(const std::string& r, int from, int len) {
  return r.substr(static_cast<std::size_t>(from - 1),
                  static_cast<std::size_t>(len));
}

inline double num(const std::string& field) { return std::stod(field); }

// The Fw.d text of a value that lies well away from a rounding tie.
inline std::string fixed(int w, int d, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", w, d, v);
  return buf;
}

} // namespace runs_test
