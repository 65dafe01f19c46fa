// Free-form output: the forms of text, integers, reals and complex values
// inside records, the record width of console (81 with the control blank)
// and file (80) records with the first item always placed, and records in
// files beginning with their first item.
#include "textio_util.hpp"

#include <cfloat>
#include <cmath>

#include "textio/numfmt.hpp"
#include "textio/records.hpp"

namespace yagi::textio {
namespace {

using textio_test::TextioTest;

class FreeForm : public TextioTest {
protected:
  std::string in_file(std::initializer_list<Item> items) {
    EXPECT_TRUE(open(CH_OUTPUT, "FREE.DAT", false));
    write_free(CH_OUTPUT, items);
    close(CH_OUTPUT);
    return file("FREE.DAT");
  }
};

// Free-form reals, each as the formatter fills its 25 columns and as the
// only item of a file record: 15 significant digits, the fixed form for
// zero (without a sign) and for values that round to 0.1 or more and below
// 10^15, the exponent form for the others, down to the smallest subnormal.
TEST_F(FreeForm, RealAloneAndInAFileRecord) {
  struct Case {
    double v;
    const char* want;
  } const cases[] = {
      {0.5, "   0.500000000000000     "},
      {-0.5, "  -0.500000000000000     "},
      {123.456, "    123.456000000000     "},
      {0.0, "   0.000000000000000     "},
      {-0.0, "   0.000000000000000     "},
      {1.0e14, "    100000000000000.     "},
      {-1.0e14, "   -100000000000000.     "},
      {2.0 / 3.0, "   0.666666666666667     "},
      {0.05, "   0.500000000000000D-001"},
      {-0.05, "  -0.500000000000000D-001"},
      {1.0e15, "   0.100000000000000D+016"},
      {std::nextafter(0.1, 0.0), "   0.100000000000000     "},
      // 999999999999999.5 rounds to 10^15: the exponent form.
      {999999999999999.5, "   0.100000000000000D+016"},
      {DBL_MAX, "   0.179769313486232D+309"},
      {-4.9406564584124654e-324, "  -0.494065645841247D-323"},
  };
  for (const Case& c : cases) {
    std::string field(25, '?');
    format_free_real(field.data(), c.v);
    EXPECT_EQ(field, c.want) << c.v;
    EXPECT_EQ(in_file({c.v}), std::string(c.want) + "\r\n") << c.v;
  }
}

TEST_F(FreeForm, ItemFormsInAFileRecord) {
  struct Case {
    const char* what;
    std::string got;
    std::string want;
  } cases[] = {
      {"complex", in_file({Item(model::Cplx{50, -3})}),
       " (50.0000000000000,-3.00000000000000)\r\n"},
      {"integer", in_file({45}), "          45\r\n"},
      {"negative integer", in_file({-7}), "          -7\r\n"},
      {"one blank", in_file({Item::text(" ")}), " \r\n"},
      {"text begins the file record", in_file({Item::text("ERROR IN MODE.DAT")}),
       "ERROR IN MODE.DAT\r\n"},
      {"items side by side", in_file({Item::text("N="), 3, Item::text(" X")}),
       "N=           3 X\r\n"},
      {"no items: an empty record", in_file({}), "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

// Four reals: three fill a record, the fourth begins the next one; a
// console record begins with its line end, a file record ends with it.
TEST_F(FreeForm, ThreeRealsToARecord) {
  const std::string r = "   0.500000000000000     ";
  struct Case {
    const char* where;
    bool console;
    std::string want;
  } const cases[] = {
      {"console", true, "\r\n" + r + r + r + "\r\n" + r + "\r\n"},
      {"file", false, r + r + r + "\r\n" + r + "\r\n"},
  };
  for (const Case& c : cases) {
    std::string got;
    if (c.console) {
      got = console([] { write_free(CH_CONSOLE, {0.5, 0.5, 0.5, 0.5}); });
    } else {
      got = in_file({0.5, 0.5, 0.5, 0.5});
    }
    EXPECT_EQ(got, c.want) << c.where;
  }
}

TEST_F(FreeForm, RecordWidthAtTheBoundary) {
  const std::string a55(55, 'a'), a56(56, 'b'), a100(100, 'c'), t25(25, 't');
  // File: 55 + 25 = 80 fits, 56 + 25 = 81 does not.
  EXPECT_EQ(in_file({Item::text(a55), Item::text(t25)}), a55 + t25 + "\r\n");
  EXPECT_EQ(in_file({Item::text(a56), Item::text(t25)}), a56 + "\r\n" + t25 + "\r\n");
  // The first item of a record is always placed, however long.
  EXPECT_EQ(in_file({Item::text(a100), Item::text("x")}), a100 + "\r\nx\r\n");
  // An integer counts 12 columns, a complex value 55 whatever it shows.
  const std::string a68(68, 'd'), a69(69, 'e'), a25(25, 'f'), a26(26, 'g');
  EXPECT_EQ(in_file({Item::text(a68), 1}), a68 + "           1\r\n");
  EXPECT_EQ(in_file({Item::text(a69), 1}), a69 + "\r\n           1\r\n");
  EXPECT_EQ(in_file({Item::text(a25), Item(model::Cplx{1, 1})}),
            a25 + " (1.00000000000000,1.00000000000000)\r\n");
  EXPECT_EQ(in_file({Item::text(a26), Item(model::Cplx{1, 1})}),
            a26 + "\r\n (1.00000000000000,1.00000000000000)\r\n");

  // Console: the control blank is column 1, so 80 characters are shown.
  EXPECT_EQ(console([&] {
              write_free(CH_CONSOLE, {Item::text(a55), Item::text(t25)});
              write_free(CH_CONSOLE, {Item::text(a56), Item::text(t25)});
              write_free(CH_CONSOLE, {Item::text(a100), Item::text("x")});
            }),
            "\r\n" + a55 + t25 + "\r\n" + a56 + "\r\n" + t25 + "\r\n" + a100 +
                "\r\nx\r\n");
}

TEST_F(FreeForm, RunsOfItems) {
  const double v[2] = {0.5, -0.5};
  const char c[3] = {'a', 'b', 'c'};
  EXPECT_EQ(in_file({Item::reals(v, 2), Item::chars(c, 3)}),
            "   0.500000000000000       -0.500000000000000     abc\r\n");
}

} // namespace
} // namespace yagi::textio
