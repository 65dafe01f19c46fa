// Cross-check of the field solver against the reference analysis: the
// pattern weights, the stack geometry, every impedance-matrix entry, every
// entry of the inverse with the pivot record, the currents, feed impedance,
// efficiency, back/front ratio, pattern and gain must be the same bits.
// Each step is fed with the program's own result of the step before, so a
// difference points at one routine; a last comparison runs both chains from
// the design alone.
// GCC 12's loop vectoriser miscompiles some sums of the form
// s = s + p[2i]*p[2i] + p[2i-1]*p[2i-1] (it adds the odd terms twice); the
// reference is evaluated as plain scalar code in source order instead.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-loop-vectorize")
#endif

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "model/blocks.hpp"
#include "model/limits.hpp"
#include "solver/kernel.hpp"
#include "solver/solver.hpp"
#include "textio/harness_hooks.hpp"
#include "textio/records.hpp"
#include "xcheck_util.hpp"
#include "support/console.hpp"
#include "support/temp_root.hpp"

namespace xcheck {
namespace {

namespace m = yagi::model;
namespace s = yagi::solver;

struct Case {
  const char* name;
  Design d;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

Design grid_of_18() {
  Design d = make_design({0.0, 0.35}, {0.5, 0.48}, {0.003, 0.003}, 1.2, {}, {},
                         144.3);
  d.nant = 18;
  d.xant.assign(19, 0);
  d.yant.assign(19, 0);
  for (int k = 1; k <= 18; ++k) {
    d.xant[k] = ((k - 1) % 6) * 1.0;
    d.yant[k] = ((k - 1) / 6) * 0.9 + 0.05 * ((k - 1) % 2);
  }
  return d;
}

std::vector<Case> cases() {
  return {
      {"ThreeElement14MHz",
       make_design({0.0, 2.0, 4.5}, {5.3, 5.0, 4.7}, {0.01, 0.01, 0.01}, 3.0,
                   {0.0}, {0.0}, 14.175)},
      {"SixElement144MHz",
       make_design({0.0, 0.3, 0.55, 0.9, 1.3, 1.75},
                   {0.51, 0.49, 0.465, 0.46, 0.455, 0.45},
                   {0.005, 0.005, 0.004, 0.004, 0.004, 0.004}, 3.0, {0.0},
                   {0.0}, 144.3)},
      // Radii that differ from element to element: the pair blocks take
      // the radius and sub-segment of the lower-numbered element.
      {"MixedRadii28MHz",
       make_design({0.0, 1.8, 3.5, 5.9}, {2.7, 2.55, 2.45, 2.4},
                   {0.015, 0.008, 0.02, 0.005}, 3.0, {0.0}, {0.0}, 28.5)},
      // A stub far fatter than its sub-segments: its own kernel values at
      // one sub-segment length and more take the far series.
      {"FatStub144MHz",
       make_design({0.0, 0.4}, {0.2, 0.5}, {0.3, 0.002}, 3.0, {0.0}, {0.0},
                   144.0)},
      {"StackOfTwoBothAxes",
       make_design({0.0, 2.0, 4.5}, {5.3, 5.0, 4.7}, {0.01, 0.01, 0.01}, 3.0,
                   {0.1, 0.35}, {-0.5, 0.5}, 14.175)},
      // Antennas 1 and 2 (and 3 and 4) on one line along the element axis:
      // pair blocks with a zero axis distance.
      {"StackOfFourBothAxes",
       make_design({0.0, 0.4, 0.7, 1.15, 1.7},
                   {0.51, 0.492, 0.462, 0.456, 0.45},
                   {0.004, 0.004, 0.004, 0.004, 0.004}, 2.0,
                   {0.0, 1.1, 0.0, 1.1}, {0.0, 0.0, 1.0, 1.0}, 144.0)},
      {"EighteenOfTwo", grid_of_18()},
  };
}

class SolverXcheck : public ::testing::TestWithParam<Case> {
protected:
  void TearDown() override { m::reset_blocks(); }
};

// Copies the program's stack geometry into a reference analysis.
void take_geometry(Analysis& a) {
  a.nelt = m::eltab.nelt;
  a.nunk = m::anthdr.nunk;
  a.kdiag = m::scalrs.kdiag;
  a.nt = m::scalrs.nt;
  a.kstep = m::scalrs.kstep;
  a.nfeed = m::feeds.nfeed;
  a.ifeed.assign(a.nfeed + 1, 0);
  a.vfeed.assign(a.nfeed + 1, Cplx{});
  for (int f = 1; f <= a.nfeed; ++f) {
    a.ifeed[f] = m::feeds.ifeed(f);
    a.vfeed[f] = m::feeds.vfeed(f);
  }
  a.clear_geometry();
  for (int j = 1; j <= a.nelt; ++j) {
    a.epos[j] = m::eltab.epos(j);
    a.elen[j] = m::eltab.elen(j);
    a.erad[j] = m::eltab.erad(j);
    a.rloss[j] = m::eltab.rloss(j);
    a.dlseg[j] = m::eltab.dlseg(j);
    a.xoff[j] = m::eltab.xoff(j);
    a.yoff[j] = m::eltab.yoff(j);
  }
}

std::vector<Cplx> program_matrix() {
  const int n = m::anthdr.nunk;
  std::vector<Cplx> z(static_cast<std::size_t>(n) * n);
  for (int p = 1; p <= n; ++p)
    for (int q = 1; q <= n; ++q) z[(q - 1) + (p - 1) * n] = m::zmat(q, p);
  return z;
}

std::string at(int q, int p) {
  return "(" + std::to_string(q) + "," + std::to_string(p) + ")";
}

void compare_matrix(const char* what, const Analysis& a) {
  Diff diff(what);
  const int n = a.nunk;
  for (int p = 1; p <= n; ++p)
    for (int q = 1; q <= n; ++q)
      diff.check(at(q, p), m::zmat(q, p), a.zmat[(q - 1) + (p - 1) * n]);
  EXPECT_TRUE(diff.result());
}

// Currents, feed impedance, efficiency and the pattern figures.
void compare_results(const char* what, const Analysis& a) {
  Diff diff(what);
  for (int k = 1; k <= a.nunk; ++k) {
    diff.check("VEXC" + std::to_string(k), m::zwork.vexc(k), a.vexc[k]);
    diff.check("CUR" + std::to_string(k), m::zwork.cur(k), a.cur[k]);
  }
  diff.check("ZRE", m::scalrs.zre, a.zre);
  diff.check("ZIM", m::scalrs.zim, a.zim);
  diff.check("EFF", m::scalrs.eff, a.eff);
  diff.check("BFRAT", m::scalrs.bfrat, a.bfrat);
  diff.check("GAIN", m::scalrs.gain, a.gain);
  EXPECT_EQ(m::scalrs.npts, a.npts);
  for (int i = 1; i <= 2 * a.npts; ++i)
    diff.check("PAT" + std::to_string(i), m::patres.pat(i), a.pat[i]);
  EXPECT_TRUE(diff.result());
}

TEST_P(SolverXcheck, EveryStepGivesTheReferenceBits) {
  const Design& d = GetParam().d;
  load(d);

  // Pattern weights.
  s::weical();
  const std::vector<double> wref = weights(d);
  {
    Diff diff("WPAT");
    for (int i = 0; i <= 280; ++i)
      diff.check("WPAT" + std::to_string(i), m::patres.wpat(i), wref[i]);
    EXPECT_TRUE(diff.result());
  }

  // Stack geometry.
  s::geom();
  Analysis g;
  geometry(d, g);
  EXPECT_EQ(m::eltab.nelt, g.nelt);
  EXPECT_EQ(m::anthdr.nunk, g.nunk);
  EXPECT_EQ(m::scalrs.kdiag, g.kdiag);
  EXPECT_EQ(m::scalrs.nt, g.nt);
  EXPECT_EQ(m::scalrs.kstep, g.kstep);
  ASSERT_EQ(m::feeds.nfeed, g.nfeed);
  {
    Diff diff("geometry");
    for (int f = 1; f <= g.nfeed; ++f) {
      EXPECT_EQ(m::feeds.ifeed(f), g.ifeed[f]) << "feed " << f;
      diff.check("VFEED" + std::to_string(f), m::feeds.vfeed(f), g.vfeed[f]);
    }
    for (int j = 1; j <= g.nelt; ++j) {
      const std::string e = std::to_string(j);
      diff.check("EPOS" + e, m::eltab.epos(j), g.epos[j]);
      diff.check("ELEN" + e, m::eltab.elen(j), g.elen[j]);
      diff.check("ERAD" + e, m::eltab.erad(j), g.erad[j]);
      diff.check("RLOSS" + e, m::eltab.rloss(j), g.rloss[j]);
      diff.check("DLSEG" + e, m::eltab.dlseg(j), g.dlseg[j]);
      diff.check("XOFF" + e, m::eltab.xoff(j), g.xoff[j]);
      diff.check("YOFF" + e, m::eltab.yoff(j), g.yoff[j]);
    }
    EXPECT_TRUE(diff.result());
  }

  // Impedance matrix, from the program's geometry.
  Analysis a;
  take_geometry(a);
  s::calz();
  impedance_matrix(d.wavek, a);
  compare_matrix("ZMAT after CALZ", a);

  // Inversion, from the program's matrix.
  a.zmat = program_matrix();
  s::lineq();
  invert(a.nunk, a.zmat, a.ipiv);
  compare_matrix("ZMAT after LINEQ", a);
  for (int r = 1; r <= a.nunk; ++r) EXPECT_EQ(m::zwork.ipiv(r), a.ipiv[r]);

  // Currents and pattern, from the program's inverse and weights.
  a.zmat = program_matrix();
  std::vector<double> wprog(281);
  for (int i = 0; i <= 280; ++i) wprog[i] = m::patres.wpat(i);
  s::patt();
  currents_and_pattern(d, wprog, a);
  compare_results("PATT", a);
}

// The whole analysis as the runs call it, against the reference chain run
// from the design alone.
TEST_P(SolverXcheck, WholeAnalysisGivesTheReferenceBits) {
  const Design& d = GetParam().d;
  load(d);
  s::weical();
  s::yagber();
  Analysis a;
  analyse(d, weights(d), a);
  compare_results("YAGBER", a);
  // The gain of a design is near a few dipoles, and the stack's pattern is
  // not that of zero currents: the comparison is of working values.
  EXPECT_GT(a.gain, 0.1);
  EXPECT_LT(a.gain, 200.0);
}

// The kernel on its own, over axial distances of both signs around the ends
// of the sub-segment (where the logarithm changes form), on one wire and
// between wires, and at the threshold between the near form and the series.
TEST(KernelXcheck, KernelAndSelfValueGiveTheReferenceBits) {
  Diff diff("BER");
  const double t0 = 0.10000000149011612;
  for (const double fmhz : {14.175, 144.3}) {
    const KernelConst c = kernel_constants(wave_number(fmhz));
    const s::BerConst pc{c.k, c.hk2, c.hk3, c.c8pi, c.c4pi};
    auto one = [&](double z, double rho2, double a2, double h) {
      const s::BerVal p = s::ber(z, rho2, a2, h, pc);
      const KernelParts r = kernel_parts(z, rho2, a2, h, c);
      const std::string w = "z=" + show(z) + " rho2=" + show(rho2) + " a2=" + show(a2) + " h=" + show(h);
      diff.check("X0 " + w, p.x0, r.x0);
      diff.check("X1 " + w, p.x1, r.x1);
      diff.check("EFAC " + w, p.efac, r.efac);
    };
    for (const double h : {0.0125, 0.33, 0.69}) {
      for (const double a : {0.001, 0.01, 0.3}) {
        const Cplx p0 = s::self_value(a, h, 2 * h, pc);
        diff.check("P0 a=" + show(a) + " h=" + show(h), p0, self_kernel(a, h, 2 * h, c));
        for (const double rho2 : {0.0, 0.0004, 0.04, 4.0}) {
          for (const double f : {0.0, 1.0 / 3, 1.0, 1.0 + 1e-15, 2.0, 3.5, 10.0, 100.0}) {
            one(f * h, rho2, a * a, h);
            one(-f * h, rho2, a * a, h);
          }
          one(7.3, rho2, a * a, h);
        }
      }
    }
    // h/R exactly at the threshold (R = 1) takes the series, just above
    // it the near form.
    one(0.0, 0.0, 1.0, t0);
    one(0.0, 0.0, 1.0, std::nextafter(t0, 1.0));
    one(0.0, 0.0, 1.0, std::nextafter(t0, 0.0));
  }
  EXPECT_TRUE(diff.result());
}

std::string slurp(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream o;
  o << in.rdbuf();
  return o.str();
}

// The pattern table of the single analysis run: the program's file records
// against records formed from the reference pattern with the same layout.
TEST(PatternTableXcheck, TableGivesTheReferenceRecords) {
  namespace t = yagi::textio;
  std::string tmpl = (support::temp_root() / "xcheck-table-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  char old[4096];
  ASSERT_NE(::getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(::chdir(tmpl.c_str()), 0);
  t::close_all();
  const Design d = cases()[4].d; // the stack of two
  load(d);
  m::weight.mode = 3;
  // The table's console copy is not compared here.
  (void)support::console_output([] {
    t::open(t::CH_OUTPUT, "PATTERN.DAT", false);
    s::weical();
    s::yagber();
    t::close(t::CH_OUTPUT);
    t::close_all();
  });

  Analysis a;
  analyse(d, weights(d), a);
  static const t::Layout L(R"((F8.2, F10.3))");
  t::open(t::CH_OUTPUT, "REF.DAT", false);
  const double dth = m::PI / a.npts;
  double theta = -dth / 2, cumpct = 0;
  const double pctscl = 100 / a.psum;
  for (int i = 1; i <= a.npts; ++i) {
    theta = theta + dth;
    const double angdeg = theta * 180 / m::PI;
    cumpct = cumpct + (a.pat[2 * i - 1] * a.pat[2 * i - 1] + a.pat[2 * i] * a.pat[2 * i]) * pctscl;
    t::write(t::CH_OUTPUT, L, {angdeg, cumpct});
  }
  t::close_all();
  const std::string prog = slurp("PATTERN.DAT"), ref = slurp("REF.DAT");
  EXPECT_EQ(prog, ref);
  EXPECT_EQ(ref.size(), 280u * 20u);
  EXPECT_EQ(ref.substr(ref.size() - 20), "  179.68   100.000\r\n");
  m::reset_blocks();
  ASSERT_EQ(::chdir(old), 0);
  std::error_code ec;
  std::filesystem::remove_all(tmpl, ec);
  EXPECT_FALSE(ec) << "cannot remove " << tmpl << ": " << ec.message();
}

INSTANTIATE_TEST_SUITE_P(Designs, SolverXcheck, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name);
                         });

} // namespace
} // namespace xcheck
