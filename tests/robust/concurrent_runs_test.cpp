// Optimisations that share one directory, and the run's own file beside
// WOQ.YAG at the end of a run, through the built program: three runs
// started together each end as a run alone does and leave its design; a
// stop, a failed console write and each signal that ends a run, in the
// middle of the optimisation, leave no file of the run behind; a file of
// the user's named WOQ.YAG.tmp is never touched.
#include "robust_helpers.hpp"

#include <poll.h>
#include <signal.h>

#include <chrono>
#include <thread>

namespace robust {
namespace {

const char* const USER_FILE = "WOQ.YAG.tmp";
const char* const USER_BYTES = "a file of the user's own\r\n";

// A run directory for an optimisation of the six-element fixture, with the
// user's file beside it.
void prepare(const RunDir& d) {
  d.mode(0);
  spit(d / USER_FILE, USER_BYTES);
}

// What the directory holds after any end: the inputs, the user's file and
// WOQ.YAG.
const std::set<std::string> AFTER_RUN = {"CONFIG.DAT", "INPUT.YAG",  "MODE.DAT",
                                         "WEIGHTS.DAT", "WOQ.YAG", USER_FILE};

// The file of the run of that process id beside WOQ.YAG.
std::string own_file(pid_t pid) {
  return "WOQ.YAG." + std::to_string(pid) + ".tmp";
}

// The console and WOQ.YAG of the optimisation run alone.
struct Alone {
  std::string console, design;
};

const Alone& alone() {
  static const Alone a = [] {
    RunDir d("opt6");
    prepare(d);
    const Result r = d.run();
    EXPECT_EQ(r.status, 0) << r.err;
    return Alone{r.out, slurp(d / "WOQ.YAG")};
  }();
  return a;
}

// WOQ.YAG as one whole design of the run: the records of the final design
// of a run alone, up to the figures that change from step to step.
void expect_whole_design(const std::string& w) {
  const auto want = records(alone().design);
  ASSERT_TRUE(whole_records(w)) << w;
  const auto got = records(w);
  ASSERT_EQ(got.size(), want.size()) << w;
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i], want[i]);
  EXPECT_EQ(got.back().rfind("G=", 0), 0u) << w;
}

// Reads everything that the pipes bring until each is at its end.
std::vector<std::string> drain(std::vector<int>& fds) {
  std::vector<std::string> got(fds.size());
  std::size_t open = fds.size();
  std::vector<pollfd> p(fds.size());
  while (open > 0) {
    for (std::size_t k = 0; k < fds.size(); ++k) p[k] = {fds[k], POLLIN, 0};
    if (::poll(p.data(), p.size(), 60000) <= 0) break;
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k] < 0 || !(p[k].revents & (POLLIN | POLLHUP))) continue;
      char buf[65536];
      const ssize_t n = ::read(fds[k], buf, sizeof buf);
      if (n > 0) {
        got[k].append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[k]);
        fds[k] = -1;
        --open;
      }
    }
  }
  return got;
}

} // namespace

// Three optimisations started at once in one directory. Each writes its
// console into a pipe that is read only once all three have started, so
// that none can be done before the others begin (a run's console is far
// more than a pipe holds). All three end as the run alone does, with the
// same console, WOQ.YAG holds the design that they all end on, and no file
// of theirs is left.
TEST(ConcurrentRuns, ThreeOptimisationsInOneDirectory) {
  const Alone& a = alone();
  ASSERT_GT(a.console.size(), 4u * 65536u);
  RunDir d("opt6");
  prepare(d);
  support::ScratchDir cap("yagi-concurrent-cap");
  std::vector<pid_t> pids;
  std::vector<int> pipes;
  for (int k = 0; k < 3; ++k) {
    int rd = -1;
    const std::string n = std::to_string(k);
    pids.push_back(support::start_program(
        {d.dir(), cap / ("out" + n), cap / ("err" + n), Stdout::Pipe, false, &rd}));
    ASSERT_GT(pids.back(), 0);
    pipes.push_back(rd);
  }
  const std::vector<std::string> out = drain(pipes);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("run " + std::to_string(k + 1));
    const support::Ending e = support::wait_program(pids[k], 120);
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(slurp(cap / ("err" + std::to_string(k))), "");
    EXPECT_TRUE(out[k] == a.console) << "the console differs from the run alone";
  }
  EXPECT_EQ(slurp(d / "WOQ.YAG"), a.design);
  EXPECT_EQ(d.entries(), AFTER_RUN);
  EXPECT_EQ(slurp(d / USER_FILE), USER_BYTES);
}

// Each end of a run in the middle of the optimisation, once the run's own
// file exists: a stop rule (the run left alone), the console gone (a
// failed write), and each signal that ends a run. None leaves the run's
// file; WOQ.YAG holds a whole design and the user's file its bytes.
TEST(ConcurrentRuns, EveryEndRemovesTheRunsOwnFile) {
  enum class How { Stop, ConsoleGone, Signal };
  struct Case {
    const char* what;
    How how;
    int sig;
    int status;
  } cases[] = {
      {"stop", How::Stop, 0, 0},
      {"console gone", How::ConsoleGone, 0, 4},
      {"SIGINT", How::Signal, SIGINT, 1},
      {"SIGTERM", How::Signal, SIGTERM, 1},
      {"SIGHUP", How::Signal, SIGHUP, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.sig == SIGHUP) {
      // A run started with hang-ups ignored keeps ignoring them.
      struct sigaction old {};
      if (::sigaction(SIGHUP, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
        continue;
    }
    RunDir d("opt6");
    prepare(d);
    int rd = -1;
    const pid_t pid = d.start(Stdout::Pipe, false, &rd);
    ASSERT_GT(pid, 0);
    std::string out;
    // The run's own file beside a WOQ.YAG: a design has been put in place,
    // and the run has its own file for the next.
    bool seen = false;
    bool asked = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    for (;;) {
      if (!seen) seen = fs::exists(d / "WOQ.YAG") && fs::exists(d / own_file(pid));
      if (seen && !asked && c.how != How::Stop) {
        asked = true;
        if (c.how == How::Signal) {
          ::kill(pid, c.sig);
        } else {
          ::close(rd); // the next console record fails
          break;
        }
      }
      pollfd p{rd, POLLIN, 0};
      if (::poll(&p, 1, 10) < 0 || std::chrono::steady_clock::now() > until) break;
      if (!(p.revents & (POLLIN | POLLHUP))) continue;
      char buf[65536];
      const ssize_t n = ::read(rd, buf, sizeof buf);
      if (n <= 0) {
        ::close(rd);
        break;
      }
      out.append(buf, static_cast<std::size_t>(n));
    }
    const Result r = d.wait(pid, 120);
    EXPECT_TRUE(seen) << "the run's own file never appeared beside WOQ.YAG";
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.how == How::ConsoleGone) {
      EXPECT_NE(flat(r.err).find("Write error, File=STDOUT, Unit=*"), std::string::npos)
          << r.err;
    } else {
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(whole_records(out));
    }
    if (c.sig == SIGINT) {
      ASSERT_GE(out.size(), 4u);
      EXPECT_EQ(out.substr(out.size() - 4), "^C\r\n");
    }
    EXPECT_EQ(d.entries(), AFTER_RUN);
    expect_whole_design(slurp(d / "WOQ.YAG"));
    EXPECT_EQ(slurp(d / USER_FILE), USER_BYTES);
  }
}

} // namespace robust
