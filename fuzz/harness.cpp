// In-process runs for the fuzzers and the corpus replay: a scratch
// directory, the console and standard error caught in memory files, the
// floating-point traps on during the run only, and the end of a run (stop,
// error report, trap) brought back by the exit hook with a long jump, after
// which the record layer and the shared blocks are reset. The run bodies
// allocate nothing, since a long jump skips every destructor.
#include "fuzz/harness.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "input/inyag.hpp"
#include "model/blocks.hpp"
#include "model/fpbits.hpp"
#include "runend/fault.hpp"
#include "textio/harness_hooks.hpp"
#include "textio/records.hpp"
#include "tests/support/files.hpp"
#include "tests/support/temp_root.hpp"

extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace yagi::fuzz {

namespace {

using textio::Item;
using textio::Layout;
using textio::Ref;

sigjmp_buf g_env;
volatile int g_status = -1;
bool g_ready = false;
int g_scratch = -1; // the scratch directory
int g_err = -1;     // memory file receiving standard error
int g_con = -1;     // memory file receiving the console
int g_saved_err = -1;

// The first problem that a run body found (bodies may not allocate).
char g_problem[512];

void problem(const char* fmt, double v, int k) {
  if (g_problem[0] == '\0') std::snprintf(g_problem, sizeof g_problem, fmt, v, k);
}

[[noreturn]] void leave_run(int status) {
  g_status = status;
  siglongjmp(g_env, 1);
}

int mem_file(const char* name) {
  const int fd = ::memfd_create(name, 0);
  if (fd < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  return fd;
}

char g_scratch_path[4096];
pid_t g_scratch_owner = 0;

// At the end of the process the scratch directory goes, with its files
// (not in a forked child, whose parent still uses it).
void remove_scratch() {
  if (::getpid() != g_scratch_owner) return;
  if (DIR* d = ::fdopendir(::dup(g_scratch))) {
    while (const dirent* e = ::readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        ::unlinkat(g_scratch, e->d_name, 0);
    ::closedir(d);
  }
  ::rmdir(g_scratch_path);
}

void setup() {
  if (g_ready) return;
  // In memory where it can be, unless the tests name their temporary
  // directory.
  const std::string tmp = support::temp_root().string();
  const char* roots[] = {std::getenv("TEST_TMPDIR") ? tmp.c_str() : "/dev/shm", tmp.c_str()};
  for (const char* root : roots) {
    std::snprintf(g_scratch_path, sizeof g_scratch_path, "%s/yagi-fuzz-XXXXXX", root);
    if (::mkdtemp(g_scratch_path) != nullptr) {
      g_scratch = ::open(g_scratch_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      g_scratch_owner = ::getpid();
      std::atexit(remove_scratch);
      break;
    }
  }
  if (g_scratch < 0) {
    std::perror("scratch directory");
    std::abort();
  }
  g_err = mem_file("yagi-stderr");
  g_con = mem_file("yagi-console");
  g_saved_err = ::dup(2);
  // Sanitizer findings go to the real standard error, not to the capture.
  if (__sanitizer_set_report_fd)
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<long>(g_saved_err)));
  runend::install_fault_handlers();
  // Only the SIGFPE handler is wanted here: an interrupt, a termination or
  // a hang-up stops the fuzzer.
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  fedisableexcept(FE_ALL_EXCEPT);
  textio::set_console_fd(g_con);
  g_ready = true;
}

std::string read_all(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return {};
  std::string s(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < s.size()) {
    const ssize_t n = ::pread(fd, s.data() + got, s.size() - got, static_cast<off_t>(got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  s.resize(got);
  return s;
}

void empty(int fd) {
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) std::abort();
}

void put_file(const char* name, const char* data, std::size_t n) {
  const int fd = ::openat(g_scratch, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  while (done < n) {
    const ssize_t k = ::write(fd, data + done, n - done);
    if (k <= 0) std::abort();
    done += static_cast<std::size_t>(k);
  }
  ::close(fd);
}

std::string get_file(const char* name) {
  const int fd = ::openat(g_scratch, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string s = read_all(fd);
  ::close(fd);
  return s;
}

struct Outcome {
  int status; // -1: the body returned; else the exit status of the end
  std::string err, console;
};

Outcome g_last{-1, {}, {}};

// Runs the body in the scratch directory with the traps on. Returns how it
// ended; the record layer is closed and reset afterwards.
Outcome run(void (*body)()) {
  setup();
  empty(g_err);
  empty(g_con);
  g_problem[0] = '\0';
  const int cwd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (cwd < 0 || ::fchdir(g_scratch) != 0) std::abort();
  ::dup2(g_err, 2);
  model::reset_blocks();
  runend::set_exit_hook(leave_run);
  volatile int status = -1;
  if (sigsetjmp(g_env, 1) == 0) {
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
    body();
    fedisableexcept(FE_ALL_EXCEPT);
  } else {
    fedisableexcept(FE_ALL_EXCEPT);
    status = g_status;
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  runend::set_exit_hook(leave_run);
  if (sigsetjmp(g_env, 1) == 0) runend::reset_after_run();
  runend::set_exit_hook(nullptr);
  ::dup2(g_saved_err, 2);
  if (::fchdir(cwd) != 0) std::abort();
  ::close(cwd);
  g_last = Outcome{status, read_all(g_err), read_all(g_con)};
  return g_last;
}

using support::ends_crlf;

std::vector<std::string> lines_of(const std::string& b) {
  return support::split_records(b);
}

// ------------------------------------------------------------ records

constexpr int MAX_READS = 8;

const char* const LAYOUTS[] = {
    "(I5, 4F10.5)", "(2F10.3)", "(5F10.4)", "(I4)",
    "(80A)",        "(79A)",    "(3I3, 2F8.2)", "(F40.0)",
};
constexpr int N_LAYOUTS = sizeof LAYOUTS / sizeof LAYOUTS[0];

int g_layout = 0;

// A real that a read produced must be one that a double holds normally.
void check_real(double v, int k) {
  if (!std::isfinite(v)) problem("read gave a non-finite value %g (item %d)", v, k);
  else if (yagi::model::is_subnormal(v))
    problem("read gave a subnormal value %g (item %d)", v, k);
}

// Writes back what was read: each real with F10.3, F6.0 and F25.17 in one
// record, each integer with I12 and I3, and the reals free-form to a file
// of their own.
void write_back(const int* iv, int ni, const double* rv, int nr) {
  static const Layout L_REAL("(F10.3, F6.0, F25.17)");
  static const Layout L_INT("(I12, I3)");
  for (int k = 0; k < nr; ++k)
    textio::write(textio::CH_OUTPUT, L_REAL, {rv[k], rv[k], rv[k]});
  for (int k = 0; k < ni; ++k) textio::write(textio::CH_OUTPUT, L_INT, {iv[k], iv[k]});
  if (nr > 0) textio::write_free(9, {Item::reals(rv, nr)});
}

// Values of the last reads, kept for the checks of the written records.
double g_reals[MAX_READS * 5];
int g_nreals = 0;
int g_ints[MAX_READS * 3];
int g_nints = 0;

void records_body() {
  static Layout* layouts[N_LAYOUTS];
  if (!layouts[0])
    for (int i = 0; i < N_LAYOUTS; ++i) layouts[i] = new Layout(LAYOUTS[i]);
  const Layout& L = *layouts[g_layout];
  g_nreals = g_nints = 0;
  runend::RoutineScope ruv("RUV");
  textio::open(textio::CH_INPUT, "IN.DAT", true);
  textio::open(textio::CH_OUTPUT, "OUT.DAT", false);
  textio::open(9, "FREE.DAT", false);
  for (int r = 0; r < MAX_READS; ++r) {
    int iv[3] = {0, 0, 0};
    double rv[5] = {0, 0, 0, 0, 0};
    char cv[80];
    int ni = 0, nr = 0;
    switch (g_layout) {
    case 0:
      textio::read(textio::CH_INPUT, L, {iv[0], rv[0], rv[1], rv[2], rv[3]});
      ni = 1, nr = 4;
      break;
    case 1:
      textio::read(textio::CH_INPUT, L, {Ref::reals(rv, 2)});
      nr = 2;
      break;
    case 2:
      textio::read(textio::CH_INPUT, L, {Ref::reals(rv, 5)});
      nr = 5;
      break;
    case 3:
      textio::read(textio::CH_INPUT, L, {iv[0]});
      ni = 1;
      break;
    case 4:
      textio::read(textio::CH_INPUT, L, {Ref::chars(cv, 80)});
      break;
    case 5:
      textio::read(textio::CH_INPUT, L, {Ref::chars(cv, 79)});
      break;
    case 6:
      textio::read(textio::CH_INPUT, L, {iv[0], iv[1], iv[2], rv[0], rv[1]});
      ni = 3, nr = 2;
      break;
    default:
      textio::read(textio::CH_INPUT, L, {rv[0]});
      nr = 1;
      break;
    }
    for (int k = 0; k < nr; ++k) check_real(rv[k], k + 1);
    for (int k = 0; k < nr; ++k) g_reals[g_nreals++] = rv[k];
    for (int k = 0; k < ni; ++k) g_ints[g_nints++] = iv[k];
    write_back(iv, ni, rv, nr);
  }
  textio::close(textio::CH_INPUT);
  textio::close(textio::CH_OUTPUT);
  textio::close(9);
}

// Largest magnitude that still fits a field of w columns with d decimals
// (positive or negative), rounded half away from zero.
bool fits(double v, int w, int d) {
  const int room = v < 0 ? w - 2 - d : w - 1 - d; // digits before the point
  if (room < 0) return false;
  return std::fabs(v) < std::pow(10.0, room) - 0.5 * std::pow(10.0, -d);
}

// Checks one Fw.d field written for v: asterisks exactly when the value
// does not fit (away from the boundary), else a number within the rounding
// of d decimals (and of 16 significant digits), without a sign when it is 0.
std::string check_f_field(const std::string& f, double v, int w, int d) {
  const double limit = std::pow(10.0, (v < 0 ? w - 2 - d : w - 1 - d));
  const bool near_edge = std::fabs(std::fabs(v) - limit) <= 1e-6 * limit + std::pow(10.0, -d);
  if (f == std::string(static_cast<std::size_t>(w), '*')) {
    if (fits(v, w, d) && !near_edge) return "asterisks for a value that fits";
    return "";
  }
  if (!fits(v, w, d) && !near_edge) return "a value too wide was written";
  char* end = nullptr;
  const double p = std::strtod(f.c_str(), &end);
  if (end != f.c_str() + f.size()) return "not a number";
  if (f.find('.') == std::string::npos) return "no point";
  if (static_cast<int>(f.size() - 1 - f.find('.')) != d) return "wrong decimals";
  const double tol = 0.5 * std::pow(10.0, -d) * (1 + 1e-9) + 1e-15 * std::fabs(v);
  if (std::fabs(p - v) > tol) return "value off by more than the rounding";
  if (p == 0.0 && f.find('-') != std::string::npos) return "signed zero";
  return "";
}

std::string check_written() {
  const std::string out = get_file("OUT.DAT");
  if (!out.empty() && !ends_crlf(out)) return "OUT.DAT does not end with CR LF";
  const std::vector<std::string> recs = lines_of(out);
  std::size_t r = 0;
  // The records are written per read: reals first, then integers; the
  // values were stored in the same order, read by read. Recover the order
  // by record width.
  int ri = 0, ii = 0;
  for (; r < recs.size(); ++r) {
    const std::string& s = recs[r];
    if (s.size() == 41) {
      if (ri >= g_nreals) return "more real records than reals";
      const double v = g_reals[ri++];
      static constexpr std::tuple<int, int, int> FIELDS[] = {
          {0, 10, 3}, {10, 6, 0}, {16, 25, 17}};
      for (auto [pos, w, d] : FIELDS) {
        const std::string e = check_f_field(s.substr(pos, w), v, w, d);
        if (!e.empty()) {
          char b[200];
          std::snprintf(b, sizeof b, "F%d.%d of %.17g as \"%s\": ", w, d, v,
                        s.substr(pos, w).c_str());
          return b + e;
        }
      }
    } else if (s.size() == 15) {
      if (ii >= g_nints) return "more integer records than integers";
      const int v = g_ints[ii++];
      char want[32];
      std::snprintf(want, sizeof want, "%12d", v);
      std::string w3 = (v >= -99 && v <= 999) ? [&] {
        char b[8];
        std::snprintf(b, sizeof b, "%3d", v);
        return std::string(b);
      }() : std::string("***");
      if (s != std::string(want) + w3) return "integer written as \"" + s + "\"";
    } else {
      return "record of width " + std::to_string(s.size()) + " in OUT.DAT";
    }
  }
  if (ri != g_nreals || ii != g_nints) return "values read but not written";

  // Free-form reals: 25 columns each, three to a record.
  const std::string fr = get_file("FREE.DAT");
  if (!fr.empty() && !ends_crlf(fr)) return "FREE.DAT does not end with CR LF";
  int k = 0;
  for (const std::string& s : lines_of(fr)) {
    if (s.empty() || s.size() % 25 != 0 || s.size() > 75)
      return "free-form record of width " + std::to_string(s.size());
    for (std::size_t p = 0; p < s.size(); p += 25) {
      std::string t = s.substr(p, 25);
      for (char& c : t)
        if (c == 'D') c = 'E';
      char* end = nullptr;
      const double x = std::strtod(t.c_str(), &end);
      while (*end == ' ') ++end;
      if (*end != '\0') return "free-form real \"" + s.substr(p, 25) + "\" does not parse";
      if (k >= g_nreals) return "more free-form reals than reals";
      const double v = g_reals[k++];
      if (std::fabs(x - v) > 1e-14 * std::fabs(v))
        return "free-form real \"" + s.substr(p, 25) + "\" is not " + std::to_string(v);
    }
  }
  if (k != g_nreals) return "reals missing in the free-form file";
  return "";
}

// ------------------------------------------------------------ reader

std::string check_blocks() {
  using namespace model;
  char b[200];
  if (scalrs.nelem < 0 || scalrs.nelem > MAXEL) {
    std::snprintf(b, sizeof b, "NELEM %d outside 0..%d", scalrs.nelem, MAXEL);
    return b;
  }
  for (int i = 1; i <= scalrs.nelem; ++i) {
    const double v[3] = {eltab.epos(i), eltab.elen(i), eltab.erad(i)};
    for (double x : v)
      if (!std::isfinite(x) || x < 0) return "element dimension not finite or negative";
  }
  if (layout.nant > MAXANT) return "more antennas stored than the tables hold";
  if (scalrs.ifr != 1 && scalrs.ifr != 2) return "design frequency index not 1 or 2";
  if (anthdr.fmhz != scalrs.freq(scalrs.ifr)) return "working frequency is not the design frequency";
  if (!std::isfinite(scalrs.wavek)) return "wave number not finite";
  return "";
}

void inyag_body() {
  runend::RoutineScope ruv("RUV");
  input::inyag();
}

std::string valid_config() {
  return "    1   3.00000   2.00000   4.00000   0.50000\r\n     0.000     0.000\r\n";
}
std::string valid_weights() {
  return "    1.0000    0.1000    1.0000    0.0100   50.0000\r\n";
}

std::string check_end(const Outcome& o) {
  if (o.status == 0) {
    if (!o.err.empty()) return "a stop wrote to standard error: " + o.err;
    if (o.console.empty() || !ends_crlf(o.console)) return "console not ended by CR LF";
    return "";
  }
  if (o.status == 4) {
    const std::string e = report_problem(o.err);
    return e.empty() ? "" : "bad report (" + e + "): " + o.err;
  }
  return "run ended with status " + std::to_string(o.status);
}

} // namespace

const std::string& last_report() { return g_last.err; }
const std::string& last_console() { return g_last.console; }
int last_status() { return g_last.status; }

std::string report_problem(const std::string& err) {
  static const std::set<std::string> names = {
      "RUV",    "INYAG",  "CHECK",  "ALFCNV", "REMBLN", "GETNUM",
      "INERR",  "GETGAIN", "GETRUV", "GETFRE", "DIMWR8", "GETOPT",
      "MOVRES", "PARSTE", "LLSQ",   "SOLVE",  "YAGBER", "GEOM",
      "WEICAL", "CALZ",   "BER",    "LINEQ",  "PATT",   "ROW"};
  if (err.size() < 4 || err.compare(0, 2, "\r\n") != 0 || !ends_crlf(err))
    return "not framed by CR LF";
  const std::vector<std::string> lines = lines_of(err.substr(2));
  for (const auto& l : lines)
    if (l.size() > 80) return "line longer than 80: " + l;
  std::string head;
  std::size_t i = 0;
  for (; i < lines.size() && lines[i].rfind("Called by ", 0) != 0; ++i) head += lines[i];
  const std::size_t in = head.rfind(" in ");
  if (in == std::string::npos) return "no routine named: " + head;
  std::string last = head.substr(in + 4);
  if (!names.count(last)) return "unknown routine: " + last;
  for (; i < lines.size(); ++i) {
    if (lines[i].rfind("Called by ", 0) != 0) return "stray line: " + lines[i];
    last = lines[i].substr(10);
    if (!names.count(last)) return "unknown caller: " + last;
  }
  if (last != "RUV") return "chain does not end with RUV";
  return "";
}

std::string check_records(const std::uint8_t* data, std::size_t size) {
  setup();
  if (size == 0) return "";
  g_layout = data[0] % N_LAYOUTS;
  // An output file that a run does not write keeps its old records.
  ::unlinkat(g_scratch, "OUT.DAT", 0);
  ::unlinkat(g_scratch, "FREE.DAT", 0);
  put_file("IN.DAT", reinterpret_cast<const char*>(data) + 1, size - 1);
  const Outcome o = run(records_body);
  if (g_problem[0] != '\0') return std::string(LAYOUTS[g_layout]) + ": " + g_problem;
  if (o.status == -1 || o.status == 4) {
    if (o.status == 4) {
      const std::string e = report_problem(o.err);
      if (!e.empty()) return "bad report (" + e + "): " + o.err;
    }
    return check_written();
  }
  return "records run ended with status " + std::to_string(o.status);
}

std::string check_inyag(const std::uint8_t* data, std::size_t size) {
  setup();
  const std::string all(reinterpret_cast<const char*>(data), size);
  std::string part[3];
  bool given[3] = {false, false, false};
  std::size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    if (pos > all.size()) break;
    const std::size_t e = k < 2 ? all.find(PART_MARK, pos) : std::string::npos;
    part[k] = all.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
    given[k] = true;
    if (e == std::string::npos) break;
    pos = e + std::strlen(PART_MARK);
  }
  if (!given[1]) part[1] = valid_config();
  if (!given[2]) part[2] = valid_weights();
  put_file("INPUT.YAG", part[0].data(), part[0].size());
  put_file("CONFIG.DAT", part[1].data(), part[1].size());
  put_file("WEIGHTS.DAT", part[2].data(), part[2].size());
  const Outcome o = run(inyag_body);
  if (o.status == -1) {
    const std::string e = check_blocks();
    if (!e.empty()) return e;
    if (!o.err.empty()) return "a read that returned wrote to standard error";
    return "";
  }
  return check_end(o);
}

} // namespace yagi::fuzz
