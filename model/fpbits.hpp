// A double's bits and tests of its magnitude: for the code that keys or
// classifies a value by its exact representation (the store of formed
// blocks, the caches of the pattern, the number fields, which perform no
// floating-point operation on the value), and for the code that decides
// before it sums whether a value could leave the normal range.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace yagi::model {

// The sign bit of a double; the other 63 are its magnitude.
constexpr std::uint64_t SIGN_BIT = 0x8000'0000'0000'0000ULL;

// The bits of x as they are stored.
constexpr std::uint64_t bits_of(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

// The bits of |x|: those of x without its sign.
constexpr std::uint64_t magnitude_bits(double x) {
  return bits_of(x) & ~SIGN_BIT;
}

// True when x is 0 (of either sign) or lo <= |x| <= hi, both bounds
// included (hi may be infinity); false for NaN. The comparisons are those
// written out: x == 0 first, then |x| against lo, then against hi.
inline bool zero_or_within(double x, double lo, double hi) {
  const double a = std::fabs(x);
  return x == 0.0 || (a >= lo && a <= hi);
}

// True when x is neither 0 nor normal: x != 0 and |x| below the least
// normal magnitude, 2^-1022. False for NaN (whose ordered comparison with
// the bound raises the invalid flag, as written out it would).
inline bool is_subnormal(double x) {
  return x != 0.0 && std::fabs(x) < 0x1p-1022;
}

} // namespace yagi::model
