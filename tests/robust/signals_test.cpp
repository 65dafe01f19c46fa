// The run ended by a signal, as a process: SIGINT, SIGTERM and SIGHUP in
// the middle of a long stacking sweep (status 1, "^C" for SIGINT alone,
// STACK.DAT of whole records holding the rows the console showed), and
// while the program waits in vain or reads without end: an input file that
// is a FIFO nobody writes (blocked in its read, or in its open) and one
// that is /dev/zero (a record that never ends). A hang-up that the program
// was started to ignore (nohup) leaves the run going.
#include "robust_helpers.hpp"
#include "running_child.hpp"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace robust {
namespace {

using Clock = std::chrono::steady_clock;

struct SignalCase {
  int sig;
  const char* name;
};

const SignalCase SIGNALS[] = {
    {SIGINT, "SIGINT"},
    {SIGTERM, "SIGTERM"},
    {SIGHUP, "SIGHUP"},
};

// The lines the console shows: every record starts with CR LF.
std::vector<std::string> console_lines(const std::string& out) {
  std::vector<std::string> l = records(out);
  if (!l.empty() && l.front().empty()) l.erase(l.begin());
  return l;
}

// The table rows on the console: the lines after the heading.
std::vector<std::string> console_rows(const std::string& out) {
  const std::vector<std::string> l = console_lines(out);
  std::size_t i = 0;
  while (i < l.size() && l[i].rfind("Dist      F", 0) != 0) ++i;
  if (i == l.size()) return {};
  return std::vector<std::string>(l.begin() + static_cast<long>(i) + 1, l.end());
}

// Polls until the console shows at least n table rows (or 60 s passed).
bool wait_for_rows(const RunDir& d, std::size_t n) {
  const auto until = Clock::now() + std::chrono::seconds(60);
  while (Clock::now() < until) {
    if (console_rows(d.out_so_far()).size() >= n + 1) return true; // n whole
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// The signal mask that /proc shows for the process, on its line "<key>:".
unsigned long long proc_mask(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key + ":", 0) == 0)
      return std::strtoull(line.c_str() + key.size() + 1, nullptr, 16);
  return 0;
}

// The process state letter from /proc (S: waiting, R: running), or 0.
char proc_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string s((std::istreambuf_iterator<char>(in)), {});
  const std::size_t p = s.rfind(')');
  return p == std::string::npos || p + 2 >= s.size() ? 0 : s[p + 2];
}

// Polls until the program has put its handlers of the three signals in
// place, so that a signal sent now is the program's to handle.
bool wait_for_handlers(pid_t pid) {
  const unsigned long long want =
      (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1)) | (1ULL << (SIGHUP - 1));
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < until) {
    if ((proc_mask(pid, "SigCgt") & want) == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Polls until the process waits in the kernel (state S).
bool wait_until_waiting(pid_t pid) {
  const auto until = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < until) {
    if (proc_state(pid) == 'S') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The long stacking sweeps that the signals interrupt: distances 1 to 900 m
// by 1 mm, of twelve antennas (the fixture's) or of two.
struct SweepCase {
  SignalCase signal;
  const char* fixture;
  const char* config; // CONFIG.DAT, nullptr: the fixture's
};

const SweepCase SWEEPS[] = {
    {{SIGINT, "SIGINT"}, "stack-sweep", nullptr},
    {{SIGTERM, "SIGTERM"}, "stack-sweep", nullptr},
    {{SIGHUP, "SIGHUP"}, "stack-sweep", nullptr},
    {{SIGINT, "SIGINT"}, "3el",
     "    2   3.00000   1.00000 900.00000   0.00100\r\n"
     "     0.000     0.000\r\n     0.000     1.000\r\n"},
};

// A sweep ended by the signal once the console shows rows: status 1, no
// report, the console's rows whole, and "^C" right after the last of them
// (before the console's last line end) for SIGINT only; the sweep cut
// short, and STACK.DAT of whole records whose rows are the rows the console
// shows. Each row goes to the console first and then to the file, and the
// signal is acted on before a record is written: the file holds every row
// shown, or all but the last one when the signal came between the two
// writes.
TEST(EndingSignals, LongSweepKeepsEveryRowShown) {
  for (const SweepCase& c : SWEEPS) {
    const SignalCase& s = c.signal;
    SCOPED_TRACE(std::string(s.name) + ", " + c.fixture);
    RunDir d(c.fixture);
    if (c.config != nullptr) spit(d / "CONFIG.DAT", c.config);
    d.mode(2);
    RunningChild child(d.start());
    ASSERT_TRUE(wait_for_rows(d, 20)) << "no rows within 60 s";
    ASSERT_EQ(::kill(child.pid(), s.sig), 0);
    const Result r = d.wait(child.release(), 60);
    ASSERT_FALSE(r.timed_out) << "the run did not end";
    EXPECT_EQ(r.signal, 0) << "killed by the signal instead of ending";
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");

    const bool caret = s.sig == SIGINT;
    const std::string tail = caret ? "^C\r\n" : "\r\n";
    ASSERT_GE(r.out.size(), 4u);
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
    EXPECT_EQ(r.out.find("^C") != std::string::npos, caret) << r.out.substr(r.out.size() - 80);

    std::vector<std::string> shown = console_rows(r.out);
    ASSERT_GE(shown.size(), 20u);
    if (caret) {
      std::string& last = shown.back();
      ASSERT_TRUE(last.size() >= 2 && last.compare(last.size() - 2, 2, "^C") == 0)
          << "no \"^C\" right after the last row: " << last;
      last.resize(last.size() - 2);
    }
    for (std::size_t i = 0; i < shown.size(); ++i)
      ASSERT_EQ(shown[i].size(), 61u) << "console row " << i << " not whole";

    const std::string stack = slurp(d / "STACK.DAT");
    ASSERT_TRUE(support::ends_crlf(stack));
    const std::vector<std::string> recs = records(stack);
    ASSERT_GT(recs.size(), 12u);
    const std::vector<std::string> rows(recs.begin() + 12, recs.end());
    EXPECT_GE(rows.size(), 20u);
    EXPECT_LT(rows.size(), 899000u) << "the sweep was not cut short";
    EXPECT_TRUE(rows.size() == shown.size() || rows.size() + 1 == shown.size())
        << rows.size() << " rows in STACK.DAT, " << shown.size() << " on the console";
    for (std::size_t i = 0; i < rows.size() && i < shown.size(); ++i) {
      ASSERT_EQ(rows[i].size(), 62u) << i;
      EXPECT_EQ(rows[i].substr(1), shown[i]) << i;
    }
  }
}

// Input files that keep the program waiting or reading for ever.
enum class Endless { FifoRead, FifoOpen, DevZero };

struct EndlessCase {
  Endless what;
  const char* name;
};

const EndlessCase ENDLESS[] = {
    // A FIFO that may be opened for reading and writing: the open
    // returns, the read waits for a writer that never comes.
    {Endless::FifoRead, "CONFIG.DAT a FIFO, waiting in its read"},
    // A FIFO that may only be read: its open waits for a writer.
    {Endless::FifoOpen, "CONFIG.DAT a read-only FIFO, waiting in its open"},
    // One record without end: the reader refills its buffer for ever.
    {Endless::DevZero, "INPUT.YAG a link to /dev/zero"},
};

// Each of the three signals ends such a run within seconds, with status 1
// and no report; the console ends with "^C" for SIGINT alone.
TEST(EndingSignals, EndWaitingOrEndlessReads) {
  const bool as_nobody = ::geteuid() == 0; // root ignores the FIFO's mode
  for (const EndlessCase& c : ENDLESS) {
    for (const SignalCase& s : SIGNALS) {
      SCOPED_TRACE(std::string(c.name) + ", " + s.name);
      RunDir d("3el");
      d.mode(3);
      if (c.what == Endless::DevZero) {
        fs::remove(d / "INPUT.YAG");
        fs::create_symlink("/dev/zero", d / "INPUT.YAG");
      } else {
        fs::remove(d / "CONFIG.DAT");
        ASSERT_EQ(::mkfifo((d / "CONFIG.DAT").c_str(), 0666), 0);
        if (c.what == Endless::FifoOpen) {
          ASSERT_EQ(::chmod((d / "CONFIG.DAT").c_str(), 0444), 0);
        }
      }
      const bool nobody = as_nobody && c.what == Endless::FifoOpen;
      if (nobody) d.give_to_nobody();
      RunningChild child(d.start(Stdout::File, nobody));
      ASSERT_GT(child.pid(), 0);
      ASSERT_TRUE(wait_for_handlers(child.pid())) << "the handlers were never in place";
      if (c.what == Endless::DevZero) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      } else {
        ASSERT_TRUE(wait_until_waiting(child.pid())) << "the program never waited";
      }
      ASSERT_EQ(::kill(child.pid(), s.sig), 0);
      const Result r = d.wait(child.release(), 10);
      ASSERT_FALSE(support::not_started(r.status)) << r.err;
      EXPECT_FALSE(r.timed_out) << "the run did not end within 10 s";
      EXPECT_EQ(r.signal, 0);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out.find("^C") != std::string::npos, s.sig == SIGINT);
      EXPECT_TRUE(whole_records(r.out));
      EXPECT_FALSE(fs::exists(d / "PATTERN.DAT"));
    }
  }
}

// Started with SIGHUP ignored (as nohup starts a program), the run goes on
// after a hang-up, and a SIGTERM still ends it.
TEST(EndingSignals, HangUpIgnoredAtStartStaysIgnored) {
  RunDir d("stack-sweep");
  d.mode(2);
  struct sigaction ign {}, old {};
  sigemptyset(&ign.sa_mask);
  ign.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGHUP, &ign, &old), 0);
  RunningChild child(d.start());
  ::sigaction(SIGHUP, &old, nullptr);
  ASSERT_TRUE(wait_for_rows(d, 5));
  ASSERT_EQ(::kill(child.pid(), SIGHUP), 0);
  const std::size_t at_hangup = console_rows(d.out_so_far()).size();
  EXPECT_TRUE(wait_for_rows(d, at_hangup + 10)) << "the run stopped at the hang-up";
  ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
  const Result r = d.wait(child.release(), 60);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(whole_records(slurp(d / "STACK.DAT")));
}

} // namespace
} // namespace robust
