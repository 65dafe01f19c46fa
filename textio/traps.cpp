// The arithmetic faults and the interruption: the hardware floating-point
// traps (invalid operation, division by zero, overflow, underflow) with a
// SIGFPE handler that turns the trap into the error report of its kind, and
// a SIGINT handler whose flag is acted on before the next record is written:
// "^C" on the console (unless the terminal echoes it), every channel closed
// with what it holds, status 1.
#include "textio/channel_state.hpp"
#include "textio/fault.hpp"

#include <cerrno>
#include <cfenv>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace yagi::textio {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void on_sigint(int) { g_interrupted = 1; }

void on_sigfpe(int, siginfo_t* info, void*) {
  FaultKind k = FaultKind::FpInvalid;
  switch (info ? info->si_code : 0) {
  case FPE_FLTDIV:
  case FPE_INTDIV:
    k = FaultKind::FpDivByZero;
    break;
  case FPE_FLTOVF:
  case FPE_INTOVF:
    k = FaultKind::FpOverflow;
    break;
  case FPE_FLTUND:
    k = FaultKind::FpUnderflow;
    break;
  default:
    k = FaultKind::FpInvalid;
  }
  fault(k);
}

} // namespace

void install_fault_handlers() {
  // A standard stream that the program was started without would be given
  // to the first file opened, and the console (or the report) written into
  // it. Each closed one is held by a read-only /dev/null instead, so that
  // console records fail as writes of the console.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", O_RDONLY);
    if (held != fd) ::_exit(4); // not the lowest free descriptor: give up
  }

  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_sigaction = on_sigfpe;
  sa.sa_flags = SA_SIGINFO;
  sigaction(SIGFPE, &sa, nullptr);

  struct sigaction si {};
  sigemptyset(&si.sa_mask);
  si.sa_handler = on_sigint;
  si.sa_flags = SA_RESTART;
  sigaction(SIGINT, &si, nullptr);

  // A closed pipe on standard output is a failed write, not a silent end.
  struct sigaction sp {};
  sigemptyset(&sp.sa_mask);
  sp.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &sp, nullptr);

  std::feclearexcept(FE_ALL_EXCEPT);
  if (feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW) == -1) {
    static const char msg[] =
        "\r\nThis machine cannot trap floating-point faults; the program "
        "cannot run.\r\n";
    [[maybe_unused]] const ssize_t r = ::write(2, msg, sizeof msg - 1);
    ::_exit(4);
  }
}

void check_interrupt() {
  if (!g_interrupted) return;
  g_interrupted = 0;
  if (!detail::console_is_echoing_terminal()) detail::put_raw_console("^C", 2);
  detail::close_all_quiet();
  detail::end_process(1);
}

} // namespace yagi::textio
