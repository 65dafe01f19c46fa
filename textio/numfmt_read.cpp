// Reading number fields: the characters of one Iw or Fw.d input field
// turned into a 32-bit integer or the nearest double.
//
// Blanks are ignored anywhere; an all-blank (or empty) field is zero. A
// real field is [sign] digits [. digits] [exponent], the exponent being
// E, e, D or d, then an optional sign and digits, or a sign directly after
// the digits of the number (1.5+2 is 150). A sign right after the point
// (1.+3) begins the exponent in the same way, since the number already has
// a digit; .-5 is refused, its number having no digit. Without a point the
// last `decimals` digits are decimals. The sign and digits of the number
// may number at most 30 characters, and so may those of the exponent.
// Out of range: an integer outside 32 bits, a real that rounds to infinity,
// a non-zero real whose nearest double is below the smallest normal one
// (Underflow), and a written exponent beyond 32767 in magnitude (Overflow
// when positive, Underflow when negative, whatever the digits).
//
// The decisions are taken on the characters and on integers; the digits
// are converted by std::from_chars only once the value is known to lie
// within the range of a double, so that no floating-point exception
// arises for any field.
#include "textio/numfmt.hpp"

#include <bit>
#include <charconv>
#include <cstdint>

namespace yagi::textio {

namespace {

constexpr int MAX_CHARS = 30;   // sign and digits of the number or exponent
constexpr int MAX_EXPONENT = 32767;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

NumResult bad(int index) {
  NumResult r;
  r.status = NumStatus::BadChar;
  r.bad_index = index;
  return r;
}

NumResult range(NumStatus s) {
  NumResult r;
  r.status = s;
  return r;
}

// A form that the end of the field leaves incomplete: the fault is placed
// at the last character of the field (index 0 for an empty field).
NumResult bad_at_end(std::string_view f) {
  NumResult r = bad(f.empty() ? 0 : static_cast<int>(f.size()) - 1);
  r.at_end = true;
  return r;
}

} // namespace

NumResult parse_int_field(std::string_view f) {
  const int n = static_cast<int>(f.size());
  bool neg = false, have_sign = false;
  int chars = 0;           // sign and digits so far
  long long acc = 0;       // magnitude, capped above the 32-bit range
  bool big = false;
  int ndig = 0;
  for (int i = 0; i < n; ++i) {
    const char c = f[i];
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !have_sign && ndig == 0) {
      have_sign = true;
      neg = (c == '-');
      if (++chars > MAX_CHARS) return bad(i);
      continue;
    }
    if (!is_digit(c)) return bad(i);
    if (++chars > MAX_CHARS) return bad(i);
    ++ndig;
    if (!big) {
      acc = acc * 10 + (c - '0');
      if (acc > 2147483648LL) big = true;
    }
  }
  if (have_sign && ndig == 0) return bad_at_end(f);
  if (big || (!neg && acc > 2147483647LL)) return range(NumStatus::Overflow);
  NumResult r;
  const long long v = neg ? -acc : acc;
  r.ivalue = static_cast<int>(v);
  r.value = static_cast<double>(r.ivalue);
  return r;
}

NumResult parse_real_field(std::string_view f, int decimals) {
  const int n = static_cast<int>(f.size());
  // The number: sign, digits with at most one point.
  char digs[MAX_CHARS + 1];
  int nd = 0;             // digits kept (leading zeros dropped)
  int ndig = 0;           // digits seen
  int after_point = 0;    // digits after the point
  int chars = 0;          // sign and digits of the number
  bool neg = false, have_sign = false, have_point = false;
  int i = 0;
  for (; i < n; ++i) {
    const char c = f[i];
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !have_sign && ndig == 0 && !have_point) {
      have_sign = true;
      neg = (c == '-');
      if (++chars > MAX_CHARS) return bad(i);
      continue;
    }
    if (c == '.' && !have_point) {
      have_point = true;
      continue;
    }
    if (is_digit(c)) {
      if (++chars > MAX_CHARS) return bad(i);
      ++ndig;
      if (have_point) ++after_point;
      if (nd > 0 || c != '0') digs[nd++] = c;
      continue;
    }
    break; // exponent or a refused character
  }
  // Exponent.
  long long exponent = 0;
  bool exp_big = false;
  if (i < n) {
    const char c = f[i];
    const bool letter = (c == 'E' || c == 'e' || c == 'D' || c == 'd');
    const bool sign = (c == '+' || c == '-');
    if (!letter && !sign) return bad(i);
    if (ndig == 0) return bad(i); // an exponent after no digit
    bool eneg = false, esign = false;
    int echars = 0, edig = 0;
    if (sign) {
      esign = true;
      eneg = (c == '-');
      echars = 1;
    }
    for (++i; i < n; ++i) {
      const char e = f[i];
      if (e == ' ') continue;
      if ((e == '+' || e == '-') && !esign && edig == 0) {
        esign = true;
        eneg = (e == '-');
        if (++echars > MAX_CHARS) return bad(i);
        continue;
      }
      if (!is_digit(e)) return bad(i);
      if (++echars > MAX_CHARS) return bad(i);
      ++edig;
      if (!exp_big) {
        exponent = exponent * 10 + (e - '0');
        if (exponent > MAX_EXPONENT) exp_big = true;
      }
    }
    if (edig == 0) return bad_at_end(f);
    if (exp_big) return range(eneg ? NumStatus::Underflow : NumStatus::Overflow);
    if (eneg) exponent = -exponent;
  } else if (ndig == 0) {
    // No digit at all: an all-blank field is zero, a sign or a point alone
    // is refused.
    if (have_sign || have_point) return bad_at_end(f);
    return NumResult{};
  }

  NumResult r;
  if (nd == 0) { // all digits zero
    r.value = neg ? -0.0 : 0.0;
    return r;
  }
  // value = digs * 10^scale
  const long long scale =
      exponent - (have_point ? after_point : (decimals > 0 ? decimals : 0));
  // Position of the leading digit: value lies in [10^lead, 10^(lead+1)).
  const long long lead = scale + nd - 1;
  // Clearly out of range (at least 10^309, or below 10^-308): decided here.
  if (lead >= 309) return range(NumStatus::Overflow);
  if (lead < -308) return range(NumStatus::Underflow);
  char buf[MAX_CHARS + 16];
  int m = 0;
  if (neg) buf[m++] = '-';
  for (int k = 0; k < nd; ++k) buf[m++] = digs[k];
  buf[m++] = 'e';
  const auto tc = std::to_chars(buf + m, buf + sizeof buf, scale);
  m = static_cast<int>(tc.ptr - buf);
  double v = 0;
  const auto res = std::from_chars(buf, buf + m, v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range)
    return range(lead > 0 ? NumStatus::Overflow : NumStatus::Underflow);
  const std::uint64_t mag =
      std::bit_cast<std::uint64_t>(v) & 0x7fffffffffffffffULL;
  if ((mag >> 52) == 0x7ff) return range(NumStatus::Overflow);
  if ((mag >> 52) == 0) return range(NumStatus::Underflow); // zero or subnormal
  r.value = v;
  return r;
}

} // namespace yagi::textio
