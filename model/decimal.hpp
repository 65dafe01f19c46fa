// Decimal digits: the test for one, for every reader of numbers, and the
// digits of an unsigned integer, for every writer of numbers: the record
// layer's fields and the error report, which may allocate nothing and call
// no library (it runs in a signal handler).
#pragma once

namespace yagi::model {

// One of the characters 0 to 9.
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Most decimal digits of a 64-bit unsigned integer.
constexpr int MAX_DECIMAL_DIGITS = 20;

// Writes the decimal digits of u into out, most significant first, without
// leading zeros ("0" for 0), and returns their count (at most
// MAX_DECIMAL_DIGITS).
constexpr int decimal_digits(unsigned long long u, char* out) {
  char rev[MAX_DECIMAL_DIGITS];
  int n = 0;
  do {
    rev[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  for (int i = 0; i < n; ++i) out[i] = rev[n - 1 - i];
  return n;
}

// The magnitude of v as an unsigned integer (that of the most negative
// value included).
constexpr unsigned long long unsigned_magnitude(long long v) {
  return v < 0 ? 0ULL - static_cast<unsigned long long>(v)
               : static_cast<unsigned long long>(v);
}

} // namespace yagi::model
