// Writing number fields: Iw, Fw.d and the 25-column free-form real.
//
// Reals are rounded half away from zero on the exact stored binary value.
// The digits come from std::to_chars, which gives correctly rounded decimal
// digits of the exact value; a short rendering (26 significant digits)
// decides the rounding unless its tail reads exactly "5000...", in which
// case the full exact expansion (at most 767 significant digits) decides.
// A value of a fixed field whose scaled value (times 10^d) is below 10^15
// is rounded on its binary form with integers alone, which gives the same
// digits without a rendering.
// Everything is done on digit strings and integers: no floating-point
// operation is performed on the value, so no floating-point exception can
// arise, whatever the value (NaN, infinity, subnormal, huge).
#include "textio/numfmt.hpp"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "model/decimal.hpp"
#include "model/fpbits.hpp"

namespace yagi::textio {

namespace {

// Significant digits of the short rendering.
constexpr int SHORT_DIGITS = 26;
// Enough significant digits for the exact expansion of any double.
constexpr int EXACT_DIGITS = 770;

enum class Kind { Zero, Finite, NotFinite };

Kind classify(double v, bool& negative) {
  negative = (model::bits_of(v) & model::SIGN_BIT) != 0;
  const std::uint64_t mag = model::magnitude_bits(v);
  if (mag == 0) return Kind::Zero;
  if ((mag >> 52) == 0x7ff) return Kind::NotFinite;
  return Kind::Finite;
}

double magnitude(double v) {
  return std::bit_cast<double>(model::magnitude_bits(v));
}

// Decimal digits of a positive finite value: value ~ 0.d0 d1 d2 ... * 10^(p+1),
// i.e. d0 stands at decimal position p (10^p). exact says that the digits
// are the whole exact expansion (every digit past n is zero).
struct Digits {
  char d[EXACT_DIGITS + 2];
  int n = 0;
  int p = 0;
  bool exact = false;
};

// ax (> 0, finite) as m * 2^e exactly, m a whole number below 2^53.
void split_binary(double ax, std::uint64_t& m, int& e) {
  const std::uint64_t bits = model::bits_of(ax);
  const int be = static_cast<int>(bits >> 52);
  m = bits & 0xfffffffffffffULL;
  if (be == 0) {
    e = -1074;
  } else {
    m |= 1ULL << 52;
    e = be - 1075;
  }
}

// Number of significant digits of the exact decimal expansion of ax
// (> 0, finite) whose leading digit stands at position p, or one more.
// ax = M * 2^E with M odd: an integer when E >= 0, else its last non-zero
// digit stands at position E (M * 5^-E is odd, so not a multiple of 10).
int exact_length(double ax, int p) {
  std::uint64_t m;
  int e;
  split_binary(ax, m, e);
  e += std::countr_zero(m);
  const int len = e >= 0 ? p + 1 : p - e + 1;
  return len < 1 ? 1 : len;
}

// Renders ax (> 0, finite) with the given number of significant digits.
void render(double ax, int sig, Digits& out) {
  char buf[EXACT_DIGITS + 16];
  const auto res =
      std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific,
                    sig - 1);
  // Form: d[.ddd]e(+|-)xx
  const char* s = buf;
  const char* end = res.ptr;
  int n = 0;
  out.d[n++] = *s++;
  if (s < end && *s == '.') {
    ++s;
    while (s < end && *s != 'e') out.d[n++] = *s++;
  }
  ++s; // 'e'
  const bool eneg = (*s == '-');
  ++s;
  int e = 0;
  while (s < end) e = e * 10 + (*s++ - '0');
  out.n = n;
  out.p = eneg ? -e : e;
  out.exact = exact_length(ax, out.p) <= sig;
}

// Rounds the digits at decimal position r (keeps the positions >= r),
// halves away from zero. Returns false when the short rendering cannot
// decide (its tail is exactly a half). On success, kept receives the kept
// digits, nk their count (0 when the value rounds to zero) and top the
// position of the first one; a carry out of the leading digit gives a "1"
// one position up followed by zeros. The callers keep at most 16 digits,
// fewer than any rendering holds.
bool round_at(const Digits& g, int r, char* kept, int& nk, int& top) {
  const int k = g.p - r + 1; // number of digits kept
  if (k < 0) {               // below a tenth of the unit: rounds to zero
    nk = 0;
    top = r;
    return true;
  }
  bool up = false;
  const char c = g.d[k];
  if (c > '5') {
    up = true;
  } else if (c == '5') {
    bool rest = false;
    for (int i = k + 1; i < g.n; ++i)
      if (g.d[i] != '0') {
        rest = true;
        break;
      }
    // A rendered tail of exactly a half is a half only when the rendering
    // is the whole expansion.
    if (!rest && !g.exact) return false;
    up = true;
  }
  std::memcpy(kept, g.d, k);
  nk = k;
  top = g.p;
  if (!up) return true;
  int i = k - 1;
  while (i >= 0 && kept[i] == '9') kept[i--] = '0';
  if (i >= 0) {
    ++kept[i];
  } else {
    std::memmove(kept + 1, kept, k);
    kept[0] = '1';
    ++nk;
    ++top;
  }
  return true;
}

// The rounding positions: fixed decimals d, at most 16 significant digits.
int fixed_position(int p, int d) {
  const int sig16 = p - 15;
  return sig16 > -d ? sig16 : -d;
}

// Rounds ax at the position that pos(p) gives, with the short rendering
// first and the exact expansion where the short one cannot decide.
template <class Pos>
void round_value(double ax, Pos pos, char* kept, int& nk, int& top) {
  Digits g;
  render(ax, SHORT_DIGITS, g);
  if (round_at(g, pos(g.p), kept, nk, top)) return;
  const int len = exact_length(ax, g.p);
  render(ax, len < EXACT_DIGITS ? len : EXACT_DIGITS, g);
  round_at(g, pos(g.p), kept, nk, top);
}

// Powers of ten that fit in 64 bits.
constexpr std::uint64_t POW10[20] = {1ULL,
                                     10ULL,
                                     100ULL,
                                     1000ULL,
                                     10000ULL,
                                     100000ULL,
                                     1000000ULL,
                                     10000000ULL,
                                     100000000ULL,
                                     1000000000ULL,
                                     10000000000ULL,
                                     100000000000ULL,
                                     1000000000000ULL,
                                     10000000000000ULL,
                                     100000000000000ULL,
                                     1000000000000000ULL,
                                     10000000000000000ULL,
                                     100000000000000000ULL,
                                     1000000000000000000ULL,
                                     10000000000000000000ULL};

// ax (> 0, finite) times 10^d rounded half away from zero to an integer,
// exactly, from ax = m * 2^e: q = (m * 10^d) >> -e, up when the bits shifted
// out are at least a half. Only where m * 10^d fits in 64 bits and the
// exact scaled value is below 10^15; false elsewhere. There the leading
// digit stands at most at position 14 - d (15 - d after a carry of the
// short rendering), so the rounding position is -d whatever the rendering,
// and the kept digits are those of q.
bool round_scaled(double ax, int d, std::uint64_t& q) {
  if (d < 0 || d > 19) return false;
  std::uint64_t m;
  int e;
  split_binary(ax, m, e);
  if (e >= 0) return false; // at least 2^52
  if (m > ~0ULL / POW10[d]) return false;
  const std::uint64_t n = m * POW10[d];
  const int s = -e;
  if (s > 64) { // n < 2^64 <= half
    q = 0;
    return true;
  }
  if (s == 64) {
    q = n >> 63;
    return true;
  }
  const std::uint64_t whole = n >> s;
  if (whole >= POW10[15]) return false;
  const std::uint64_t rest = n & ((1ULL << s) - 1);
  q = whole + (rest >= (1ULL << (s - 1)) ? 1 : 0);
  return true;
}

// The kept digits of q (at most 20), as round_at gives them for the
// rounding position -d: nk 0 when q is 0.
void scaled_digits(std::uint64_t q, int d, char* kept, int& nk, int& top) {
  nk = q == 0 ? 0 : model::decimal_digits(q, kept);
  top = nk - 1 - d;
}

void fill(char* out, int w, char c) {
  for (int i = 0; i < w; ++i) out[i] = c;
}

} // namespace

void format_i(char* out, int w, long long v) {
  if (w <= 0) return;
  const bool neg = v < 0;
  char dig[model::MAX_DECIMAL_DIGITS];
  const int n = model::decimal_digits(model::unsigned_magnitude(v), dig);
  const int len = n + (neg ? 1 : 0);
  if (len > w) {
    fill(out, w, '*');
    return;
  }
  fill(out, w - len, ' ');
  char* q = out + (w - len);
  if (neg) *q++ = '-';
  for (int i = 0; i < n; ++i) *q++ = dig[i];
}

void format_f(char* out, int w, int d, double v) {
  if (w <= 0) return;
  if (d < 0) d = 0;
  bool neg = false;
  const Kind kind = classify(v, neg);
  if (kind == Kind::NotFinite) {
    fill(out, w, '*');
    return;
  }
  char kept[20];
  int nk = 0, top = 0;
  if (kind == Kind::Finite) {
    const double ax = magnitude(v);
    std::uint64_t q = 0;
    if (round_scaled(ax, d, q))
      scaled_digits(q, d, kept, nk, top);
    else
      round_value(ax, [d](int p) { return fixed_position(p, d); }, kept, nk,
                  top);
  }
  if (nk == 0) neg = false; // a rounded zero has no sign
  const int intdigits = (nk > 0 && top >= 0) ? top + 1 : 0;
  int len = (neg ? 1 : 0) + intdigits + 1 + d;
  const bool lead_zero = (intdigits == 0 && len < w);
  if (lead_zero) ++len;
  if (len > w) {
    fill(out, w, '*');
    return;
  }
  fill(out, w - len, ' ');
  char* q = out + (w - len);
  if (neg) *q++ = '-';
  if (lead_zero) *q++ = '0';
  // Digit at decimal position pos: kept[top - pos] where present, else 0.
  auto digit = [&](int pos) -> char {
    const int i = top - pos;
    return (nk > 0 && i >= 0 && i < nk) ? kept[i] : '0';
  };
  for (int pos = intdigits - 1; pos >= 0; --pos) *q++ = digit(pos);
  *q++ = '.';
  for (int pos = -1; pos >= -d; --pos) *q++ = digit(pos);
}

int format_free_real_trimmed(char* out, double v) {
  bool neg = false;
  const Kind kind = classify(v, neg);
  if (kind == Kind::NotFinite) {
    fill(out, 25, '*');
    return 25;
  }
  char kept[20];
  int nk = 0, top = 0;
  if (kind == Kind::Finite) {
    round_value(magnitude(v), [](int p) { return p - 14; }, kept, nk, top);
  }
  char* q = out;
  if (nk == 0) {
    // Zero, whatever its sign.
    std::memcpy(q, "0.000000000000000", 17);
    return 17;
  }
  // 15 significant digits at positions top .. top-14.
  if (neg) *q++ = '-';
  if (top >= 0 && top <= 14) {
    std::memcpy(q, kept, top + 1);
    q += top + 1;
    *q++ = '.';
    std::memcpy(q, kept + top + 1, 14 - top);
    q += 14 - top;
  } else if (top == -1) {
    *q++ = '0';
    *q++ = '.';
    std::memcpy(q, kept, 15);
    q += 15;
  } else {
    *q++ = '0';
    *q++ = '.';
    std::memcpy(q, kept, 15);
    q += 15;
    *q++ = 'D';
    int e = top + 1;
    *q++ = e < 0 ? '-' : '+';
    if (e < 0) e = -e;
    *q++ = static_cast<char>('0' + e / 100);
    *q++ = static_cast<char>('0' + e / 10 % 10);
    *q++ = static_cast<char>('0' + e % 10);
  }
  return static_cast<int>(q - out);
}

void format_free_real(char* out, double v) {
  char t[32];
  const int n = format_free_real_trimmed(t, v);
  if (n >= 25) {
    std::memcpy(out, t, 25);
    return;
  }
  // Right-justified: the fixed form ends in column 20 (counted from 1)
  // with five blanks after it, so that the point of 1.5 stands in column 6
  // and that of 0.5 in column 5; the exponent form ends in column 25 (from
  // column 4 when positive).
  const bool expo = t[n - 5] == 'D';
  const int lead = (expo ? 25 : 20) - n;
  fill(out, 25, ' ');
  std::memcpy(out + lead, t, n);
}

} // namespace yagi::textio
