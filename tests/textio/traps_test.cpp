// The record layer under the floating-point traps and at an interruption:
// no floating-point exception from formatting or parsing any value, and an
// interruption that closes every channel with what it holds, "^C" on the
// console and status 1.
#include "textio_util.hpp"

#include <cfloat>
#include <climits>
#include <csignal>

#include "runend/fault.hpp"
#include "runend/file_faults.hpp"
#include "textio/records.hpp"

namespace yagi::textio {
namespace {

using textio_test::TextioTest;

class Traps : public TextioTest {};

// Formatting and parsing of extreme values with the traps on: a floating-
// point exception would end the child by the report and status 4.
TEST_F(Traps, RecordLayerRaisesNoFloatingPointException) {
  textio_test::spit(dir_ + "/IN.DAT",
                    "1.7976931348623157E308\r\n2.2250738585072014E-308\r\n  -0\r\n"
                    "12345678901234567890123456789\r\n");
  const std::string err = dies_with(0, [] {
    runend::install_fault_handlers();
    const double values[] = {DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN,
                             -0.0, 0.5, 1.0e15, 9.999999999999999e14, 0.1, 2.5};
    static const Layout F("(F25.20, F8.3, F3.0, F10.5)");
    static const Layout I("(I12, I2)");
    open(CH_OUTPUT, "OUT.DAT", false);
    for (double v : values) {
      write(CH_OUTPUT, F, {v, v, v, v});
      write_free(CH_OUTPUT, {v, Item(model::Cplx{v, -v})});
    }
    write(CH_OUTPUT, I, {INT_MIN, INT_MAX});
    write_free(CH_OUTPUT, {INT_MIN});
    open(CH_INPUT, "IN.DAT", true);
    static const Layout R("(F30.5)");
    double d;
    for (int k = 0; k < 4; ++k) read(CH_INPUT, R, {d});
    runend::stop();
  });
  EXPECT_EQ(err, "");
}

TEST_F(Traps, InterruptClosesEverythingWithStatusOne) {
  const std::string err = dies_with(1, [] {
    runend::install_fault_handlers();
    runend::RoutineScope ruv("RUV");
    runend::RoutineScope getfre("GETFRE");
    static const Layout row("(F10.3, F8.2)");
    open(CH_OUTPUT, "FREQ.DAT", false);
    write(CH_CONSOLE, row, {14.0, 1.5});
    write(CH_OUTPUT, row, {14.0, 1.5});
    write(CH_CONSOLE, row, {14.1, 1.6});
    write(CH_OUTPUT, row, {14.1, 1.6});
    std::raise(SIGINT);
    write(CH_CONSOLE, row, {14.2, 1.7}); // taken before this record
    ::_exit(98);
  });
  EXPECT_EQ(err, ""); // no report
  EXPECT_EQ(file("FREQ.DAT"), "    14.000    1.50\r\n    14.100    1.60\r\n");
  EXPECT_EQ(file("CONSOLE.OUT"), "\r\n   14.000    1.50\r\n   14.100    1.60^C\r\n");
}

// The first open acts on the interruption before it opens anything.
TEST_F(Traps, InterruptBeforeAnyOutputStillShowsTheMark) {
  dies_with(1, [] {
    runend::set_channel_closer(nullptr); // as at program start: no channel came up yet
    runend::install_fault_handlers();
    std::raise(SIGINT);
    open(CH_INPUT, "INPUT.YAG", false);
    ::_exit(98);
  });
  EXPECT_EQ(file("CONSOLE.OUT"), "^C\r\n");
  EXPECT_FALSE(textio_test::exists("INPUT.YAG"));
}

} // namespace
} // namespace yagi::textio
