// Number fields of the record layer: writing Iw, Fw.d and free-form reals,
// reading Iw and Fw.d fields, and the absence of floating-point exceptions
// with the hardware traps on.
#include <gtest/gtest.h>

#include <fenv.h>
#include <signal.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "textio/numfmt.hpp"

namespace yagi::textio {
namespace {

std::string fmt_f(int w, int d, double v) {
  std::string s(w, '?');
  format_f(s.data(), w, d, v);
  return s;
}

std::string fmt_i(int w, long long v) {
  std::string s(w, '?');
  format_i(s.data(), w, v);
  return s;
}

std::string fmt_free(double v) {
  std::string s(25, '?');
  format_free_real(s.data(), v);
  return s;
}

std::string fmt_trimmed(double v) {
  char buf[32];
  const int n = format_free_real_trimmed(buf, v);
  return std::string(buf, n);
}

// A C99 hex float as written in the vector files ("-0x1.8p+3").
double hex_value(const std::string& s) {
  std::size_t i = 0;
  const bool neg = !s.empty() && s[0] == '-';
  if (neg) ++i;
  if (s.compare(i, 2, "0x") != 0) ADD_FAILURE() << "not a hex float: " << s;
  i += 2;
  double v = 0;
  const auto r = std::from_chars(s.data() + i, s.data() + s.size(), v,
                                 std::chars_format::hex);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size())
    ADD_FAILURE() << "bad hex float: " << s;
  return neg ? -v : v;
}

std::vector<std::string> split_tabs(const std::string& line, int fields) {
  // The last field runs to the end of the line, tabs and blanks included.
  std::vector<std::string> out;
  std::size_t pos = 0;
  for (int k = 0; k + 1 < fields; ++k) {
    const std::size_t t = line.find('\t', pos);
    if (t == std::string::npos) return {};
    out.push_back(line.substr(pos, t - pos));
    pos = t + 1;
  }
  out.push_back(line.substr(pos));
  return out;
}

// The lines of a file of tests/vectors that are not blank or comments, with
// their tab-separated fields; a line of another field count fails the test.
struct VectorLine {
  int line;
  std::vector<std::string> fields;
};

std::vector<VectorLine> vector_lines(const std::string& name, int fields) {
  std::ifstream in(YAGI_VECTORS_DIR "/" + name);
  EXPECT_TRUE(in) << "missing " << name;
  std::vector<VectorLine> out;
  std::string line;
  int no = 0;
  while (std::getline(in, line)) {
    ++no;
    if (line.empty() || line[0] == '#') continue;
    auto f = split_tabs(line, fields);
    if (static_cast<int>(f.size()) != fields) {
      ADD_FAILURE() << name << " line " << no << " malformed";
      continue;
    }
    out.push_back({no, std::move(f)});
  }
  return out;
}

struct FixedCase {
  int line;
  double v;
  int w, d;
  std::string want;
};

// Hex value, shortest decimal, descriptor Fw.d, the field as written.
std::vector<FixedCase> load_fixed() {
  std::vector<FixedCase> cases;
  for (const VectorLine& l : vector_lines("fixed-field.tsv", 4)) {
    FixedCase c{l.line, hex_value(l.fields[0]), 0, 0, l.fields[3]};
    if (std::sscanf(l.fields[2].c_str(), "F%d.%d", &c.w, &c.d) != 2)
      ADD_FAILURE() << "line " << l.line << " bad descriptor " << l.fields[2];
    cases.push_back(c);
  }
  return cases;
}

struct FreeCase {
  int line;
  double v;
  std::string want;
};

// Hex value, shortest decimal, the 25 columns as written.
std::vector<FreeCase> load_free() {
  std::vector<FreeCase> cases;
  for (const VectorLine& l : vector_lines("free-form-real.tsv", 3))
    cases.push_back({l.line, hex_value(l.fields[0]), l.fields[2]});
  return cases;
}

std::string trim(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  const auto b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// ---------------------------------------------------------------- writing

TEST(FormatF, EveryVectorLine) {
  const auto cases = load_fixed();
  ASSERT_GT(cases.size(), 12000u);
  int bad = 0;
  for (const auto& c : cases) {
    ASSERT_EQ(static_cast<int>(c.want.size()), c.w) << "line " << c.line;
    const std::string got = fmt_f(c.w, c.d, c.v);
    if (got != c.want && ++bad <= 20)
      ADD_FAILURE() << "line " << c.line << ": F" << c.w << "." << c.d
                    << " of " << c.v << " gave '" << got << "', want '"
                    << c.want << "'";
  }
  EXPECT_EQ(bad, 0);
}

TEST(FormatF, SixteenDigitsAndOddValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    int w, d;
    double v;
    const char* want;
  } const cases[] = {
      // 2^70 = 1180591620717411303424: the digits past the 16th are zeros,
      // the 16th rounded on the exact value (…7411|303424 rounds down).
      {26, 2, 1180591620717411303424.0, " 1180591620717411000000.00"},
      // 2^60 = 1152921504606846976: …6846|976 rounds up to …6847.
      {22, 1, 1152921504606846976.0, " 1152921504606847000.0"},
      // A rounded zero in a field just wide enough for the point and the
      // decimals: no "0", no sign.
      {3, 2, -0.001, ".00"},
      {1, 0, 0.4, "."},
      {2, 0, 0.6, "1."},
      {1, 0, 0.6, "*"},
      // Exact halves go away from zero; one binary step below stays.
      {3, 0, 0.5, " 1."},
      {3, 0, -0.5, "-1."},
      {3, 0, std::nextafter(0.5, 0.0), " 0."},
      {4, 1, 0.25, " 0.3"},
      {4, 1, -0.25, "-0.3"},
      {4, 1, 0.35, " 0.3"}, // stored just below 0.35
      // Subnormal, largest double, infinity, NaN.
      {6, 3, 4.9406564584124654e-324, " 0.000"},
      {6, 3, -4.9406564584124654e-324, " 0.000"},
      {8, 3, DBL_MAX, "********"},
      {5, 1, inf, "*****"},
      {5, 1, -inf, "*****"},
      {5, 1, nan, "*****"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fmt_f(c.w, c.d, c.v), c.want) << "F" << c.w << "." << c.d
                                             << " of " << c.v;
  // 2^700 (211 digits, 5260135901548373|507…) in a wide field: 16
  // significant digits rounded on the exact value, then zeros.
  const std::string big = fmt_f(255, 3, std::ldexp(1.0, 700));
  EXPECT_EQ(big, std::string(40, ' ') + "5260135901548374" +
                     std::string(195, '0') + ".000");
}

TEST(FormatF, NearHalvesDecidedOnEveryDigit) {
  // Integers whose digits past the rounding position read 5000000000…
  // for more than 26 significant digits and differ from a half only in
  // their last digits (…16384 above, …83616 below).
  // 1000002736353117500000000016384: up.
  EXPECT_EQ(fmt_f(40, 0, hex_value("0x1.93e5dc0848cc7p+99")),
            "        1000002736353118000000000000000.");
  // 1000000324636834499999999983616: down.
  EXPECT_EQ(fmt_f(40, 0, hex_value("0x1.93e59c31dbf1fp+99")),
            "        1000000324636834000000000000000.");
  // The same at 15 digits for the free form:
  // 1000008237178555000000000032768 up, 1000007708713284999999999967232 down.
  EXPECT_EQ(fmt_free(hex_value("0x1.93e66da353d28p+99")),
            "   0.100000823717856D+031");
  EXPECT_EQ(fmt_free(hex_value("-0x1.93e65fa64eb65p+99")),
            "  -0.100000770871328D+031");
}

// Integer fields just wide enough for their digits and sign, and one short,
// up to the widest values (small values: layout_write_test.cpp, with the
// same fields in file records).
TEST(FormatI, FieldJustWideEnoughOrOneShort) {
  struct {
    int w;
    long long v;
    const char* want;
  } const cases[] = {
      {3, 100, "100"},
      {3, 1000, "***"},
      {1, -1, "*"},
      {11, -2147483648LL, "-2147483648"},
      {20, -9223372036854775807LL - 1, "-9223372036854775808"},
      {19, -9223372036854775807LL - 1, "*******************"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fmt_i(c.w, c.v), c.want) << "I" << c.w << " of " << c.v;
}

TEST(FormatFree, EveryVectorLine) {
  const auto cases = load_free();
  ASSERT_GT(cases.size(), 3000u);
  int bad = 0;
  for (const auto& c : cases) {
    ASSERT_EQ(c.want.size(), 25u) << "line " << c.line;
    const std::string got = fmt_free(c.v);
    const std::string got_trim = fmt_trimmed(c.v);
    if ((got != c.want || got_trim != trim(c.want)) && ++bad <= 20)
      ADD_FAILURE() << "line " << c.line << ": " << c.v << " gave '" << got
                    << "' / '" << got_trim << "', want '" << c.want << "'";
  }
  EXPECT_EQ(bad, 0);
}

TEST(FormatFree, TrimmedPartsOfAComplexValue) {
  // (50, -3) is written " (50.0000000000000,-3.00000000000000)".
  EXPECT_EQ(fmt_trimmed(50.0), "50.0000000000000");
  EXPECT_EQ(fmt_trimmed(-3.0), "-3.00000000000000");
  EXPECT_EQ(fmt_trimmed(0.0), "0.000000000000000");
  EXPECT_EQ(fmt_trimmed(-0.05), "-0.500000000000000D-001");
  EXPECT_EQ(fmt_trimmed(1.0e14), "100000000000000.");
}

// ---------------------------------------------------------------- reading

TEST(ParseReal, AcceptedForms) {
  struct {
    const char* field;
    int d;
    double want;
  } const cases[] = {
      {"     12345", 5, 0.12345},
      {"       1.5", 5, 1.5},
      {"     1.5E2", 5, 150.0},
      {"    1.5e+2", 5, 150.0},
      {"     1.5D2", 5, 150.0},
      {"     1.5d2", 5, 150.0},
      {"     1.5+2", 5, 150.0},
      {"     1.5-2", 5, 0.015},
      {"      15E3", 5, 0.15},
      {"-  2.5    ", 5, -2.5},
      {"1.5E   2  ", 5, 150.0},
      {"1 . 5 E - 2", 0, 0.015},
      {"          ", 5, 0.0},
      {"", 3, 0.0},
      {"         5", 5, 0.00005},
      {"       -5.", 5, -5.0},
      {"       .25", 5, 0.25},
      {"      +.25", 5, 0.25},
      {"      3.5", 0, 3.5},
      {"       350", 2, 3.5},
      {"      1E+0", 0, 1.0},
      // A sign right after the point begins the exponent.
      {"      1.+3", 2, 1000.0},
      {"     -1.-3", 2, -0.001},
      // 30 characters of sign and digits; leading zeros count but do not
      // limit the precision of what follows.
      {"-00000000000000000000000000012", 0, -12.0},
      {"123456789012345678901234567890", 0, 1.2345678901234568e29},
      {"0.00000000000000000000000000001E330", 0, 1e301},
      // Implied decimals shift the exponent.
      {"       1E3", 3, 1.0},
      // The extremes of the double range.
      {"1.7976931348623157E308", 0, DBL_MAX},
      {"1.7976931348623158E308", 0, DBL_MAX},
      {"2.2250738585072014E-308", 0, DBL_MIN},
      {"0E999", 0, 0.0},
      {"0.0E-999", 0, 0.0},
  };
  for (const auto& c : cases) {
    const NumResult r = parse_real_field(c.field, c.d);
    EXPECT_EQ(r.status, NumStatus::Ok) << "'" << c.field << "'";
    EXPECT_EQ(r.value, c.want) << "'" << c.field << "' d=" << c.d;
  }
  // A negative zero keeps its sign; a blank field is a positive zero.
  EXPECT_TRUE(std::signbit(parse_real_field("-0", 0).value));
  EXPECT_FALSE(std::signbit(parse_real_field("   ", 0).value));
}

TEST(ParseReal, NearestDouble) {
  // Every value of the free-form vectors, written with 17 significant
  // digits (and with the shortest digits), reads back to the same bits;
  // the same digits spread over a wider exponent, too.
  int bad = 0;
  for (const auto& c : load_free()) {
    if (c.v == 0.0) continue;
    char buf[64];
    for (const int prec : {-1, 16}) {
      auto r = prec < 0 ? std::to_chars(buf, buf + sizeof buf, c.v,
                                        std::chars_format::scientific)
                        : std::to_chars(buf, buf + sizeof buf, c.v,
                                        std::chars_format::scientific, prec);
      const std::string text(buf, r.ptr);
      const NumResult got = parse_real_field(text, 0);
      if (got.status != NumStatus::Ok ||
          std::bit_cast<std::uint64_t>(got.value) !=
              std::bit_cast<std::uint64_t>(c.v)) {
        // Subnormals are refused as underflow; every other value must
        // come back exactly.
        const bool subnormal = std::fabs(c.v) < DBL_MIN;
        if (!(subnormal && got.status == NumStatus::Underflow) && ++bad <= 10)
          ADD_FAILURE() << "line " << c.line << ": '" << text << "'";
      }
    }
  }
  EXPECT_EQ(bad, 0);
  // Halfway cases between two doubles with more digits than 17 decide on
  // all the digits: 2^53 + 1 lies halfway between 2^53 and 2^53 + 2.
  EXPECT_EQ(parse_real_field("9007199254740993", 0).value, 9007199254740992.0);
  EXPECT_EQ(parse_real_field("9007199254740993000000000000001E-15", 0).status,
            NumStatus::BadChar); // 31 digits
  EXPECT_EQ(parse_real_field("900719925474099300000000000001E-14", 0).value,
            9007199254740994.0);
}

TEST(ParseReal, RangeFaults) {
  struct {
    const char* field;
    int d;
    NumStatus want;
  } const cases[] = {
      {"1.7976931348623159E308", 0, NumStatus::Overflow},
      {"1E309", 0, NumStatus::Overflow},
      {"-1E999", 0, NumStatus::Overflow},
      {"1E32767", 0, NumStatus::Overflow},
      {"1E32768", 0, NumStatus::Overflow},
      {"1E-32768", 0, NumStatus::Underflow},
      {"0E32768", 0, NumStatus::Overflow}, // the exponent alone is too large
      {"2.2250738585072011E-308", 0, NumStatus::Underflow},
      {"4.9E-324", 0, NumStatus::Underflow},
      {"1E-400", 0, NumStatus::Underflow},
      {"-1E-400", 0, NumStatus::Underflow},
      {"1E-308", 0, NumStatus::Underflow},
      // The implied decimals take the exponent out of range.
      {"1E-305", 5, NumStatus::Underflow},
      {"000000000000000000000000000001E-400", 0, NumStatus::Underflow},
  };
  for (const auto& c : cases)
    EXPECT_EQ(parse_real_field(c.field, c.d).status, c.want)
        << "'" << c.field << "'";
}

TEST(ParseReal, RefusedForms) {
  // bad_index: the offending character, or the last one of the field when
  // the fault shows only at its end.
  struct {
    const char* field;
    int d;
    int index;
  } const cases[] = {
      {"  1\t5", 0, 3},
      {"1.2.3     ", 0, 3},
      {"1.5X      ", 0, 3},
      {"-         ", 0, 9},
      {"-", 0, 0},
      {"    .     ", 0, 9},
      {"1.5E      ", 0, 9},
      {"1.5E", 0, 3},
      {"1.5E+     ", 0, 9},
      {"1.5+      ", 0, 9},
      {".-5       ", 0, 1},
      {"E5        ", 0, 0},
      {" -E5      ", 0, 2},
      {"+-1       ", 0, 1},
      {"1.5E2.0   ", 0, 5},
      {"1.5E2E    ", 0, 5},
      {"1.5E2+3   ", 0, 5},
      {"1.5E+-2   ", 0, 5},
      {"1,5", 0, 1},
      {"1.5 X", 0, 4},
      // 31 characters of sign and digits, in the number and the exponent.
      {"-000000000000000000000000000001", 0, 30},
      {"1E0000000000000000000000000000001", 0, 32},
      {"1E-000000000000000000000000000001", 0, 32},
  };
  for (const auto& c : cases) {
    const NumResult r = parse_real_field(c.field, c.d);
    EXPECT_EQ(r.status, NumStatus::BadChar) << "'" << c.field << "'";
    EXPECT_EQ(r.bad_index, c.index) << "'" << c.field << "'";
  }
}

TEST(ParseInt, AcceptedForms) {
  struct {
    const char* field;
    int want;
  } const cases[] = {
      {"    3", 3},
      {"  3", 3},
      {"", 0},
      {"     ", 0},
      {"-  12", -12},
      {" 1 2 ", 12},
      {"+7", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"000000000000000000000000000042", 42},
  };
  for (const auto& c : cases) {
    const NumResult r = parse_int_field(c.field);
    EXPECT_EQ(r.status, NumStatus::Ok) << "'" << c.field << "'";
    EXPECT_EQ(r.ivalue, c.want) << "'" << c.field << "'";
  }
}

TEST(ParseInt, RefusedAndOutOfRange) {
  struct {
    const char* field;
    NumStatus want;
    int index;
  } const cases[] = {
      {"   3.", NumStatus::BadChar, 4},
      {"  1E2", NumStatus::BadChar, 3},
      {"  1+2", NumStatus::BadChar, 3},
      {"  3- ", NumStatus::BadChar, 3},
      {"-    ", NumStatus::BadChar, 4},
      {"+", NumStatus::BadChar, 0},
      {"--1", NumStatus::BadChar, 1},
      {"\t1", NumStatus::BadChar, 0},
      {"0000000000000000000000000000001", NumStatus::BadChar, 30},
      {"2147483648", NumStatus::Overflow, 0},
      {"-2147483649", NumStatus::Overflow, 0},
      {"99999999999999999999999999", NumStatus::Overflow, 0},
  };
  for (const auto& c : cases) {
    const NumResult r = parse_int_field(c.field);
    EXPECT_EQ(r.status, c.want) << "'" << c.field << "'";
    if (c.want == NumStatus::BadChar) {
      EXPECT_EQ(r.bad_index, c.index) << "'" << c.field << "'";
    }
  }
}

// ------------------------------------------------------ floating-point traps

// The harness below relies on an operation that overflows being killed.
TEST(NumFmtTraps, HarnessSeesATrap) {
  EXPECT_EXIT(
      {
        feenableexcept(FE_OVERFLOW);
        volatile double big = DBL_MAX;
        big = big * 2.0;
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGFPE), "");
}

// Runs every function over the vector values and extreme inputs with the
// traps for invalid, division by zero, overflow and underflow enabled; a
// trap kills the child process with SIGFPE and fails the test.
TEST(NumFmtTraps, NoFloatingPointException) {
  const auto fixed = load_fixed();
  const auto free = load_free();
  std::vector<double> extremes = {
      0.0, -0.0, DBL_MIN, -DBL_MIN, DBL_MAX, -DBL_MAX,
      DBL_TRUE_MIN, -DBL_TRUE_MIN, std::nextafter(DBL_MIN, 0.0),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      std::numeric_limits<double>::quiet_NaN(),
      -std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::signaling_NaN(),
      0.5, 0.125, 2.5, 1e300, 1e-300, 999999999999999.5};
  const char* fields[] = {
      "1e999", "1e-400", "-1E999", "1.7976931348623159E308",
      "1.7976931348623158E308", "2.2250738585072011E-308",
      "2.2250738585072014E-308", "4.9E-324", "2.4703282292062328E-324",
      "1E-320", "1E32767", "1E-32767", "1E32768", "99999999999999999999E288",
      "123456789012345678901234567890E279", "0.1E-307", "1E308", "1E-308",
      "12345", "1.5+2", "-  2.5", "1.5E", "-", ".", "0E99999"};
  EXPECT_EXIT(
      {
        const int old = fegetexcept();
        feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW);
        char buf[300];
        long sink = 0;
        for (const auto& c : fixed) {
          format_f(buf, c.w, c.d, c.v);
          sink += buf[0];
        }
        for (const auto& c : free) {
          format_free_real(buf, c.v);
          sink += format_free_real_trimmed(buf, c.v);
        }
        for (const double v : extremes) {
          for (const int d : {0, 3, 20}) {
            format_f(buf, 255, d, v);
            format_f(buf, 8, d, v);
          }
          format_free_real(buf, v);
          sink += format_free_real_trimmed(buf, v);
        }
        for (const char* s : fields) {
          for (const int d : {0, 5}) {
            const NumResult r = parse_real_field(s, d);
            sink += static_cast<long>(r.status);
          }
          sink += static_cast<long>(parse_int_field(s).status);
        }
        fedisableexcept(FE_ALL_EXCEPT);
        feenableexcept(old);
        std::fprintf(stderr, "done %ld\n", sink);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "done");
}

} // namespace
} // namespace yagi::textio
