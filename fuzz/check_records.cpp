// The check of the record reader and writer: records read from the fuzz
// bytes with one of a few layouts, every value written back with fixed and
// free-form layouts, and the values and written records checked.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "fuzz/harness.hpp"
#include "fuzz/run_in_process.hpp"
#include "model/fpbits.hpp"
#include "runend/fault.hpp"
#include "textio/records.hpp"

namespace yagi::fuzz {

namespace {

using detail::ends_crlf;
using detail::get_file;
using detail::lines_of;
using detail::problem;
using textio::Item;
using textio::Layout;
using textio::Ref;

constexpr int MAX_READS = 8;

const char* const LAYOUTS[] = {
    "(I5, 4F10.5)", "(2F10.3)", "(5F10.4)", "(I4)",
    "(80A)",        "(79A)",    "(3I3, 2F8.2)", "(F40.0)",
};
constexpr int N_LAYOUTS = sizeof LAYOUTS / sizeof LAYOUTS[0];

int g_layout = 0;

// A real that a read produced must be one that a double holds normally.
void check_real(double v, int k) {
  if (!std::isfinite(v)) problem("read gave a non-finite value %g (item %d)", v, k);
  else if (yagi::model::is_subnormal(v))
    problem("read gave a subnormal value %g (item %d)", v, k);
}

// Writes back what was read: each real with F10.3, F6.0 and F25.17 in one
// record, each integer with I12 and I3, and the reals free-form to a file
// of their own.
void write_back(const int* iv, int ni, const double* rv, int nr) {
  static const Layout L_REAL("(F10.3, F6.0, F25.17)");
  static const Layout L_INT("(I12, I3)");
  for (int k = 0; k < nr; ++k)
    textio::write(textio::CH_OUTPUT, L_REAL, {rv[k], rv[k], rv[k]});
  for (int k = 0; k < ni; ++k) textio::write(textio::CH_OUTPUT, L_INT, {iv[k], iv[k]});
  if (nr > 0) textio::write_free(9, {Item::reals(rv, nr)});
}

// Values of the last reads, kept for the checks of the written records.
double g_reals[MAX_READS * 5];
int g_nreals = 0;
int g_ints[MAX_READS * 3];
int g_nints = 0;

// The run body (the layouts are made on the first run and kept).
void records_body() {
  static Layout* layouts[N_LAYOUTS];
  if (!layouts[0])
    for (int i = 0; i < N_LAYOUTS; ++i) layouts[i] = new Layout(LAYOUTS[i]);
  const Layout& L = *layouts[g_layout];
  g_nreals = g_nints = 0;
  runend::RoutineScope ruv("RUV");
  textio::open(textio::CH_INPUT, "IN.DAT", true);
  textio::open(textio::CH_OUTPUT, "OUT.DAT", false);
  textio::open(9, "FREE.DAT", false);
  for (int r = 0; r < MAX_READS; ++r) {
    int iv[3] = {0, 0, 0};
    double rv[5] = {0, 0, 0, 0, 0};
    char cv[80];
    int ni = 0, nr = 0;
    switch (g_layout) {
    case 0:
      textio::read(textio::CH_INPUT, L, {iv[0], rv[0], rv[1], rv[2], rv[3]});
      ni = 1, nr = 4;
      break;
    case 1:
      textio::read(textio::CH_INPUT, L, {Ref::reals(rv, 2)});
      nr = 2;
      break;
    case 2:
      textio::read(textio::CH_INPUT, L, {Ref::reals(rv, 5)});
      nr = 5;
      break;
    case 3:
      textio::read(textio::CH_INPUT, L, {iv[0]});
      ni = 1;
      break;
    case 4:
      textio::read(textio::CH_INPUT, L, {Ref::chars(cv, 80)});
      break;
    case 5:
      textio::read(textio::CH_INPUT, L, {Ref::chars(cv, 79)});
      break;
    case 6:
      textio::read(textio::CH_INPUT, L, {iv[0], iv[1], iv[2], rv[0], rv[1]});
      ni = 3, nr = 2;
      break;
    default:
      textio::read(textio::CH_INPUT, L, {rv[0]});
      nr = 1;
      break;
    }
    for (int k = 0; k < nr; ++k) check_real(rv[k], k + 1);
    for (int k = 0; k < nr; ++k) g_reals[g_nreals++] = rv[k];
    for (int k = 0; k < ni; ++k) g_ints[g_nints++] = iv[k];
    write_back(iv, ni, rv, nr);
  }
  textio::close(textio::CH_INPUT);
  textio::close(textio::CH_OUTPUT);
  textio::close(9);
}

// Largest magnitude that still fits a field of w columns with d decimals
// (positive or negative), rounded half away from zero.
bool fits(double v, int w, int d) {
  const int room = v < 0 ? w - 2 - d : w - 1 - d; // digits before the point
  if (room < 0) return false;
  return std::fabs(v) < std::pow(10.0, room) - 0.5 * std::pow(10.0, -d);
}

// Checks one Fw.d field written for v: asterisks exactly when the value
// does not fit (away from the boundary), else a number within the rounding
// of d decimals (and of 16 significant digits), without a sign when it is 0.
std::string check_f_field(const std::string& f, double v, int w, int d) {
  const double limit = std::pow(10.0, (v < 0 ? w - 2 - d : w - 1 - d));
  const bool near_edge = std::fabs(std::fabs(v) - limit) <= 1e-6 * limit + std::pow(10.0, -d);
  if (f == std::string(static_cast<std::size_t>(w), '*')) {
    if (fits(v, w, d) && !near_edge) return "asterisks for a value that fits";
    return "";
  }
  if (!fits(v, w, d) && !near_edge) return "a value too wide was written";
  char* end = nullptr;
  const double p = std::strtod(f.c_str(), &end);
  if (end != f.c_str() + f.size()) return "not a number";
  if (f.find('.') == std::string::npos) return "no point";
  if (static_cast<int>(f.size() - 1 - f.find('.')) != d) return "wrong decimals";
  const double tol = 0.5 * std::pow(10.0, -d) * (1 + 1e-9) + 1e-15 * std::fabs(v);
  if (std::fabs(p - v) > tol) return "value off by more than the rounding";
  if (p == 0.0 && f.find('-') != std::string::npos) return "signed zero";
  return "";
}

std::string check_written() {
  const std::string out = get_file("OUT.DAT");
  if (!out.empty() && !ends_crlf(out)) return "OUT.DAT does not end with CR LF";
  const std::vector<std::string> recs = lines_of(out);
  std::size_t r = 0;
  // The records are written per read: reals first, then integers; the
  // values were stored in the same order, read by read. Recover the order
  // by record width.
  int ri = 0, ii = 0;
  for (; r < recs.size(); ++r) {
    const std::string& s = recs[r];
    if (s.size() == 41) {
      if (ri >= g_nreals) return "more real records than reals";
      const double v = g_reals[ri++];
      static constexpr std::tuple<int, int, int> FIELDS[] = {
          {0, 10, 3}, {10, 6, 0}, {16, 25, 17}};
      for (auto [pos, w, d] : FIELDS) {
        const std::string e = check_f_field(s.substr(pos, w), v, w, d);
        if (!e.empty()) {
          char b[200];
          std::snprintf(b, sizeof b, "F%d.%d of %.17g as \"%s\": ", w, d, v,
                        s.substr(pos, w).c_str());
          return b + e;
        }
      }
    } else if (s.size() == 15) {
      if (ii >= g_nints) return "more integer records than integers";
      const int v = g_ints[ii++];
      char want[32];
      std::snprintf(want, sizeof want, "%12d", v);
      std::string w3 = (v >= -99 && v <= 999) ? [&] {
        char b[8];
        std::snprintf(b, sizeof b, "%3d", v);
        return std::string(b);
      }() : std::string("***");
      if (s != std::string(want) + w3) return "integer written as \"" + s + "\"";
    } else {
      return "record of width " + std::to_string(s.size()) + " in OUT.DAT";
    }
  }
  if (ri != g_nreals || ii != g_nints) return "values read but not written";

  // Free-form reals: 25 columns each, three to a record.
  const std::string fr = get_file("FREE.DAT");
  if (!fr.empty() && !ends_crlf(fr)) return "FREE.DAT does not end with CR LF";
  int k = 0;
  for (const std::string& s : lines_of(fr)) {
    if (s.empty() || s.size() % 25 != 0 || s.size() > 75)
      return "free-form record of width " + std::to_string(s.size());
    for (std::size_t p = 0; p < s.size(); p += 25) {
      std::string t = s.substr(p, 25);
      for (char& c : t)
        if (c == 'D') c = 'E';
      char* end = nullptr;
      const double x = std::strtod(t.c_str(), &end);
      while (*end == ' ') ++end;
      if (*end != '\0') return "free-form real \"" + s.substr(p, 25) + "\" does not parse";
      if (k >= g_nreals) return "more free-form reals than reals";
      const double v = g_reals[k++];
      if (std::fabs(x - v) > 1e-14 * std::fabs(v))
        return "free-form real \"" + s.substr(p, 25) + "\" is not " + std::to_string(v);
    }
  }
  if (k != g_nreals) return "reals missing in the free-form file";
  return "";
}

} // namespace

std::string check_records(const std::uint8_t* data, std::size_t size) {
  detail::setup();
  if (size == 0) return "";
  g_layout = data[0] % N_LAYOUTS;
  // An output file that a run does not write keeps its old records.
  detail::remove_file("OUT.DAT");
  detail::remove_file("FREE.DAT");
  detail::put_file("IN.DAT", reinterpret_cast<const char*>(data) + 1, size - 1);
  const detail::Outcome o = detail::run(records_body);
  const char* const found = detail::first_problem();
  if (found[0] != '\0') return std::string(LAYOUTS[g_layout]) + ": " + found;
  if (o.status == -1 || o.status == 4) {
    if (o.status == 4) {
      const std::string e = report_problem(o.err);
      if (!e.empty()) return "bad report (" + e + "): " + o.err;
    }
    return check_written();
  }
  return "records run ended with status " + std::to_string(o.status);
}

} // namespace yagi::fuzz
