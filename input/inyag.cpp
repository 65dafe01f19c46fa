// INYAG, first half: reads the antenna description INPUT.YAG line by line,
// checks each line, echoes what it accepts on the console and stores the
// antenna as antenna 1 of the element tables, in metres. The second half
// (layoutfiles.cpp) reads CONFIG.DAT and WEIGHTS.DAT.
#include "input/inyag.hpp"

#include "input/layoutfiles.hpp"
#include "input/linbuf.hpp"
#include "model/blocks.hpp"
#include "model/constants.hpp"
#include "runend/fault.hpp"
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
  runend::stop();
}

// Input error at IPOS unless the rest of the line is separators.
void expect_line_end() {
  rembln();
  if (linbuf.ipos != 81) inerr();
}

// Input error at IPOS unless the keyword stands there; IPOS then behind it.
void expect_keyword(Keyword k) {
  bool nomatch = false;
  check(k, nomatch);
  if (nomatch) inerr();
}

// Line 1: the title, as it stands.
void read_title() {
  static const Layout L_TITLE_IN(R"((79A))");
  static const Layout L_TITLE(R"((" ", 80A))");
  textio::read(CH_INPUT, L_TITLE_IN, {Ref::chars(anthdr.title.data(), 79)});
  textio::write(CH_CONSOLE, L_TITLE, {Item::chars(anthdr.title.data(), 79)});
}

// Line 2: one to three frequencies, then MHZ.
void read_frequencies() {
  static const Layout L_FREQ(R"((" FREQUENCIES:", 3F10.5))");
  next_line();
  for (int i = 1; i <= 3; ++i) {
    getnum(scalrs.freq(i));
    rembln();
    if (i < 3 && linbuf.ipos <= 80 && linbuf.line(linbuf.ipos) == 'M') break;
  }
  rembln();
  expect_keyword(KEY_MHZ);
  expect_line_end();
  textio::write(CH_CONSOLE, L_FREQ, {Item::reals(scalrs.freq.at(1), 3)});
}

// Line 3: the element count, ELEMENTS and the unit of length; returns the
// millimetres per input unit. A count above the tables' ends the run.
double read_count_and_unit() {
  static const Layout L_NELEM(
      R"((" NUMBER OF ELEMENTS=", I2, "  UNIT OF LENGTH=", F5.1, " mm"))");
  static const Layout L_TOO_MANY(R"((" TOO MANY ELEMENTS"))");
  next_line();
  double xnel = 0.0;
  getnum(xnel);
  if (!(xnel < INT32_END)) runend::fault(runend::FaultKind::FpInvalid);
  scalrs.nelem = static_cast<int>(xnel);
  if (xnel != static_cast<double>(scalrs.nelem)) {
    linbuf.ipos = 1;
    inerr();
  }
  rembln();
  expect_keyword(KEY_ELEMENTS);
  double unitmm = 0.0;
  rembln();
  bool nomatch = false;
  check(KEY_MILLIMETERS, nomatch);
  if (!nomatch) {
    unitmm = 1.0;
  } else {
    expect_keyword(KEY_INCHES);
    unitmm = model::MM_PER_INCH;
  }
  expect_line_end();

  if (scalrs.nelem > model::MAXEL) {
    textio::write(CH_CONSOLE, L_TOO_MANY, {});
    runend::stop();
  }
  textio::write(CH_CONSOLE, L_NELEM, {Item(scalrs.nelem), Item(unitmm)});
  return unitmm;
}

// Diameter and element lines, in the input unit; blank lines are skipped.
// One element line is read even for a count of 0.
void read_elements() {
  static const Layout L_ELEMENT(R"((" N,POS,LEN,RAD", I3, 2F12.3, F10.6))");
  double diam = 0.0;
  int j = 1;
  for (;;) {
    next_line();
    if (linbuf.ipos == 81) continue;
    bool nomatch = false;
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
}

// The antenna's positions, half lengths and radii to metres: the product
// first, then the division.
void to_metres(double unitmm) {
  for (int i = 1; i <= scalrs.nelem; ++i) {
    eltab.epos(i) = unitmm * eltab.epos(i) / model::MM_PER_M;
    eltab.elen(i) = unitmm * eltab.elen(i) / model::MM_PER_M;
    eltab.erad(i) = unitmm * eltab.erad(i) / model::MM_PER_M;
  }
}

} // namespace

void inyag() {
  runend::RoutineScope scope("INYAG");
  static const Layout L_NOT_FOUND(R"((" INPUT.YAG NOT FOUND"))");

  for (int i = 1; i <= 3; ++i) scalrs.freq(i) = 0.0;

  if (!textio::open(CH_INPUT, "INPUT.YAG", true)) {
    textio::write(CH_CONSOLE, L_NOT_FOUND, {});
    runend::stop();
  }
  read_title();
  read_frequencies();
  const double unitmm = read_count_and_unit();
  read_elements();
  to_metres(unitmm);
  textio::close(CH_INPUT);

  read_layout_files();
}

} // namespace yagi::input
