// Helpers of the cross-checks: bit-for-bit comparison of doubles and complex
// values with a readable account of the first differences, and loading a
// reference design into the program's shared blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "model/blocks.hpp"
#include "model/fpbits.hpp"
#include "textio/harness_hooks.hpp"
#include "ref_solver.hpp"

namespace xcheck {

inline std::uint64_t bits(double x) { return yagi::model::bits_of(x); }

inline bool same(double a, double b) { return bits(a) == bits(b); }
inline bool same(Cplx a, Cplx b) { return same(a.re, b.re) && same(a.im, b.im); }

inline std::string show(double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g (%a)", x, x);
  return buf;
}
inline std::string show(Cplx c) { return "(" + show(c.re) + ", " + show(c.im) + ")"; }

// Counts the entries that differ in their bits and describes the first few.
class Diff {
public:
  explicit Diff(std::string what) : what_(std::move(what)) {}
  template <typename T> void check(const std::string& where, T prog, T ref) {
    ++seen_;
    if (same(prog, ref)) return;
    if (++count_ <= 5)
      text_ += "\n  " + where + ": program " + show(prog) + ", reference " + show(ref);
  }
  int count() const { return count_; }
  int seen() const { return seen_; }
  // A gtest assertion result: success when nothing differed.
  ::testing::AssertionResult result() const {
    if (seen_ == 0) return ::testing::AssertionFailure() << what_ << ": nothing compared";
    if (count_ == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << what_ << ": " << count_ << " of " << seen_ << " values differ" << text_;
  }

private:
  std::string what_, text_;
  int count_ = 0, seen_ = 0;
};

// Clears the shared blocks and puts antenna 1, the layout and the wave
// number of a design into them (run mode 0: no pattern table).
inline void load(const Design& d) {
  namespace m = yagi::model;
  m::reset_blocks();
  m::scalrs.nelem = d.nelem;
  for (int i = 1; i <= d.nelem; ++i) {
    m::eltab.epos(i) = d.epos[i];
    m::eltab.elen(i) = d.elen[i];
    m::eltab.erad(i) = d.erad[i];
  }
  m::layout.nant = d.nant;
  m::layout.dist = d.dist;
  for (int k = 1; k <= d.nant; ++k) {
    m::layout.xant(k) = d.xant[k];
    m::layout.yant(k) = d.yant[k];
  }
  m::scalrs.wavek = d.wavek;
  m::weight.mode = 0;
}

// A design from 0-based lists: positions, half lengths and radii (metres),
// offsets of each antenna, stacking distance and frequency.
inline Design make_design(std::initializer_list<double> pos,
                          std::initializer_list<double> len,
                          std::initializer_list<double> rad, double dist,
                          std::initializer_list<double> xa,
                          std::initializer_list<double> ya, double fmhz) {
  Design d;
  d.nelem = static_cast<int>(pos.size());
  d.epos.assign(1, 0);
  d.epos.insert(d.epos.end(), pos);
  d.elen.assign(1, 0);
  d.elen.insert(d.elen.end(), len);
  d.erad.assign(1, 0);
  d.erad.insert(d.erad.end(), rad);
  d.nant = static_cast<int>(xa.size());
  d.dist = dist;
  d.xant.assign(1, 0);
  d.xant.insert(d.xant.end(), xa);
  d.yant.assign(1, 0);
  d.yant.insert(d.yant.end(), ya);
  d.wavek = wave_number(fmhz);
  return d;
}

} // namespace xcheck
