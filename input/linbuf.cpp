// The line buffer and its routines: upper-casing, separator skipping,
// keyword matching, number reading and the one-record input-error message.
#include "input/linbuf.hpp"

#include "model/decimal.hpp"
#include "runend/fault.hpp"
#include "textio/records.hpp"

namespace yagi::input {

using runend::RoutineScope;

Linbuf linbuf;

void alfcnv() {
  RoutineScope scope("ALFCNV");
  for (int i = 1; i <= 80; ++i) {
    const unsigned c = static_cast<unsigned char>(linbuf.line(i));
    if (c > 90) linbuf.line(i) = static_cast<char>(c - 32);
  }
}

static bool is_separator(char c) { return c == ' ' || c == ',' || c == '\t'; }

void rembln() {
  RoutineScope scope("REMBLN");
  while (linbuf.ipos <= 80 && is_separator(linbuf.line(linbuf.ipos)))
    ++linbuf.ipos;
}

// Every letter is compared while columns are left; a keyword cut off by
// column 80 matches on the letters that fit.
void check(const char* key, int n, bool& nomatch) {
  RoutineScope scope("CHECK");
  nomatch = false;
  const int start = linbuf.ipos;
  if (linbuf.ipos > 80) nomatch = true;
  for (int k = 0; k < n && linbuf.ipos <= 80; ++k) {
    if (key[k] != linbuf.line(linbuf.ipos)) nomatch = true;
    ++linbuf.ipos;
  }
  if (nomatch) linbuf.ipos = start;
}

// Digits with at most one point that counts: a further point is ignored and
// the digits after it continue the fraction. The number ends at a blank or at
// the end of the line.
void getnum(double& x) {
  RoutineScope scope("GETNUM");
  double value = 0.0;
  double weight = 1.0;
  bool point = false;
  if (linbuf.ipos > 80) inerr();
  for (;;) {
    const char c = linbuf.line(linbuf.ipos);
    if (c == '.') {
      point = true;
    } else if (model::is_digit(c)) {
      const double d = c - '0';
      if (!point) {
        value = 10.0 * value + d;
      } else {
        weight = weight / 10.0;
        value = value + weight * d;
      }
    } else {
      inerr();
    }
    ++linbuf.ipos;
    if (linbuf.ipos > 80 || linbuf.line(linbuf.ipos) == ' ') break;
  }
  x = value;
}

void inerr() {
  RoutineScope scope("INERR");
  static const textio::Layout L(R"((" INPUT ERROR ", 80A))");
  if (linbuf.ipos <= 80)
    textio::write(textio::CH_CONSOLE, L,
                  {textio::Item::chars(linbuf.line.at(linbuf.ipos),
                                       81 - linbuf.ipos)});
  else
    textio::write(textio::CH_CONSOLE, L, {});
  runend::stop();
}

} // namespace yagi::input
