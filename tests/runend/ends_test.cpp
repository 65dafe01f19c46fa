// Each end of a run closes the channels through the closer that the record
// layer registers, in the way that end asks for (the stop completes them,
// the break shows its mark first, every other end closes them quietly),
// before anything of the report is written; a failure that the closing of
// the stop hands back becomes the report of that failure. Every end removes
// the file left for removal, and a harness's reset forgets the routines.
#include "ends_fixture.hpp"

#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "runend/cleanup.hpp"
#include "runend/fault.hpp"
#include "runend/file_faults.hpp"
#include "textio/harness_hooks.hpp"

namespace yagi::runend {
namespace {

using ends_test::EndsTest;

class Ends : public EndsTest {};

// Notes on standard error how the channels were to be closed.
void note_closing(Closing how, FileFault&) {
  const char* s = how == Closing::Completed  ? "[completed]"
                  : how == Closing::Quietly  ? "[quietly]"
                                             : "[after break]";
  [[maybe_unused]] const ssize_t n = ::write(2, s, std::strlen(s));
}

// As note_closing; the completing close fails on the output file.
void close_failing(Closing how, FileFault& first_failure) {
  note_closing(how, first_failure);
  if (how != Closing::Completed || first_failure.valid) return;
  first_failure.valid = true;
  first_failure.kind = FaultKind::WriteFailed;
  first_failure.unit = 8;
  first_failure.record = 2;
  std::strcpy(first_failure.name, "STACK.DAT");
}

// As note_closing, and a fault of its own while closing.
void close_faulting(Closing how, FileFault& first_failure) {
  note_closing(how, first_failure);
  fault(FaultKind::FpInvalid);
}

// The end signals caught, whatever the tests were started with.
void catch_end_signals() {
  std::signal(SIGTERM, SIG_DFL);
  std::signal(SIGHUP, SIG_DFL);
  install_fault_handlers();
}

TEST_F(Ends, EachEndClosesTheChannelsAsItAsks) {
  struct Case {
    const char* what;
    ChannelCloser closer;
    void (*end)();
    int status;
    std::string err;
  } cases[] = {
      {"stop", note_closing, [] { stop(); }, 0, "[completed]"},
      {"fault", note_closing, [] { fault(FaultKind::FpOverflow); }, 4,
       "[quietly]\r\nFloating-point overflow in RUV\r\n"},
      {"trap", note_closing, [] {
         volatile double zero = 0.0;
         volatile double q = 1.0 / zero;
         (void)q;
       },
       4, "[quietly]\r\nFloating-point division by zero in RUV\r\n"},
      {"break", note_closing, [] { std::raise(SIGINT); check_interrupt(); }, 1,
       "[after break]"},
      {"termination", note_closing, [] { std::raise(SIGTERM); check_interrupt(); }, 1,
       "[quietly]"},
      {"hang-up", note_closing, [] { std::raise(SIGHUP); check_interrupt(); }, 1,
       "[quietly]"},
      {"stop whose closing fails", close_failing, [] { stop(); }, 4,
       "[completed][quietly]\r\nWrite error, File=STACK.DAT, Unit=8, Record=2, "
       "Position=0 in RUV\r\n"},
      // The fault while reporting one ends the run with no second report.
      {"fault while closing for a report", close_faulting,
       [] { fault(FaultKind::FpOverflow); }, 4, "[quietly]"},
  };
  for (const Case& c : cases) {
    support::spit(dir_ + "/LEFT.TMP", "half a design\r\n");
    const std::string err = dies_with(c.status, [&] {
      catch_end_signals();
      set_channel_closer(c.closer);
      if (!remove_at_end("LEFT.TMP")) ::_exit(97);
      RoutineScope ruv("RUV");
      c.end();
    });
    EXPECT_EQ(err, c.err) << c.what;
    EXPECT_NE(::access((dir_ + "/LEFT.TMP").c_str(), F_OK), 0)
        << c.what << ": the file left for removal is still there";
  }
}

// Without a registered closer (no channel ever came up) every end still
// ends as it should.
TEST_F(Ends, NothingToCloseBeforeAnyChannel) {
  EXPECT_EQ(dies_with(0, [] { stop(); }), "");
  EXPECT_EQ(dies_with(1, [] {
              catch_end_signals();
              std::raise(SIGINT);
              check_interrupt();
            }),
            "");
}

// A run left by a long jump: the reset closes the channels quietly, removes
// the file and forgets the routines that no scope unwound.
TEST_F(Ends, ResetAfterARunForgetsItsRoutinesAndRemovesItsFile) {
  support::spit(dir_ + "/LEFT.TMP", "half a design\r\n");
  const std::string err = dies_with(4, [] {
    set_channel_closer(note_closing);
    if (!remove_at_end("LEFT.TMP")) ::_exit(97);
    RoutineScope ruv("RUV");
    RoutineScope patt("PATT");
    reset_after_run();
    if (::access("LEFT.TMP", F_OK) == 0) ::_exit(96);
    fault(FaultKind::FpOverflow);
  });
  EXPECT_EQ(err, "[quietly][quietly]\r\nFloating-point overflow\r\n");
}

} // namespace
} // namespace yagi::runend
