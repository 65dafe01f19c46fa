// The shared numeric helpers: a double's bits and the tests of its
// magnitude at their edges (signed zeros, NaN, infinities, the bounds themselves),
// and the decimal digits of whole numbers at the ends of their range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "model/decimal.hpp"
#include "model/fpbits.hpp"

using namespace yagi::model;

namespace {

constexpr double INF = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

// The listed values must be non-negative, because bits_of(x) itself serves as the expected
// magnitude. They include zero, the smallest subnormal and the largest finite double.
TEST(FpBits, MagnitudeBitsDropOnlyTheSign) {
  for (double x : {0.0, 1.5, 0x1p-1074, 0x1.fffffffffffffp1023, INF}) {
    EXPECT_EQ(magnitude_bits(-x), bits_of(x)) << x;
    EXPECT_EQ(magnitude_bits(x), bits_of(x)) << x;
    EXPECT_EQ(bits_of(-x), bits_of(x) | SIGN_BIT) << x;
  }
  // 1.0 has a biased exponent of 1023 (0x3ff) and a zero fraction.
  EXPECT_EQ(bits_of(1.0), 0x3ff0'0000'0000'0000ULL);
  // Compared as bits, since a NaN never equals itself as a double.
  EXPECT_EQ(magnitude_bits(-NaN), magnitude_bits(NaN));
}

TEST(FpBits, ZeroOrWithinAtItsEdges) {
  // Powers of two are exact, so nextafter below steps to the very next double outside each bound.
  constexpr double lo = 0x1p-400, hi = 0x1p400;
  struct Case {
    double x, lo, hi;
    bool want;
  } cases[] = {
      {0.0, lo, hi, true},
      {-0.0, lo, hi, true},
      {lo, lo, hi, true}, // both bounds belong to the range
      {-hi, lo, hi, true},
      {std::nextafter(lo, 0.0), lo, hi, false},
      {-std::nextafter(hi, INF), lo, hi, false},
      {0x1p-1074, lo, hi, false},
      {INF, lo, hi, false},
      {-INF, 0x1p-900, INF, true}, // an infinite upper bound takes infinity
      {NaN, lo, hi, false},
      {-NaN, 0.0, INF, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zero_or_within(c.x, c.lo, c.hi), c.want)
        << c.x << " in [" << c.lo << ", " << c.hi << "]";
}

// The edge lies between 0x1.ffffffffffffep-1023, the largest subnormal, and 0x1p-1022, the
// smallest normal; they are adjacent doubles.
TEST(FpBits, SubnormalIsNeitherZeroNorNormal) {
  struct Case {
    double x;
    bool want;
  } cases[] = {
      {0.0, false},         {-0.0, false},
      {0x1p-1074, true},    {-0x1.ffffffffffffep-1023, true},
      {0x1p-1022, false},   {-1.0, false},
      {INF, false},         {NaN, false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_subnormal(c.x), c.want) << c.x;
}

// The returned count sets the length of the string, so buf needs no terminator.
std::string digits_of(unsigned long long u) {
  char buf[MAX_DECIMAL_DIGITS];
  const int n = decimal_digits(u, buf);
  return std::string(buf, static_cast<std::size_t>(n));
}

TEST(Decimal, DigitsOfWholeNumbers) {
  EXPECT_EQ(digits_of(0), "0");
  EXPECT_EQ(digits_of(7), "7");
  EXPECT_EQ(digits_of(10), "10");
  EXPECT_EQ(digits_of(1234567890), "1234567890");
  // 2^64 - 1 has 20 digits, the most that a 64-bit value can need of the buffer.
  EXPECT_EQ(digits_of(std::numeric_limits<std::uint64_t>::max()),
            "18446744073709551615");
  // Evaluated at compile time, so decimal_digits must stay usable in constant expressions or the
  // build stops.
  static_assert([] {
    char b[MAX_DECIMAL_DIGITS]{};
    return decimal_digits(907, b) == 3 && b[0] == '9' && b[2] == '7';
  }());
}

// Negating -2^63 as a long long would overflow; its magnitude, 2^63, fits only the unsigned type.
TEST(Decimal, MagnitudeOfTheMostNegativeValue) {
  EXPECT_EQ(unsigned_magnitude(std::numeric_limits<long long>::min()),
            9223372036854775808ULL);
  EXPECT_EQ(unsigned_magnitude(-1), 1ULL);
  EXPECT_EQ(unsigned_magnitude(0), 0ULL);
}

TEST(Decimal, DigitTest) {
  for (char c : std::string("0123456789")) EXPECT_TRUE(is_digit(c)) << c;
  // '/' and ':' are the ASCII neighbours of '0' and '9', and 0xb9 is '9' with the top bit set. The
  // explicit length 7 keeps the final NUL in the string.
  for (char c : std::string("/:aO \xb9\x00", 7)) EXPECT_FALSE(is_digit(c)) << int(c);
}

} // namespace
