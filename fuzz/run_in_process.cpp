// In-process runs for the fuzzers and the corpus replay: a scratch
// directory, the console and standard error caught in memory files, the
// floating-point traps on during the run only, and the end of a run (stop,
// error report, trap) brought back by the exit hook with a long jump, after
// which the record layer and the shared blocks are reset. The run bodies
// allocate nothing, since a long jump skips every destructor. Also the
// files of the scratch directory and what the last run left.
#include "fuzz/run_in_process.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfenv>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/harness.hpp"
#include "model/blocks.hpp"
#include "runend/fault.hpp"
#include "textio/harness_hooks.hpp"
#include "tests/support/temp_root.hpp"

extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace yagi::fuzz {

namespace {

sigjmp_buf g_env;
volatile int g_status = -1;
bool g_ready = false;
int g_scratch = -1; // the scratch directory
int g_err = -1;     // memory file receiving standard error
int g_con = -1;     // memory file receiving the console
int g_saved_err = -1;

// The first problem that a run body found (bodies may not allocate).
char g_problem[512];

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

detail::Outcome g_last{-1, {}, {}};

} // namespace

namespace detail {

void problem(const char* fmt, double v, int k) {
  if (g_problem[0] == '\0') std::snprintf(g_problem, sizeof g_problem, fmt, v, k);
}

const char* first_problem() { return g_problem; }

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

void remove_file(const char* name) { ::unlinkat(g_scratch, name, 0); }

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

} // namespace detail

const std::string& last_report() { return g_last.err; }
const std::string& last_console() { return g_last.console; }
int last_status() { return g_last.status; }

} // namespace yagi::fuzz
