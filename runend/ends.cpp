// The ends of a run that the program controls: the stop (every channel
// completed, status 0, or the report of a failing close), the error report
// (every channel closed quietly, status 4), and the end of the process that
// both share with the interruption: the file left for removal removed, then
// the exit hook of a test harness or the exit itself. The channels are
// closed through the closer that the record layer registers.
#include "runend/cleanup.hpp"
#include "runend/ends.hpp"
#include "runend/harness_hooks.hpp"

#include <cfenv>
#include <unistd.h>

namespace yagi::runend {

namespace {
// Both start out empty, with no code at start-up.
constinit ChannelCloser g_closer = nullptr;
constinit ExitHook g_exit_hook = nullptr;
bool g_reporting = false;
} // namespace

namespace detail {

void end_process(int status) {
  remove_file_at_end();
  if (g_exit_hook) g_exit_hook(status);
  ::_exit(status);
}

void close_channels(Closing how, FileFault& first_failure) {
  if (g_closer) g_closer(how, first_failure);
}

void end_with_report(FaultKind kind, const FileFault* f) {
  if (g_reporting) end_process(4); // a fault while reporting one
  g_reporting = true;
  fedisableexcept(FE_ALL_EXCEPT);
  FileFault ignored;
  close_channels(Closing::Quietly, ignored);
  write_report(kind, f);
  g_reporting = false;
  end_process(4);
}

} // namespace detail

void set_channel_closer(ChannelCloser closer) { g_closer = closer; }

void stop() {
  FileFault f;
  detail::close_channels(Closing::Completed, f);
  if (f.valid) raise_file_fault(f);
  detail::end_process(0);
}

void fault(FaultKind kind) { detail::end_with_report(kind, nullptr); }

void raise_file_fault(const FileFault& f) { detail::end_with_report(f.kind, &f); }

// The harnesses' hooks.

void set_exit_hook(ExitHook hook) { g_exit_hook = hook; }

void reset_after_run() {
  detail::forget_routines();
  g_reporting = false;
  FileFault ignored;
  detail::close_channels(Closing::Quietly, ignored);
  detail::remove_file_at_end();
}

} // namespace yagi::runend
