// Writing records with a layout into a file: number fields inside records,
// literal text, "/", repeat counts, text after the last item, the layout
// started again while items remain, A fields; refused layouts, and items
// that the fields of a write or a read cannot take.
#include "textio_util.hpp"

#include "textio/harness_hooks.hpp"
#include "textio/numfmt.hpp"
#include "textio/records.hpp"

namespace yagi::textio {
namespace {

using textio_test::TextioTest;

class LayoutWrite : public TextioTest {
protected:
  // The bytes of the file after one write with the layout.
  std::string written(const char* layout, std::initializer_list<Item> items) {
    const Layout L(layout);
    EXPECT_TRUE(open(CH_OUTPUT, "OUT.DAT", false));
    write(CH_OUTPUT, L, items);
    close(CH_OUTPUT);
    return file("OUT.DAT");
  }
};

// Fixed fields, each as the formatter fills it and as the only field of a
// file record written with the layout "(Fw.d)" or "(Iw)": the rounding of
// halves and near-halves, a zero and a sign dropped when the field is one
// short, fields too narrow (stars), and digits past the 16th.
TEST_F(LayoutWrite, FieldAloneAndInAFileRecord) {
  struct FCase {
    int w, d;
    double value;
    const char* field;
  } const fcases[] = {
      {8, 3, 0.5, "   0.500"},
      {4, 3, 0.5, ".500"},
      {5, 3, -0.5, "-.500"},
      {4, 3, -0.5, "****"},
      {8, 3, -0.0004, "   0.000"},
      {8, 3, -0.0006, "  -0.001"},
      {5, 2, 0.125, " 0.13"},
      {5, 2, 2.675, " 2.67"},
      {3, 0, 2.5, " 3."},
      {6, 0, -1234.5, "-1235."},
      {8, 3, 999.9996, "1000.000"},
      {8, 3, 12345.678, "********"},
      {9, 3, 10000.0, "10000.000"},
      {10, 5, 14.175, "  14.17500"},
      {25, 20, 1.0 / 3.0, "   0.33333333333333330000"},
  };
  for (const FCase& c : fcases) {
    const std::string layout =
        "(F" + std::to_string(c.w) + "." + std::to_string(c.d) + ")";
    std::string field(static_cast<std::size_t>(c.w), '?');
    format_f(field.data(), c.w, c.d, c.value);
    EXPECT_EQ(field, c.field) << layout << " " << c.value;
    EXPECT_EQ(written(layout.c_str(), {c.value}), std::string(c.field) + "\r\n")
        << layout << " " << c.value;
  }
  struct ICase {
    int w;
    int value;
    const char* field;
  } const icases[] = {
      {2, 5, " 5"},   {2, -5, "-5"},
      {2, -10, "**"}, {2, 0, " 0"},
      {12, 45, "          45"},
  };
  for (const ICase& c : icases) {
    const std::string layout = "(I" + std::to_string(c.w) + ")";
    std::string field(static_cast<std::size_t>(c.w), '?');
    format_i(field.data(), c.w, c.value);
    EXPECT_EQ(field, c.field) << layout << " " << c.value;
    EXPECT_EQ(written(layout.c_str(), {c.value}), std::string(c.field) + "\r\n")
        << layout << " " << c.value;
  }
}

TEST_F(LayoutWrite, RecordsOfLayouts) {
  const double nine[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  const char title[] = "ABCDEFGHIJ";
  struct Case {
    const char* what;
    std::string got;
    std::string want;
  } cases[] = {
      {"text around an integer and a real",
       written(R"((" CALCULATE FOR ", I2, " ANTENNAS.    DISTANCE=", F8.3, " m"))",
               {2, 1.5}),
       " CALCULATE FOR  2 ANTENNAS.    DISTANCE=   1.500 m\r\n"},
      {"repeat count", written("(3I4)", {1, -2, 333}), "   1  -2 333\r\n"},
      {"text after the last item is still written",
       written(R"((F8.3, "   MHz"))", {14.175}), "  14.175   MHz\r\n"},
      {"items used up: text up to the next field, then stop",
       written(R"((" X=", I3, " Y=", I3, " Z"))", {1}), " X=  1 Y=\r\n"},
      {"slash ends a record", written(R"(("A", I2 / "B", I2))", {1, 2}),
       "A 1\r\nB 2\r\n"},
      {"slash after the last item still begins a record",
       written(R"(("A", I2 /))", {7}), "A 7\r\n\r\n"},
      {"a layout that ends while items remain starts again",
       written("(8F9.3)", {Item::reals(nine, 9)}),
       "    1.000    2.000    3.000    4.000    5.000    6.000    7.000    8.000\r\n"
       "    9.000\r\n"},
      {"restart stops at the next field, before the text after it",
       written(R"(("[", 2I2, "]"))", {1, 2, 3}), "[ 1 2]\r\n[ 3\r\n"},
      {"a run of reals and single items mixed",
       written("(F4.1, 2F4.1, I3)", {0.5, Item::reals(nine, 2), 4}),
       " 0.5 1.0 2.0  4\r\n"},
      {"one-character A fields", written("(10A)", {Item::chars(title, 10)}),
       "ABCDEFGHIJ\r\n"},
      {"A with a width wider than the item: blanks first",
       written("(A3, A1)", {Item::chars(title, 2)}), "  AB\r\n"},
      {"A with a width narrower than a text: its first characters",
       written("(A3, A)", {Item::text("HELLO"), Item::text("XY")}), "HELXY\r\n"},
      {"no items: the text before the first field", written(R"(("HEAD", I5, "TAIL"))", {}),
       "HEAD\r\n"},
      {"no items and a field first: an empty record", written("(I5)", {}), "\r\n"},
      {"blanks in the notation and a doubled quote",
       written(R"(( "say ""hi""" , I2 ))", {3}), "say \"hi\" 3\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST_F(LayoutWrite, SuccessiveWritesAppendAndFileIsCompleteAtClose) {
  const Layout L("(I6)");
  ASSERT_TRUE(open(CH_OUTPUT, "BIG.DAT", false));
  std::string want;
  for (int k = 0; k < 3000; ++k) { // several buffers' worth
    write(CH_OUTPUT, L, {k});
    char buf[16];
    std::snprintf(buf, sizeof buf, "%6d\r\n", k);
    want += buf;
  }
  close(CH_OUTPUT);
  EXPECT_EQ(file("BIG.DAT"), want);
}

TEST(LayoutParse, MalformedLayoutsEndTheProgram) {
  const char* bad[] = {
      "I5",           // no parentheses
      "(I5",          // no closing parenthesis
      "(I0)",         // zero width
      "(I)",          // no width
      "(F8)",         // no decimals
      "(0I5)",        // repeat count 0
      "(256I2)",      // repeat count above 255
      "(\"abc)",      // unterminated text
      "(X5)",         // unknown descriptor
      "(I5 F8.3)",    // missing comma
      "(I5,,F8.3)",   // empty element
      "(I5) x",       // text after the layout
      "(3\"abc\")",   // repeat count before text
  };
  for (const char* s : bad) {
    EXPECT_DEATH({ Layout L(s); }, "malformed record layout") << s;
  }
}

TEST(LayoutParse, ElementsOfALayout) {
  const Layout L(R"((" T", 4F10.5, /, 79A, A3, I2 /))");
  ASSERT_EQ(L.size(), 7);
  EXPECT_EQ(L.elem(0).op, Layout::Op::Text);
  EXPECT_EQ(L.text(L.elem(0)), " T");
  EXPECT_EQ(L.elem(1).op, Layout::Op::F);
  EXPECT_EQ(L.elem(1).repeat, 4);
  EXPECT_EQ(L.elem(1).w, 10);
  EXPECT_EQ(L.elem(1).d, 5);
  EXPECT_EQ(L.elem(2).op, Layout::Op::Slash);
  EXPECT_EQ(L.elem(3).op, Layout::Op::A);
  EXPECT_EQ(L.elem(3).repeat, 79);
  EXPECT_EQ(L.elem(3).w, 0);
  EXPECT_EQ(L.elem(4).w, 3);
  EXPECT_EQ(L.elem(5).op, Layout::Op::I);
  EXPECT_EQ(L.elem(6).op, Layout::Op::Slash);
}

// Items that the layout cannot take, on a write and on a read.
TEST_F(LayoutWrite, ItemsThatDoNotFitTheirFieldEndTheProgram) {
  textio_test::spit(dir_ + "/IN.DAT", "    1\r\n");
  struct Case {
    const char* message;
    void (*use)();
  } cases[] = {
      {"I field", [] { write(CH_CONSOLE, Layout("(I5)"), {1.5}); }},
      {"without fields", [] { write(CH_CONSOLE, Layout("(\"no fields\")"), {1}); }},
      {"negative item count",
       [] {
         const double v[1] = {1.0};
         write(CH_CONSOLE, Layout("(F5.1)"), {Item::reals(v, -1)});
       }},
      {"without fields",
       [] {
         int k = 0;
         read(CH_INPUT, Layout("(\"  \" / \" \")"), {k});
       }},
      {"I field", [] {
         double d = 0;
         read(CH_INPUT, Layout("(I5)"), {d});
       }},
      {"A field", [] {
         int k = 0;
         read(CH_INPUT, Layout("(A)"), {k});
       }},
      {"negative item count",
       [] {
         double v[1];
         read(CH_INPUT, Layout("(F5.1)"), {Ref::reals(v, -1)});
       }},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(
        {
          set_console_fd(-1);
          if (!open(CH_INPUT, "IN.DAT", true)) ::_exit(97);
          c.use();
        },
        c.message)
        << c.message;
  }
}

} // namespace
} // namespace yagi::textio
