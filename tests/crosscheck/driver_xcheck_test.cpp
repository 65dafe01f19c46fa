// Cross-check of a whole optimisation: the built program runs mode 0 on a
// fixture directory, and the reference driver (with the reference analysis)
// runs on the same input. The console records from the heading on must be
// the same bytes: every progress line, impedance record, trial statistics
// record and dimension echo of the run, to its stop. The same run is made
// once more inside a child of this test program, which at the stop hands
// back the final design and the optimiser's state as bits, so that the
// comparison does not rest on the printed digits alone.
// GCC 12's loop vectoriser miscompiles some sums of the form
// s = s + p[2i]*p[2i] + p[2i-1]*p[2i-1] (it adds the odd terms twice); the
// reference is evaluated as plain scalar code in source order instead.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-tree-loop-vectorize")
#endif

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "input/inyag.hpp"
#include "model/blocks.hpp"
#include "optimiser/optimiser.hpp"
#include "optimiser/optwrk.hpp"
#include "ref_optim.hpp"
#include "runend/fault.hpp"
#include "textio/harness_hooks.hpp"
#include "textio/records.hpp"
#include "xcheck_util.hpp"
#include "support/console.hpp"
#include "support/temp_root.hpp"

namespace xcheck {
namespace {

namespace fs = std::filesystem;
namespace m = yagi::model;
namespace o = yagi::optimiser;
namespace t = yagi::textio;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_from(const std::string& text, const std::string& first) {
  std::vector<std::string> all;
  std::string cur;
  for (char c : text) {
    if (c == '\n') {
      all.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) all.push_back(cur);
  std::vector<std::string> out;
  bool on = false;
  for (const std::string& l : all) {
    if (!on && l.rfind(first, 0) == 0) on = true;
    if (on) out.push_back(l);
  }
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// The state that the run leaves at its stop, as a flat list of values.
std::vector<double> state_now(int nelem, int nnpar, int nres, int niter, double alamb,
                              double resnrm, const double* epos, const double* elen,
                              const double* res0, const double* xsol, const double* scal,
                              const double* pdir, const double* dact, const double* dpred) {
  std::vector<double> v{double(nelem), double(nnpar), double(nres), double(niter), alamb, resnrm};
  v.insert(v.end(), epos, epos + nelem);
  v.insert(v.end(), elen, elen + nelem);
  v.insert(v.end(), res0, res0 + nres);
  v.insert(v.end(), xsol, xsol + nnpar);
  v.insert(v.end(), scal, scal + nnpar);
  v.insert(v.end(), pdir, pdir + nnpar * (nnpar + 1));
  v.insert(v.end(), dact, dact + nres);
  v.insert(v.end(), dpred, dpred + nres);
  return v;
}

int g_state_fd = -1;

// Exit hook of the child: the program's state at its stop, then the end.
void dump_and_exit(int status) {
  const int n = m::scalrs.nelem, np = m::scalrs.nnpar, nr = m::scalrs.nres;
  std::vector<double> epos(n), elen(n), res0(nr), xsol(np), scal(np), pdir, dact(nr), dpred(nr);
  for (int i = 1; i <= n; ++i) {
    epos[i - 1] = m::eltab.epos(i);
    elen[i - 1] = m::eltab.elen(i);
  }
  for (int i = 1; i <= nr; ++i) {
    res0[i - 1] = m::patres.res0(i);
    dact[i - 1] = m::patres.dres(i, np + 1);
    dpred[i - 1] = m::patres.dres(i, np + 2);
  }
  for (int j = 1; j <= np; ++j) {
    xsol[j - 1] = o::optwrk.xsol(j);
    scal[j - 1] = o::optwrk.scal(j);
  }
  for (int j = 0; j <= np; ++j)
    for (int k = 1; k <= np; ++k) pdir.push_back(o::optwrk.pdir(k, j));
  const std::vector<double> v =
      state_now(n, np, nr, m::scalrs.niter, m::scalrs.alamb, m::scalrs.resnrm, epos.data(),
                elen.data(), res0.data(), xsol.data(), scal.data(), pdir.data(), dact.data(),
                dpred.data());
  const ssize_t want = static_cast<ssize_t>(v.size() * sizeof(double));
  const ssize_t got = ::write(g_state_fd, v.data(), v.size() * sizeof(double));
  ::close(g_state_fd);
  ::_exit(got == want ? status : 97);
}

struct Run {
  const char* fixture; // directory under examples/
};
void PrintTo(const Run& r, std::ostream* os) { *os << r.fixture; }

class DriverXcheck : public ::testing::TestWithParam<Run> {
protected:
  void SetUp() override {
    t::close_all();
    m::reset_blocks();
    o::optwrk = o::Optwrk{};
    std::string tmpl = (support::temp_root() / "xcheck-driver-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    const fs::path src = fs::path(YAGI_SOURCE_DIR) / "examples" / GetParam().fixture;
    for (const char* f : {"INPUT.YAG", "CONFIG.DAT", "WEIGHTS.DAT"})
      fs::copy_file(src / f, dir_ / f);
    std::ofstream(dir_ / "MODE.DAT", std::ios::binary) << "   0\r\n";
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    t::close_all();
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
    m::reset_blocks();
    o::optwrk = o::Optwrk{};
  }

  // Reads the input through the program's reader (its echo thrown away)
  // and runs the reference driver; returns its console bytes.
  std::string reference(Driver& drv) {
    (void)support::console_output([] {
      yagi::input::inyag();
      t::close_all();
    });
    Design& d = drv.d;
    d.nelem = m::scalrs.nelem;
    d.epos.assign(d.nelem + 1, 0);
    d.elen.assign(d.nelem + 1, 0);
    d.erad.assign(d.nelem + 1, 0);
    for (int i = 1; i <= d.nelem; ++i) {
      d.epos[i] = m::eltab.epos(i);
      d.elen[i] = m::eltab.elen(i);
      d.erad[i] = m::eltab.erad(i);
    }
    d.nant = m::layout.nant;
    d.dist = m::layout.dist;
    d.xant.assign(d.nant + 1, 0);
    d.yant.assign(d.nant + 1, 0);
    for (int k = 1; k <= d.nant; ++k) {
      d.xant[k] = m::layout.xant(k);
      d.yant[k] = m::layout.yant(k);
    }
    d.wavek = m::scalrs.wavek;
    drv.w = {m::weight.effwei, m::weight.zwei, m::weight.bkwei, m::weight.xzwei, m::weight.znom};
    m::reset_blocks();

    Driver::End end{};
    const std::string out = support::console_output([&] {
      end = drv.run(100000);
      t::close_all();
    });
    EXPECT_EQ(end, Driver::End::Stop);
    return out;
  }

  // Runs the program's optimiser in a child process; returns its console
  // bytes and fills the state it had at its stop.
  std::string program_in_child(std::vector<double>& state) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      g_state_fd = ::open("STATE.BIN", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int fd = ::open("CHILD.OUT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      t::set_console_fd(fd);
      yagi::runend::set_exit_hook(dump_and_exit);
      yagi::runend::install_fault_handlers();
      yagi::runend::RoutineScope scope("RUV");
      yagi::input::inyag();
      m::weight.mode = 0;
      o::getopt();
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
    const std::string bytes = slurp("STATE.BIN");
    state.resize(bytes.size() / sizeof(double));
    std::memcpy(state.data(), bytes.data(), state.size() * sizeof(double));
    return slurp("CHILD.OUT");
  }

  fs::path dir_, old_;
};

void expect_same_lines(const std::vector<std::string>& prog, const std::vector<std::string>& ref,
                       const char* what) {
  ASSERT_FALSE(ref.empty()) << what;
  std::size_t i = 0;
  while (i < prog.size() && i < ref.size() && prog[i] == ref[i]) ++i;
  if (i < prog.size() || i < ref.size()) {
    ADD_FAILURE() << what << ": console records differ from line " << i + 1 << " of "
                  << prog.size() << " (program) and " << ref.size() << " (reference)\n"
                  << "  program:   " << (i < prog.size() ? prog[i] : "<end>") << "\n"
                  << "  reference: " << (i < ref.size() ? ref[i] : "<end>");
  }
}

TEST_P(DriverXcheck, WholeRunGivesTheReferenceRecordsAndBits) {
  // The built program.
  const std::string cmd = std::string("'") + YAGI_EXE + "' > EXE.OUT 2> EXE.ERR";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp("EXE.ERR");
  const std::vector<std::string> exe = lines_from(slurp("EXE.OUT"), "OPTIMISE FOR");

  // The reference driver.
  Driver drv;
  const std::vector<std::string> ref = lines_from(reference(drv), "OPTIMISE FOR");
  expect_same_lines(exe, ref, "built program against the reference");

  // A run of a few Jacobians at the least, accepting and rejecting steps.
  EXPECT_GE(drv.niter, 3);
  EXPECT_GT(drv.analyses, 100);
  EXPECT_LT(drv.merits.back(), drv.merits.front());
  EXPECT_GT(drv.accepts, 0);
  EXPECT_GT(drv.rejects, 0);
  EXPECT_GT(drv.eigensolves, 0);
  std::printf("[ INFO     ] %d analyses, %d Jacobians, %d accepted, %d rejected, %d eigen-solves, stop rule %d\n",
              drv.analyses, drv.niter, drv.accepts, drv.rejects, drv.eigensolves, drv.stop_rule);

  // The program's optimiser in this test program: the same records, and the
  // same state at the stop to the last bit.
  std::vector<double> got;
  const std::vector<std::string> child = lines_from(program_in_child(got), "OPTIMISE FOR");
  expect_same_lines(child, ref, "optimiser in the test program against the reference");

  const int n = drv.d.nelem, np = drv.nnpar;
  std::vector<double> pdir;
  for (int j = 0; j <= np; ++j)
    for (int k = 1; k <= np; ++k) pdir.push_back(drv.wk.dir(k, j));
  const std::vector<double> want =
      state_now(n, np, drv.last.nres, drv.niter, drv.alamb, drv.last.resnrm, &drv.d.epos[1],
                &drv.d.elen[1], &drv.res0[1], drv.wk.xsol.data(), drv.wk.scal.data(), pdir.data(),
                &drv.dres[np + 1][1], &drv.dres[np + 2][1]);
  ASSERT_EQ(got.size(), want.size());
  Diff diff("state at the stop");
  for (std::size_t i = 0; i < want.size(); ++i) diff.check("value " + std::to_string(i), got[i], want[i]);
  EXPECT_TRUE(diff.result());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DriverXcheck,
                         ::testing::Values(Run{"3el-14mhz"}, Run{"4el-28mhz-inches"},
                                           Run{"2x5el-144mhz"}),
                         [](const ::testing::TestParamInfo<Run>& i) {
                           std::string s;
                           for (const char* p = i.param.fixture; *p; ++p)
                             s += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return s;
                         });

} // namespace
} // namespace xcheck
