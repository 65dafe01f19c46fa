// The three ways a run ends: the stop (status 0), a fault with the error
// report on standard error (status 4) and the user's interruption (status 1);
// the chain of active routines that the report shows; the floating-point
// traps that turn arithmetic faults into reports.
#pragma once

namespace yagi::runend {

enum class FaultKind {
  OpenFailed,     // a file can be neither opened nor created
  EndOfFile,      // the end of the file is met
  BadNumber,      // invalid character in a numeric field, or too many digits
  ReadFailed,     // the medium cannot be read
  WriteFailed,    // the medium cannot be written, or the file is read-only
  CloseFailed,    // a file cannot be closed
  FpInvalid,      // invalid floating-point operation
  FpDivByZero,    // floating-point division by zero
  FpOverflow,     // floating-point overflow
  FpUnderflow,    // floating-point underflow
  SqrtNegative,   // square root of a negative number
  LogNotPositive, // logarithm of a number not above zero
  CdivByZero,     // complex division by zero
  TrigRange,      // argument of sine or cosine too large to be reduced
};

// Closes all channels and ends the process with status 0. A failure while
// completing a file turns into the error report of that failure (status 4).
[[noreturn]] void stop();

// Closes all channels, writes the error report of a fault without file
// details and ends with status 4. The record layer reports its file faults
// with their details (runend/file_faults.hpp).
[[noreturn]] void fault(FaultKind kind);

// Scope guard naming one of the program's routines for the error report.
// Put one at the top of each routine: RoutineScope scope("CALZ");
class RoutineScope {
public:
  explicit RoutineScope(const char* name);
  ~RoutineScope();
  RoutineScope(const RoutineScope&) = delete;
  RoutineScope& operator=(const RoutineScope&) = delete;
};

// Installs the floating-point traps (invalid, division by zero, overflow,
// underflow) and the handlers of SIGINT, SIGTERM and SIGHUP (the last two
// left ignored when the program was started with them ignored); SIGPIPE
// and SIGXFSZ are ignored, so that the writes fail instead. Called once at
// program start.
void install_fault_handlers();

// Acts on a pending interruption, SIGINT, SIGTERM or SIGHUP ("^C" for
// SIGINT alone, close all, status 1). The record layer calls it before
// every record it writes or reads, at every refill of an input buffer and
// when a blocked open or read is interrupted; long computations may call it.
void check_interrupt();

} // namespace yagi::runend
