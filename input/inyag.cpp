// INYAG, first half: reads the antenna description INPUT.YAG line by line,
// checks each line, echoes what it accepts on the console and stores the
// antenna as antenna 1 of the element tables, in metres. The second half
// (layoutfiles.cpp) reads CONFIG.DAT and WEIGHTS.DAT.
#include "input/inyag.hpp"

#include "input/layoutfiles.hpp"
#include "input/linbuf.hpp"
#include "model/blocks.hpp"
#include "textio/fault.hpp"
#include "textio/records.hpp"

namespace yagi::input {

using model::anthdr;
using model::eltab;
using model::scalrs;
using textio::CH_CONSOLE;
using textio::CH_INPUT;
using textio::Item;
using textio::Layout;
using textio::Ref;

namespace {

// Millimetres per inch: single-precision 25.4 widened.
constexpr double MM_PER_INCH = 25.399999618530273;

// Largest element count that a 32-bit integer holds, plus one.
constexpr double INT32_END = 2147483648.0;

// Reads the next line of INPUT.YAG into LINE, upper-cases it and leaves
// IPOS on its first character that is not a separator (81 for a blank line).
void next_line() {
  static const Layout L(R"((80A))");
  textio::read(CH_INPUT, L, {Ref::chars(linbuf.line.at(1), 80)});
  alfcnv();
  linbuf.ipos = 1;
  rembln();
}

// " INPUT ERROR" and then the whole line; ends the run.
[[noreturn]] void line_error() {
  static const Layout L(R"((" INPUT ERROR" / " ", 80A))");
  textio::write(CH_CONSOLE, L, {Item::chars(linbuf.line.at(1), 80)});
  textio::stop();
}

// Input error at IPOS unless the rest of the line is separators.
void expect_line_end() {
  rembln();
  if (linbuf.ipos != 81) inerr();
}

} // namespace

void inyag() {
  textio::RoutineScope scope("INYAG");
  static const Layout L_NOT_FOUND(R"((" INPUT.YAG NOT FOUND"))");
  static const Layout L_TITLE_IN(R"((79A))");
  static const Layout L_TITLE(R"((" ", 80A))");
  static const Layout L_FREQ(R"((" FREQUENCIES:", 3F10.5))");
  static const Layout L_NELEM(
      R"((" NUMBER OF ELEMENTS=", I2, "  UNIT OF LENGTH=", F5.1, " mm"))");
  static const Layout L_TOO_MANY(R"((" TOO MANY ELEMENTS"))");
  static const Layout L_ELEMENT(R"((" N,POS,LEN,RAD", I3, 2F12.3, F10.6))");

  for (int i = 1; i <= 3; ++i) scalrs.freq(i) = 0.0;

  if (!textio::open(CH_INPUT, "INPUT.YAG", true)) {
    textio::write(CH_CONSOLE, L_NOT_FOUND, {});
    textio::stop();
  }

  // Line 1: the title, as it stands.
  textio::read(CH_INPUT, L_TITLE_IN, {Ref::chars(anthdr.title.data(), 79)});
  textio::write(CH_CONSOLE, L_TITLE, {Item::chars(anthdr.title.data(), 79)});

  // Line 2: one to three frequencies, then MHZ.
  bool nomatch = false;
  next_line();
  for (int i = 1; i <= 3; ++i) {
    getnum(scalrs.freq(i));
    rembln();
    if (i < 3 && linbuf.ipos <= 80 && linbuf.line(linbuf.ipos) == 'M') break;
  }
  rembln();
  check(KEY_MHZ, nomatch);
  if (nomatch) inerr();
  expect_line_end();
  textio::write(CH_CONSOLE, L_FREQ, {Item::reals(scalrs.freq.at(1), 3)});

  // Line 3: the element count, ELEMENTS and the unit of length.
  next_line();
  double xnel = 0.0;
  getnum(xnel);
  if (!(xnel < INT32_END)) textio::fault(textio::FaultKind::FpInvalid);
  scalrs.nelem = static_cast<int>(xnel);
  if (xnel != static_cast<double>(scalrs.nelem)) {
    linbuf.ipos = 1;
    inerr();
  }
  rembln();
  check(KEY_ELEMENTS, nomatch);
  if (nomatch) inerr();
  double unitmm = 0.0;
  rembln();
  check(KEY_MILLIMETERS, nomatch);
  if (!nomatch) {
    unitmm = 1.0;
  } else {
    check(KEY_INCHES, nomatch);
    if (nomatch) inerr();
    unitmm = MM_PER_INCH;
  }
  expect_line_end();

  if (scalrs.nelem > model::MAXEL) {
    textio::write(CH_CONSOLE, L_TOO_MANY, {});
    textio::stop();
  }
  textio::write(CH_CONSOLE, L_NELEM, {Item(scalrs.nelem), Item(unitmm)});

  // Diameter and element lines; blank lines are skipped. One element line is
  // read even for a count of 0.
  double diam = 0.0;
  int j = 1;
  for (;;) {
    next_line();
    if (linbuf.ipos == 81) continue;
    check(KEY_DIAMETER, nomatch);
    if (diam == 0.0 || !nomatch) {
      rembln();
      getnum(diam);
      rembln();
      if (linbuf.ipos != 81) line_error();
      continue;
    }
    getnum(eltab.epos(j));
    rembln();
    getnum(eltab.elen(j));
    rembln();
    const bool remark = linbuf.ipos == 25 && linbuf.line(25) == 'C' &&
                        linbuf.line(26) == 'O';
    if (linbuf.ipos != 81 && !remark) line_error();
    eltab.erad(j) = diam / 2.0;
    textio::write(CH_CONSOLE, L_ELEMENT,
                  {Item(j), Item(eltab.epos(j)), Item(eltab.elen(j)),
                   Item(eltab.erad(j))});
    ++j;
    if (j > scalrs.nelem) break;
  }

  // To metres: the product first, then the division.
  for (int i = 1; i <= scalrs.nelem; ++i) {
    eltab.epos(i) = unitmm * eltab.epos(i) / 1000.0;
    eltab.elen(i) = unitmm * eltab.elen(i) / 1000.0;
    eltab.erad(i) = unitmm * eltab.erad(i) / 1000.0;
  }
  textio::close(CH_INPUT);

  read_layout_files();
}

} // namespace yagi::input
