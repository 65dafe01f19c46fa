// The check of the antenna description reader (its three input files cut
// from the fuzz bytes, the blocks it leaves or the way its run ended), and
// the check of an error report that both checks use.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz/harness.hpp"
#include "fuzz/run_in_process.hpp"
#include "input/inyag.hpp"
#include "model/blocks.hpp"
#include "runend/fault.hpp"

namespace yagi::fuzz {

namespace {

using detail::ends_crlf;
using detail::lines_of;
using detail::Outcome;

// Judges the shared blocks after a read that returned; an empty string means that no rule is
// broken.
std::string check_blocks() {
  using namespace model;
  char b[200];
  // This test comes first because NELEM bounds the table index in the loop below. A count of 0
  // passes and skips the loop.
  if (scalrs.nelem < 0 || scalrs.nelem > MAXEL) {
    std::snprintf(b, sizeof b, "NELEM %d outside 0..%d", scalrs.nelem, MAXEL);
    return b;
  }
  for (int i = 1; i <= scalrs.nelem; ++i) {
    const double v[3] = {eltab.epos(i), eltab.elen(i), eltab.erad(i)};
    // A NaN compares false with 0, so the finiteness test is what catches it; a dimension of
    // exactly 0 is accepted.
    for (double x : v)
      if (!std::isfinite(x) || x < 0) return "element dimension not finite or negative";
  }
  if (layout.nant > MAXANT) return "more antennas stored than the tables hold";
  // Must precede the next test, which uses IFR as an index into the frequencies.
  if (scalrs.ifr != 1 && scalrs.ifr != 2) return "design frequency index not 1 or 2";
  if (anthdr.fmhz != scalrs.freq(scalrs.ifr)) return "working frequency is not the design frequency";
  if (!std::isfinite(scalrs.wavek)) return "wave number not finite";
  return "";
}

// The run body.
void inyag_body() {
  // Puts RUV at the outer end of the call chain, where report_problem requires it.
  runend::RoutineScope ruv("RUV");
  input::inyag();
}

// The numbers stand in fixed columns, 5 and then four times 10 in the first record, so an edit
// must keep the widths.
std::string valid_config() {
  return "    1   3.00000   2.00000   4.00000   0.50000\r\n     0.000     0.000\r\n";
}
std::string valid_weights() {
  return "    1.0000    0.1000    1.0000    0.0100   50.0000\r\n";
}

// Expects a run that did not return: status 0 needs a silent standard error and some console
// output, status 4 a well-formed report, and any other status is a finding.
std::string check_end(const Outcome& o) {
  if (o.status == 0) {
    if (!o.err.empty()) return "a stop wrote to standard error: " + o.err;
    if (o.console.empty() || !ends_crlf(o.console)) return "console not ended by CR LF";
    return "";
  }
  if (o.status == 4) {
    const std::string e = report_problem(o.err);
    return e.empty() ? "" : "bad report (" + e + "): " + o.err;
  }
  return "run ended with status " + std::to_string(o.status);
}

} // namespace

std::string report_problem(const std::string& err) {
  static const std::set<std::string> names = {
      "RUV",    "INYAG",  "CHECK",  "ALFCNV", "REMBLN", "GETNUM",
      "INERR",  "GETGAIN", "GETRUV", "GETFRE", "DIMWR8", "GETOPT",
      "MOVRES", "PARSTE", "LLSQ",   "SOLVE",  "YAGBER", "GEOM",
      "WEICAL", "CALZ",   "BER",    "LINEQ",  "PATT",   "ROW"};
  // The length test keeps a lone CR LF from counting as both the leading and the closing one.
  if (err.size() < 4 || err.compare(0, 2, "\r\n") != 0 || !ends_crlf(err))
    return "not framed by CR LF";
  const std::vector<std::string> lines = lines_of(err.substr(2));
  for (const auto& l : lines)
    if (l.size() > 80) return "line longer than 80: " + l;
  std::string head;
  std::size_t i = 0;
  // The lines are joined without a separator, so a routine name broken across two lines is whole
  // again in head.
  for (; i < lines.size() && lines[i].rfind("Called by ", 0) != 0; ++i) head += lines[i];
  // The last " in " is taken, since the message itself may contain one.
  const std::size_t in = head.rfind(" in ");
  if (in == std::string::npos) return "no routine named: " + head;
  std::string last = head.substr(in + 4);
  if (!names.count(last)) return "unknown routine: " + last;
  for (; i < lines.size(); ++i) {
    if (lines[i].rfind("Called by ", 0) != 0) return "stray line: " + lines[i];
    last = lines[i].substr(10);
    if (!names.count(last)) return "unknown caller: " + last;
  }
  // Without caller lines, last is still the routine from the head, so such a report passes only if
  // that is RUV.
  if (last != "RUV") return "chain does not end with RUV";
  return "";
}

std::string check_inyag(const std::uint8_t* data, std::size_t size) {
  detail::setup();
  const std::string all(reinterpret_cast<const char*>(data), size);
  std::string part[3];
  bool given[3] = {false, false, false};
  std::size_t pos = 0;
  for (int k = 0; k < 3; ++k) {
    if (pos > all.size()) break;
    // The third part takes all the rest, later marks included. With "A", a mark and "B", part 0 is
    // "A", part 1 is "B" and part 2 gets the default; a mark at the very end gives an empty part
    // that still counts as given.
    const std::size_t e = k < 2 ? all.find(PART_MARK, pos) : std::string::npos;
    part[k] = all.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
    given[k] = true;
    if (e == std::string::npos) break;
    pos = e + std::strlen(PART_MARK);
  }
  if (!given[1]) part[1] = valid_config();
  if (!given[2]) part[2] = valid_weights();
  detail::put_file("INPUT.YAG", part[0].data(), part[0].size());
  detail::put_file("CONFIG.DAT", part[1].data(), part[1].size());
  detail::put_file("WEIGHTS.DAT", part[2].data(), part[2].size());
  const Outcome o = detail::run(inyag_body);
  // The blocks are judged only here, as a run that ended early may have left them half filled.
  if (o.status == -1) {
    const std::string e = check_blocks();
    if (!e.empty()) return e;
    if (!o.err.empty()) return "a read that returned wrote to standard error";
    return "";
  }
  return check_end(o);
}

} // namespace yagi::fuzz
