// The arithmetic faults and the interruption: the hardware floating-point
// traps (invalid operation, division by zero, overflow, underflow) with a
// SIGFPE handler that turns the trap into the error report of its kind, and
// handlers of SIGINT, SIGTERM and SIGHUP whose flag is acted on before the
// next record is written or read, at every refill of an input buffer and
// when a blocked open or read is interrupted: "^C" on the console for
// SIGINT (unless the terminal echoes it), every channel closed with what
// it holds, status 1.
#include "runend/ends.hpp"

#include <cerrno>
#include <cfenv>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace yagi::runend {

namespace {

// The signal that asks the run to end (the first one), 0 while none has.
volatile std::sig_atomic_t g_end_signal = 0;

void on_end_signal(int sig) {
  if (g_end_signal == 0) g_end_signal = sig;
}

// Without SA_RESTART, so that a wait in open or read returns and the flag
// is seen. A signal that the program was started with ignored (nohup)
// stays ignored, unless always is set.
void catch_end_signal(int sig, bool always) {
  struct sigaction old {};
  if (!always && sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
    return;
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_end_signal;
  sa.sa_flags = 0;
  sigaction(sig, &sa, nullptr);
}

void ignore_signal(int sig) {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = SIG_IGN;
  sigaction(sig, &sa, nullptr);
}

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

  catch_end_signal(SIGINT, true);
  catch_end_signal(SIGTERM, false);
  catch_end_signal(SIGHUP, false);

  // A closed pipe on standard output, and a file grown to the size limit of
  // the process, are failed writes, not a silent end or a half record.
  ignore_signal(SIGPIPE);
  ignore_signal(SIGXFSZ);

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
  const int sig = g_end_signal;
  if (sig == 0) return;
  g_end_signal = 0;
  FileFault ignored;
  detail::close_channels(sig == SIGINT ? Closing::AfterBreak : Closing::Quietly,
                         ignored);
  detail::end_process(1);
}

} // namespace yagi::runend
