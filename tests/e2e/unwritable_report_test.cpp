// A whole-program run whose error report standard error cannot take: the
// report is dropped, the console is complete and the status is still 4.
#include <string>

#include <gtest/gtest.h>

#include "e2e_helpers.hpp"

using namespace e2e;

namespace {

TEST(FailingStreams, ReportThatCannotBeWrittenKeepsStatusFour) {
  RunDir d("3el"); // no MODE.DAT: the end of the file at its first read
  support::Launch l = d.launch();
  l.err = "/dev/full";
  const Result r = d.wait(support::start_program(l));
  EXPECT_EQ(r.status, 4);
  EXPECT_TRUE(fs::exists(d / "MODE.DAT"));
  // The console was complete before the report was tried.
  EXPECT_EQ(r.out, ECHO_3EL + "\r\n");
}

} // namespace
