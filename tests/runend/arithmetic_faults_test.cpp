// Arithmetic faults caught by the hardware traps and by the checked
// functions, each reported with its own text and the chain of routines;
// the checked functions at the edges of their domains.
#include "ends_fixture.hpp"

#include <cfloat>
#include <cmath>
#include <limits>

#include "runend/fault.hpp"
#include "runend/fpmath.hpp"

namespace yagi::runend {
namespace {

using ends_test::EndsTest;

// Runs each faulting operation in a death-test child and compares the child's standard error byte
// for byte with the expected report. The child installs the handlers, opens nested RoutineScope
// objects that supply the chain of names, then does the operation. The last test takes arguments
// that must not fault and ends through stop().
class Traps : public EndsTest {};

// Volatile operands and sinks keep the compiler from folding or dropping the arithmetic, which
// must run in the child to trap.
volatile double v_zero = 0.0;
volatile double v_one = 1.0;
volatile double v_big = 1.0e300;
volatile double v_tiny = 1.0e-300;
volatile double v_min_normal = DBL_MIN;
// Above 2147483647, so the conversion to a 32-bit int is invalid.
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
    // An operation that raises nothing returns to dies_with, which exits with 99 and so fails the
    // expected status 4.
    const std::string err = dies_with(4, [&] {
      install_fault_handlers();
      RoutineScope ruv("RUV");
      RoutineScope getgain("GETGAIN");
      RoutineScope yagber("YAGBER");
      RoutineScope lineq("LINEQ");
      c.op();
    });
    // The report lists the scopes innermost first, the reverse of their opening.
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
    // Separate exit codes show which check failed; this comparison accepts a zero of either sign.
    if (r != 0.0) ::_exit(1);
    r = flog(v_one) + fsqrt(2.0) + fsin(1.0e6) + fcos(-3.0);
    double s, c;
    fsincos(0.5, s, c);
    // Compared exactly: the joint routine must match the single ones without tolerance.
    if (s != fsin(0.5) || c != fcos(0.5)) ::_exit(2);
    const model::Cplx q = cdiv(model::Cplx{1, 2}, model::Cplx{0, 3});
    // (1+2i)/(3i) is 2/3 - i/3, magnitude about 0.745.
    if (cabs(q) <= 0.0) ::_exit(3);
    stop();
  });
}

} // namespace
} // namespace yagi::runend
