// The console channel byte for byte: the line control of each record's
// first character, the empty record, the final line end at the close,
// layout records that lose their first character, and free-form records
// with their control blank.
#include "textio_util.hpp"

#include "textio/records.hpp"

namespace yagi::textio {
namespace {

using textio_test::TextioTest;

class Console : public TextioTest {};

TEST_F(Console, EachControlCharacter) {
  struct Case {
    char control;
    const char* before; // bytes sent before the rest of the record
  } cases[] = {
      {' ', "\r\n"},          {'0', "\r\n\n"},
      {'1', "\r\n\f"},        {'+', "\r"},
      {'2', "\r\n\n\n"},      {'5', "\r\n\n\n\n\n\n"},
      {'9', "\r\n\n\n\n\n\n\n\n\n\n"},
      {'&', ""},              {'G', "\r\n"},
      {'x', "\r\n"},          {'-', "\r\n"},
  };
  static const Layout L("(A, \"AB\")");
  for (const Case& c : cases) {
    EXPECT_EQ(console([&] { write(CH_CONSOLE, L, {Item::chars(&c.control, 1)}); }),
              std::string(c.before) + "AB\r\n")
        << "control '" << c.control << "'";
  }
}

TEST_F(Console, SequenceOfRecordsAndTheFinalLineEnd) {
  static const Layout T("(A)");
  EXPECT_EQ(console([] {
              write(CH_CONSOLE, T, {Item::text(" first")});
              write(CH_CONSOLE, T, {Item::text("+over")});
              write(CH_CONSOLE, T, {Item::text("&more")});
              write(CH_CONSOLE, T, {Item::text("0gap")});
              write(CH_CONSOLE, T, {Item::text("")}); // a record with no character
              write(CH_CONSOLE, T, {Item::text(" last")});
            }),
            "\r\nfirst\rovermore\r\n\ngap\r\n\r\nlast\r\n");
}

TEST_F(Console, NothingWrittenSendsNothingAtClose) { EXPECT_EQ(console([] {}), ""); }

TEST_F(Console, EmptyRecordFromATrailingSlash) {
  static const Layout L(R"((" A"/))");
  EXPECT_EQ(console([] { write(CH_CONSOLE, L, {}); }), "\r\nA\r\n\r\n");
}

TEST_F(Console, EachRecordIsSentWhenItEnds) {
  static const Layout L(R"((" ROW", I3))");
  // Each write sends its record before any close; the close adds the line end.
  EXPECT_EQ(support::console_output([] { write(CH_CONSOLE, L, {1}); }), "\r\nROW  1");
  EXPECT_EQ(support::console_output([] { write(CH_CONSOLE, L, {2}); }), "\r\nROW  2");
  EXPECT_EQ(console([] {}), "\r\n");
}

TEST_F(Console, FirstCharacterOfLayoutRecords) {
  static const Layout calc(R"((" CALCULATE FOR ", I2, " ANTENNAS."))");
  static const Layout g(R"(("G=", F7.3))");
  static const Layout f(R"((F9.3, " X"))");
  static const Layout i(R"((I1, "X"))");
  EXPECT_EQ(console([] {
              write(CH_CONSOLE, calc, {2});
              write(CH_CONSOLE, g, {1.5});
              write(CH_CONSOLE, f, {12345.678});
              write(CH_CONSOLE, i, {3});
            }),
            "\r\nCALCULATE FOR  2 ANTENNAS."
            "\r\n=  1.500"
            "\r\n\f2345.678 X"
            "\r\n\n\n\nX\r\n");
  // The same record in a file keeps its first character.
  ASSERT_TRUE(open(CH_OUTPUT, "F.DAT", false));
  write(CH_OUTPUT, calc, {2});
  close(CH_OUTPUT);
  EXPECT_EQ(file("F.DAT"), " CALCULATE FOR  2 ANTENNAS.\r\n");
}

TEST_F(Console, FreeFormAndLayoutShareOneStream) {
  static const Layout L(R"((" ROW", I2))");
  EXPECT_EQ(console([] {
              write(CH_CONSOLE, L, {1});
              write_free(CH_CONSOLE, {Item::text("ERROR IN MODE.DAT")});
              write_free(CH_CONSOLE, {Item::text(" IMPEDANS"), Item(model::Cplx{50, -3})});
              write(CH_CONSOLE, L, {2});
            }),
            "\r\nROW 1"
            "\r\nERROR IN MODE.DAT"
            "\r\n IMPEDANS (50.0000000000000,-3.00000000000000)"
            "\r\nROW 2\r\n");
}

TEST_F(Console, ReopensAfterClose) {
  static const Layout L("(\" A\")");
  EXPECT_EQ(console([] {
              write(CH_CONSOLE, L, {});
              close(CH_CONSOLE);
              close(CH_CONSOLE); // not open: nothing
              write(CH_CONSOLE, L, {});
            }),
            "\r\nA\r\n\r\nA\r\n");
}

} // namespace
} // namespace yagi::textio
