// Fw.d fields of values whose scaled value (times 10^d) lies below 10^16,
// where the rounding position is the d-th decimal: random values of every
// binary exponent in that range, exact halves, values next to the limits
// of the integer rounding (10^15 scaled, 64-bit products) and subnormals,
// each against the value's exact decimal expansion rounded half away from
// zero; and above 10^16 scaled, where only 16 significant digits are kept.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "textio/numfmt.hpp"

namespace {

// The exact decimal expansion of |v| (finite) as printf writes it with
// enough decimals to need no rounding, cut at d decimals and rounded half
// away from zero (the first digit dropped decides), in the F layout of a
// field wide enough: sign, integer digits or a lone 0, point, decimals.
std::string reference_f(double v, int d) {
  static char buf[1500];
  std::snprintf(buf, sizeof buf, "%.1100f", std::fabs(v));
  std::string s(buf);
  const std::size_t point = s.find('.');
  std::string digits = s.substr(0, point) + s.substr(point + 1, d);
  const bool up = s[point + 1 + d] >= '5';
  if (up) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0)
      ++digits[i];
    else
      digits.insert(digits.begin(), '1');
  }
  std::string ip = digits.substr(0, digits.size() - d);
  const std::string fp = digits.substr(digits.size() - d);
  while (ip.size() > 1 && ip[0] == '0') ip.erase(0, 1);
  const bool zero = ip == "0" && fp.find_first_not_of('0') == std::string::npos;
  return (std::signbit(v) && !zero ? "-" : "") + ip + "." + fp;
}

std::string formatted(double v, int d) {
  char buf[64];
  yagi::textio::format_f(buf, 40, d, v);
  std::string s(buf, 40);
  return s.substr(s.find_first_not_of(' '));
}

} // namespace

TEST(FormatFScaled, RandomValuesAgainstExactExpansion) {
  std::mt19937_64 rng(20240611);
  int checked = 0;
  for (int d = 0; d <= 19; ++d) {
    for (int n = 0; n < 4000; ++n) {
      // Scaled values from 10^-3 to 10^16, every mantissa pattern.
      const double mant = 1.0 + static_cast<double>(rng() >> 12) * 0x1p-52;
      const int e2 = static_cast<int>(rng() % 64) - 10; // 2^-10 .. 2^53
      const double scaled = std::ldexp(mant, e2);
      double v = scaled / std::pow(10.0, d);
      if (!(std::fabs(v) * std::pow(10.0, d) < 9.9e15)) continue;
      if (rng() & 1) v = -v;
      ASSERT_EQ(formatted(v, d), reference_f(v, d)) << "F40." << d << " of "
                                                    << std::hexfloat << v;
      ++checked;
    }
  }
  EXPECT_GT(checked, 70000);
}

TEST(FormatFScaled, HalvesLimitsAndTinyValues) {
  std::vector<std::pair<double, int>> cases;
  // Exact halves of the last decimal: (2j+1) / 2^(d+1).
  for (int d = 0; d <= 6; ++d)
    for (double j : {0.0, 1.0, 2.0, 7.0, 12345.0, 4503599627.0})
      cases.push_back({(2 * j + 1) / std::ldexp(1.0, d + 1), d});
  // Around 10^15 scaled, where the integer rounding gives way.
  for (int d = 0; d <= 4; ++d) {
    const double lim = 1e15 / std::pow(10.0, d);
    double v = lim;
    for (int k = 0; k < 4; ++k) v = std::nextafter(v, 0.0);
    for (int k = 0; k < 8; ++k, v = std::nextafter(v, 1e300))
      cases.push_back({v, d});
    cases.push_back({999999999999999.5 / std::pow(10.0, d), d});
  }
  // Full 53-bit mantissas where m * 10^d just fits in 64 bits or not.
  for (int d : {3, 4, 5}) {
    cases.push_back({std::nextafter(1.0, 0.0), d});
    cases.push_back({std::nextafter(0.5, 1.0), d});
    cases.push_back({0.1, d});
    cases.push_back({0.32, d});
  }
  // Just below and above 2^-64 scaled, a subnormal, a rounded zero.
  for (int d : {0, 2, 19}) {
    const double edge = std::ldexp(1.0, -64) / std::pow(10.0, d);
    cases.push_back({edge, d});
    cases.push_back({std::nextafter(edge, 1.0), d});
    cases.push_back({4.9406564584124654e-324, d});
    cases.push_back({-0.4 / std::pow(10.0, d), d});
    cases.push_back({0.5 / std::pow(10.0, d), d});
  }
  for (const auto& [v, d] : cases) {
    EXPECT_EQ(formatted(v, d), reference_f(v, d)) << "F40." << d << " of "
                                                  << std::hexfloat << v;
    EXPECT_EQ(formatted(-v, d), reference_f(-v, d)) << "F40." << d << " of "
                                                    << std::hexfloat << -v;
  }
}

// Above 10^16 scaled the 16 significant digits end before the d-th decimal:
// rounded there (half away from zero), zeros after.
TEST(FormatFScaled, SixteenDigitsAboveTheLimit) {
  struct {
    int d;
    double v;
    const char* want;
  } const cases[] = {
      {2, 1125899906842624.25, "1125899906842624.00"},   // 2^50 + 1/4
      {1, 1125899906842624.25, "1125899906842624.0"},
      {3, 17592186044416.0625, "17592186044416.060"},    // 2^44 + 1/16
      {4, 1099511627776.0625, "1099511627776.0630"},     // 2^40 + 1/16
      {4, -1099511627776.0625, "-1099511627776.0630"},
      {10, 4194304.000000476837158203125, "4194304.0000004770"}, // 2^22 + 2^-21
      {3, 9999999999999.9990234375, "10000000000000.000"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatted(c.v, c.d), c.want) << "F40." << c.d << " of "
                                           << std::hexfloat << c.v;
}
