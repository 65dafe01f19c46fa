// A medium that fills up in the middle of a run, as a process: the file
// size limit of the child (RLIMIT_FSIZE) makes every write beyond a chosen
// size fail, as a full disk does, and the program itself takes the signal
// of that limit (SIGXFSZ) as a failed write. The run ends with its usual
// write-error report and status 4, and the output file is cut back to the
// end of its last whole record: it holds exactly the whole records of a
// run with room enough that fit below the limit, with no half record and
// nothing of an older, longer file of that name.
#include "robust_helpers.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>

namespace robust {
namespace {

struct Limited {
  int status = -1; // exit status, -1 when ended by a signal
  int signal = 0;
  std::string err;
};

// Runs the program in dir with files limited to limit bytes; standard
// output goes to /dev/null and standard error to a pipe, which the limit
// does not reach. SIGXFSZ is left as the program was started with it.
Limited run_limited(const fs::path& dir, rlim_t limit) {
  int errp[2];
  if (::pipe(errp) != 0) return {};
  const std::string d = dir.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct rlimit rl;
    ::getrlimit(RLIMIT_FSIZE, &rl);
    rl.rlim_cur = limit;
    const int out = ::open("/dev/null", O_WRONLY);
    const int in = ::open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || ::setrlimit(RLIMIT_FSIZE, &rl) != 0 ||
        ::chdir(d.c_str()) != 0)
      ::_exit(121);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(errp[1], 2);
    ::close(errp[0]);
    ::close(errp[1]);
    ::execl(YAGI_EXE, YAGI_EXE, static_cast<char*>(nullptr));
    ::_exit(122);
  }
  ::close(errp[1]);
  Limited r;
  char buf[4096];
  for (ssize_t n; (n = ::read(errp[0], buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    r.err.append(buf, static_cast<std::size_t>(n));
  }
  ::close(errp[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  if (WIFEXITED(st)) r.status = WEXITSTATUS(st);
  if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
  return r;
}

// Offsets just past each CR LF of the bytes.
std::vector<std::size_t> record_ends(const std::string& b) {
  std::vector<std::size_t> e;
  for (std::size_t p = b.find("\r\n"); p != std::string::npos; p = b.find("\r\n", p + 2))
    e.push_back(p + 2);
  return e;
}

constexpr std::size_t BUFFER = 8192; // bytes a file channel writes at once

struct Case {
  int mode;
  const char* file;
  std::size_t limit;   // bytes the file may reach
  std::size_t old;     // bytes of an older file of that name, 0: none
  // The report: the routine whose write failed, and its record; 0 when
  // the failing write is a table row, one record of its own per line.
  const char* routine;
  int record;
};

// STACK.DAT of the endless sweep goes out in several buffers: the limit
// inside the first buffer, at the end of the second, and past an older
// and longer file. PATTERN.DAT (291 writes, closed by GETGAIN) and FREQ.DAT
// (43 writes, closed by the stop in RUV) go out in one buffer at their
// close, cut short anywhere in it, one byte short of the whole file too.
const Case CASES[] = {
    {2, "STACK.DAT", 5000, 0, "GETRUV", 0},
    {2, "STACK.DAT", 2 * BUFFER, 0, "GETRUV", 0},
    {2, "STACK.DAT", 30001, 0, "GETRUV", 0},
    {2, "STACK.DAT", 30001, 60000, "GETRUV", 0},
    {3, "PATTERN.DAT", 3000, 0, "GETGAIN", 291},
    {3, "PATTERN.DAT", 6054, 0, "GETGAIN", 291},
    {3, "PATTERN.DAT", 700, 9000, "GETGAIN", 291},
    {1, "FREQ.DAT", 1000, 0, "RUV", 43},
    {1, "FREQ.DAT", 2541, 4000, "RUV", 43},
};

// The long sweep's antenna stacked two times instead of twelve: the same
// endless sweep, its rows made several times faster.
void two_stacked(const RunDir& d) {
  spit(d / "CONFIG.DAT", support::crlf({"    2   3.00000   1.00000 900.00000   0.00100",
                                        "     0.000     0.000",
                                        "     0.000     1.000"}));
}

// The file of a run with room enough: the whole run for a table that
// ends; for the endless stacking sweep, a run whose limit lies beyond the
// bytes that the cases write (its own cut file, checked to be whole
// records).
std::string reference(int mode) {
  RunDir d("stack-sweep");
  d.mode(mode);
  two_stacked(d);
  const char* file = mode == 2 ? "STACK.DAT" : mode == 3 ? "PATTERN.DAT" : "FREQ.DAT";
  if (mode == 2) {
    const Limited r = run_limited(d.dir(), 50000);
    EXPECT_EQ(r.status, 4) << r.err;
  } else {
    const Result r = d.run();
    EXPECT_EQ(r.status, 0) << r.err;
  }
  const std::string b = slurp(d / file);
  EXPECT_TRUE(support::ends_crlf(b)) << file;
  return b;
}

TEST(FullMedium, FileCutBackToItsLastWholeRecord) {
  const std::string full[4] = {"", reference(1), reference(2), reference(3)};
  ASSERT_GT(full[2].size(), 40000u);
  // The limits above are chosen for these sizes.
  ASSERT_EQ(full[3].size(), 6055u);
  ASSERT_EQ(full[1].size(), 2542u);
  for (const Case& c : CASES) {
    SCOPED_TRACE(std::string(c.file) + " limited to " + std::to_string(c.limit) +
                 (c.old ? ", over an older file of " + std::to_string(c.old) : ""));
    RunDir d("stack-sweep");
    d.mode(c.mode);
    two_stacked(d);
    if (c.old) spit(d / c.file, std::string(c.old, 'x'));
    const Limited r = run_limited(d.dir(), c.limit);
    EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal;
    EXPECT_EQ(r.status, 4);

    // The file: every whole record of the full file that fits the limit,
    // and nothing else.
    const std::string& ref = full[c.mode];
    const std::vector<std::size_t> ends = record_ends(ref);
    const auto last = std::upper_bound(ends.begin(), ends.end(), c.limit);
    ASSERT_NE(last, ends.begin());
    const std::size_t keep = *(last - 1);
    const std::string got = slurp(d / c.file);
    EXPECT_TRUE(support::ends_crlf(got));
    EXPECT_EQ(got.size(), keep);
    const std::size_t n = std::min(got.size(), keep);
    const auto diff = std::mismatch(got.begin(), got.begin() + static_cast<long>(n), ref.begin());
    EXPECT_EQ(diff.first - got.begin(), static_cast<long>(n)) << "the bytes differ from there on";

    // The report: the write during which the buffer over the limit went
    // out. A row of the sweep fills the buffer at the first byte past it.
    int record = c.record;
    if (record == 0) {
      const std::size_t at = (c.limit / BUFFER + 1) * BUFFER;
      ASSERT_LT(at, ref.size());
      record = 1 + static_cast<int>(std::count_if(
                       ends.begin(), ends.end(), [&](std::size_t e) { return e <= at; }));
    }
    std::string want = std::string("\r\nWrite error, File=") + c.file +
                       ", Unit=8, Record=" + std::to_string(record) +
                       ", Position=0 in " + c.routine + "\r\n";
    if (std::string(c.routine) != "RUV") want += "Called by RUV\r\n";
    EXPECT_EQ(r.err, want);
  }
}

} // namespace
} // namespace robust
