// Arithmetic faults caught by the hardware traps and by the checked
// functions, each reported with its own text and the chain of routines;
// the record layer itself raising no floating-point exception with the
// traps on; and the interruption (status 1, "^C", files complete).
#include "textio_util.hpp"

#include <cfloat>
#include <climits>
#include <cmath>
#include <csignal>
#include <limits>

#include "textio/fault.hpp"
#include "textio/fpmath.hpp"
#include "textio/records.hpp"

namespace yagi::textio {
namespace {

using textio_test::TextioTest;

class Traps : public TextioTest {};

volatile double v_zero = 0.0;
volatile double v_one = 1.0;
volatile double v_big = 1.0e300;
volatile double v_tiny = 1.0e-300;
volatile double v_min_normal = DBL_MIN;
volatile double v_ten_billion = 1.0e10;
volatile double v_sink;
volatile int i_sink;

TEST_F(Traps, EachArithmeticFaultInNestedRoutines) {
  struct Case {
    const char* text;
    void (*op)();
  } cases[] = {
      {"Invalid floating-point operation", [] { v_sink = v_zero / v_zero; }},
      {"Invalid floating-point operation", [] { i_sink = static_cast<int>(v_ten_billion); }},
      {"Floating-point division by zero", [] { v_sink = v_one / v_zero; }},
      {"Floating-point overflow", [] { v_sink = v_big * v_big; }},
      {"Floating-point underflow", [] { v_sink = v_tiny * v_tiny; }},
      // An exact result below the smallest normal magnitude is a fault too.
      {"Floating-point underflow", [] { v_sink = v_min_normal / 2.0; }},
      {"Square root of a negative number", [] { v_sink = fsqrt(-v_one); }},
      {"Logarithm of a number not above zero", [] { v_sink = flog(v_zero); }},
      {"Logarithm of a number not above zero", [] { v_sink = flog(-v_one); }},
      {"Complex division by zero",
       [] { v_sink = cdiv(model::Cplx{v_one, 0}, model::Cplx{v_zero, v_zero}).re; }},
      {"Argument of sine or cosine too large", [] { v_sink = fsin(v_big); }},
      {"Argument of sine or cosine too large",
       [] { v_sink = fcos(std::numeric_limits<double>::infinity()); }},
  };
  for (const Case& c : cases) {
    const std::string err = dies_with(4, [&] {
      install_fault_handlers();
      RoutineScope ruv("RUV");
      RoutineScope getgain("GETGAIN");
      RoutineScope yagber("YAGBER");
      RoutineScope lineq("LINEQ");
      c.op();
    });
    EXPECT_EQ(err, std::string("\r\n") + c.text +
                       " in LINEQ\r\nCalled by YAGBER\r\nCalled by GETGAIN\r\nCalled by RUV\r\n")
        << c.text;
  }
}

TEST_F(Traps, FaultInACalleeNamesTheCalleeOnly) {
  const std::string err = dies_with(4, [] {
    install_fault_handlers();
    RoutineScope ruv("RUV");
    {
      RoutineScope getruv("GETRUV");
      { RoutineScope yagber("YAGBER"); } // ended before the fault
      v_sink = flog(v_zero);
    }
  });
  EXPECT_EQ(err, "\r\nLogarithm of a number not above zero in GETRUV\r\nCalled by RUV\r\n");
}

TEST_F(Traps, SquareRootOfNegativeZeroAndOrdinaryArgumentsAreNoFault) {
  dies_with(0, [] {
    install_fault_handlers();
    volatile double r = fsqrt(-v_zero);
    if (r != 0.0) ::_exit(1);
    r = flog(v_one) + fsqrt(2.0) + fsin(1.0e6) + fcos(-3.0);
    double s, c;
    fsincos(0.5, s, c);
    if (s != fsin(0.5) || c != fcos(0.5)) ::_exit(2);
    const model::Cplx q = cdiv(model::Cplx{1, 2}, model::Cplx{0, 3});
    if (cabs(q) <= 0.0) ::_exit(3);
    stop();
  });
}

// Formatting and parsing of extreme values with the traps on: a floating-
// point exception would end the child by the report and status 4.
TEST_F(Traps, RecordLayerRaisesNoFloatingPointException) {
  textio_test::spit(dir_ + "/IN.DAT",
                    "1.7976931348623157E308\r\n2.2250738585072014E-308\r\n  -0\r\n"
                    "12345678901234567890123456789\r\n");
  const std::string err = dies_with(0, [] {
    install_fault_handlers();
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
    stop();
  });
  EXPECT_EQ(err, "");
}

TEST_F(Traps, InterruptClosesEverythingWithStatusOne) {
  const std::string err = dies_with(1, [] {
    install_fault_handlers();
    RoutineScope ruv("RUV");
    RoutineScope getfre("GETFRE");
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

TEST_F(Traps, InterruptBeforeAnyOutputStillShowsTheMark) {
  dies_with(1, [] {
    install_fault_handlers();
    std::raise(SIGINT);
    check_interrupt();
    ::_exit(98);
  });
  EXPECT_EQ(file("CONSOLE.OUT"), "^C\r\n");
}

} // namespace
} // namespace yagi::textio
