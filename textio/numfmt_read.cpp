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

#include <charconv>
#include <cstdint>

#include "model/decimal.hpp"
#include "model/fpbits.hpp"

namespace yagi::textio {

namespace {

constexpr int MAX_CHARS = 30;   // sign and digits of the number or exponent
constexpr int MAX_EXPONENT = 32767;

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

// A signed whole number, as an I field or an exponent holds it: blanks
// anywhere, one sign before the first digit, at most MAX_CHARS signs and
// digits. The magnitude is kept until it passes `cap`.
struct Whole {
  bool neg = false, have_sign = false;
  int chars = 0;          // sign and digits so far
  int digits = 0;
  long long mag = 0;
  bool above = false;     // the magnitude passed cap
};

// Reads f[i..] into w; the index of the first refused character (or of
// the one too many), or -1 when the rest of the field is the number's.
int scan_whole(std::string_view f, int i, long long cap, Whole& w) {
  const int n = static_cast<int>(f.size());
  for (; i < n; ++i) {
    const char c = f[i];
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !w.have_sign && w.digits == 0) {
      w.have_sign = true;
      w.neg = (c == '-');
      if (++w.chars > MAX_CHARS) return i;
      continue;
    }
    if (!model::is_digit(c)) return i;
    if (++w.chars > MAX_CHARS) return i;
    ++w.digits;
    if (!w.above) {
      w.mag = w.mag * 10 + (c - '0');
      if (w.mag > cap) w.above = true;
    }
  }
  return -1;
}

// The number of a real field before its exponent: sign, digits with at
// most one point.
struct Mantissa {
  char digs[MAX_CHARS + 1];
  int kept = 0;           // digits kept (leading zeros dropped)
  int digits = 0;         // digits seen
  int after_point = 0;    // digits after the point
  int chars = 0;          // sign and digits
  bool neg = false, have_sign = false, have_point = false;
};

// Reads the number from the start of f into m, up to the first character
// that can be no part of it (the exponent, or a refused character); false
// at a sign or digit one too many, at f[i].
bool scan_mantissa(std::string_view f, int& i, Mantissa& m) {
  const int n = static_cast<int>(f.size());
  for (; i < n; ++i) {
    const char c = f[i];
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !m.have_sign && m.digits == 0 && !m.have_point) {
      m.have_sign = true;
      m.neg = (c == '-');
      if (++m.chars > MAX_CHARS) return false;
      continue;
    }
    if (c == '.' && !m.have_point) {
      m.have_point = true;
      continue;
    }
    if (!model::is_digit(c)) return true; // exponent or a refused character
    if (++m.chars > MAX_CHARS) return false;
    ++m.digits;
    if (m.have_point) ++m.after_point;
    if (m.kept > 0 || c != '0') m.digs[m.kept++] = c;
  }
  return true;
}

// The exponent from f[i], its letter or its sign, on; Ok with its value
// in r.ivalue, or the fault of the field.
NumResult read_exponent(std::string_view f, int i) {
  const char c = f[i];
  Whole w;
  if (c == '+' || c == '-') {
    w.have_sign = true;
    w.neg = (c == '-');
    w.chars = 1;
  }
  const int refused = scan_whole(f, i + 1, MAX_EXPONENT, w);
  if (refused >= 0) return bad(refused);
  if (w.digits == 0) return bad_at_end(f);
  if (w.above) return range(w.neg ? NumStatus::Underflow : NumStatus::Overflow);
  NumResult r;
  r.ivalue = static_cast<int>(w.neg ? -w.mag : w.mag);
  return r;
}

// The nearest double to the digits of m times 10^scale, or the range fault.
NumResult to_double(const Mantissa& m, long long scale) {
  NumResult r;
  if (m.kept == 0) { // all digits zero
    r.value = m.neg ? -0.0 : 0.0;
    return r;
  }
  // Position of the leading digit: value lies in [10^lead, 10^(lead+1)).
  const long long lead = scale + m.kept - 1;
  // Clearly out of range (at least 10^309, or below 10^-308): decided here.
  if (lead >= 309) return range(NumStatus::Overflow);
  if (lead < -308) return range(NumStatus::Underflow);
  char buf[MAX_CHARS + 16];
  int k = 0;
  if (m.neg) buf[k++] = '-';
  for (int j = 0; j < m.kept; ++j) buf[k++] = m.digs[j];
  buf[k++] = 'e';
  const auto tc = std::to_chars(buf + k, buf + sizeof buf, scale);
  k = static_cast<int>(tc.ptr - buf);
  double v = 0;
  const auto res = std::from_chars(buf, buf + k, v, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range)
    return range(lead > 0 ? NumStatus::Overflow : NumStatus::Underflow);
  const std::uint64_t mag = model::magnitude_bits(v);
  if ((mag >> 52) == 0x7ff) return range(NumStatus::Overflow);
  if ((mag >> 52) == 0) return range(NumStatus::Underflow); // zero or subnormal
  r.value = v;
  return r;
}

} // namespace

NumResult parse_int_field(std::string_view f) {
  Whole w;
  const int refused = scan_whole(f, 0, 2147483648LL, w);
  if (refused >= 0) return bad(refused);
  if (w.have_sign && w.digits == 0) return bad_at_end(f);
  if (w.above || (!w.neg && w.mag > 2147483647LL)) return range(NumStatus::Overflow);
  NumResult r;
  r.ivalue = static_cast<int>(w.neg ? -w.mag : w.mag);
  r.value = static_cast<double>(r.ivalue);
  return r;
}

NumResult parse_real_field(std::string_view f, int decimals) {
  Mantissa m;
  int i = 0;
  if (!scan_mantissa(f, i, m)) return bad(i);
  long long exponent = 0;
  if (i < static_cast<int>(f.size())) {
    const char c = f[i];
    const bool letter = (c == 'E' || c == 'e' || c == 'D' || c == 'd');
    if (!letter && c != '+' && c != '-') return bad(i);
    if (m.digits == 0) return bad(i); // an exponent after no digit
    const NumResult e = read_exponent(f, i);
    if (e.status != NumStatus::Ok) return e;
    exponent = e.ivalue;
  } else if (m.digits == 0) {
    // No digit at all: an all-blank field is zero, a sign or a point alone
    // is refused.
    if (m.have_sign || m.have_point) return bad_at_end(f);
    return NumResult{};
  }
  // Without a point the last `decimals` digits are decimals.
  const long long scale =
      exponent - (m.have_point ? m.after_point : (decimals > 0 ? decimals : 0));
  return to_double(m, scale);
}

} // namespace yagi::textio
