// Reading records with a layout: commas ending fields early, implied
// decimals, short records, line ends (CR and the byte after it, lone LF,
// Ctrl-Z, a last line without CR, CR as the last byte), character fields,
// the end of the file and refused characters with their record and column.
#include "textio_util.hpp"

#include "textio/records.hpp"

namespace yagi::textio {
namespace {

using textio_test::TextioTest;

class Reader : public TextioTest {
protected:
  void input(const std::string& bytes) {
    textio_test::spit(dir_ + "/IN.DAT", bytes);
    ASSERT_TRUE(open(CH_INPUT, "IN.DAT", true));
  }
};

TEST_F(Reader, NumericFieldsOfOneRecord) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* layout;
    int nreal;
    int i;
    double r[4];
  } cases[] = {
      {"comma right after a full field: an empty field", "12345,3.5\r\n",
       "(I5,2F10.5)", 2, 12345, {0, 3.5}},
      {"values separated by commas", "2,3.5,0,0,0\r\n", "(I5,4F10.5)", 4, 2, {3.5, 0, 0, 0}},
      {"comma inside a field, next field right after it", "  3,    7.5\r\n",
       "(I5,F10.5)", 1, 3, {7.5}},
      {"implied decimals and exponents",
       "    1     12345       1.5     1.5E2      15E3\r\n", "(I5,4F10.5)", 4, 1,
       {0.12345, 1.5, 150, 0.15}},
      {"blanks inside fields", "  1 2-  2.5    \r\n", "(I5,F10.5)", 1, 12, {-2.5}},
      {"short record: missing fields are zero", "    7\r\n", "(I5,4F10.5)", 4, 7, {0, 0, 0, 0}},
      {"empty record", "\r\n", "(I5,F10.5)", 1, 0, {0}},
      {"last line without a carriage return", "    9       2.5", "(I5,F10.5)", 1, 9, {2.5}},
      {"Ctrl-Z ends the file in mid-record", "    4\x1a       5.0\r\n", "(I5,F10.5)", 1, 4, {0}},
      {"the rest of the record is skipped", "    8 and then some text\r\n", "(I5)", 0, 8, {}},
      {"a lone line feed is no line end", "   12\n34\r\n", "(I5)", 0, 12, {}},
  };
  for (const Case& c : cases) {
    input(c.bytes);
    int i = -1;
    double r[4] = {-1, -1, -1, -1};
    const Layout L(c.layout);
    if (c.nreal > 0)
      read(CH_INPUT, L, {i, Ref::reals(r, c.nreal)});
    else
      read(CH_INPUT, L, {i});
    close(CH_INPUT);
    EXPECT_EQ(i, c.i) << c.what;
    for (int k = 0; k < c.nreal; ++k) EXPECT_EQ(r[k], c.r[k]) << c.what << " real " << k;
  }
}

TEST_F(Reader, SuccessiveRecords) {
  static const Layout I5("(I5)");
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> values;
  } cases[] = {
      {"CR LF line ends", "1\r\n2\r\n3\r\n", {1, 2, 3}},
      {"the byte after CR is dropped, whatever it is", "1\rX2\rY3\r\n", {1, 2, 3}},
      {"last line without CR", "1\r\n42", {1, 42}},
      {"a comma-separated record, then the next", "5,\r\n6\r\n", {5, 6}},
  };
  for (const Case& c : cases) {
    input(c.bytes);
    for (int want : c.values) {
      int v = -1;
      read(CH_INPUT, I5, {v});
      EXPECT_EQ(v, want) << c.what;
    }
    close(CH_INPUT);
  }
}

TEST_F(Reader, SlashAndRestartReadFurtherRecords) {
  input(" 1\r\n 2\r\n 3 4\r\n 5\r\n");
  int a = 0, b = 0;
  read(CH_INPUT, Layout("(I2/I2)"), {a, b});
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  int v[3] = {};
  read(CH_INPUT, Layout("(2I2)"), {v[0], v[1], v[2]});
  EXPECT_EQ(v[0], 3);
  EXPECT_EQ(v[1], 4);
  EXPECT_EQ(v[2], 5);
}

TEST_F(Reader, CharacterFields) {
  static const Layout L80("(80A)");
  char t[80];
  // A tab and every other byte but CR are taken as they are; blanks pad.
  input("\tb\x01 c\r\n");
  read(CH_INPUT, L80, {Ref::chars(t, 80)});
  EXPECT_EQ(std::string(t, 6), "\tb\x01 c ");
  EXPECT_EQ(std::string(t + 5, 75), std::string(75, ' '));
  close(CH_INPUT);
  // A last line without CR that holds every character the fields take.
  input(std::string(80, 'q'));
  read(CH_INPUT, L80, {Ref::chars(t, 80)});
  EXPECT_EQ(std::string(t, 80), std::string(80, 'q'));
  close(CH_INPUT);
  // A width wider than the one-character item: the item gets the last one.
  input("xyz\r\n");
  char one = 0;
  read(CH_INPUT, Layout("(A3)"), {Ref::chars(&one, 1)});
  EXPECT_EQ(one, 'z');
}

TEST_F(Reader, EndOfFileFaults) {
  static const Layout I5("(I5)");
  static const Layout L80("(80A)");
  struct Case {
    const char* what;
    std::string bytes;
    int good_reads; // reads of (I5) that succeed first
    bool text;      // the failing read is (80A) rather than (I5)
    int record;
  } cases[] = {
      {"empty file", "", 0, false, 1},
      {"after the last record", "1\r\n2\r\n", 2, false, 3},
      {"Ctrl-Z hides the rest", "1\r\n2\r\n\x1a" "3\r\n", 2, false, 3},
      {"lines ending in LF alone are one record", "   12\n   34\n", 1, false, 2},
      {"CR as the last byte", "42\r", 0, false, 1},
      {"text line without CR, shorter than its fields", "ABC", 0, true, 1},
      {"text field after a numeric field met the end", "    1", 0, true, 1},
  };
  for (const Case& c : cases) {
    input(c.bytes);
    const std::string err = dies_with(4, [&] {
      int v = 0;
      char t[80];
      for (int k = 0; k < c.good_reads; ++k) read(CH_INPUT, I5, {v});
      if (c.text)
        read(CH_INPUT, L80, {Ref::chars(t, 80)});
      else
        read(CH_INPUT, I5, {v});
    });
    EXPECT_EQ(err, "\r\nEnd of file, File=IN.DAT, Unit=5, Record=" +
                       std::to_string(c.record) + ", Position=0\r\n")
        << c.what;
    close(CH_INPUT);
  }
}

// The column of a refused number: its offending character; or, when the
// fault shows only at the end of the field, the field's last column as read:
// the comma that ended it, else its last column, a short record counted as
// padded with blanks.
TEST_F(Reader, RefusedCharactersWithTheirRecordAndColumn) {
  struct Case {
    std::string bytes;
    const char* layout; // integer fields first, then real ones
    int record, position;
  } cases[] = {
      // An offending character.
      {"    1\r\n  12a\r\n", "(I5)", 2, 5},
      {"1.2.3\r\n", "(F10.5)", 1, 4},
      {"  3.\r\n", "(I5)", 1, 4},
      {"\t1\r\n", "(I5)", 1, 1},
      {"1.5X\r\n", "(F10.5)", 1, 4},
      {"1.5X,\r\n", "(F10.5)", 1, 4},   // the letter, not the comma after it
      {"12,x\r\n", "(I5,I5)", 1, 4},    // the next field begins after the comma
      {"  1\t5", "(I5)", 1, 4},          // a last line without its line end
      {"1,2,3.5X7\r\n", "(2I5,F10.5)", 1, 8},
      // Shows only at the end of a field ended by a comma: the comma.
      {"1.5E,\r\n", "(F10.5)", 1, 5},
      {"-,\r\n", "(I4)", 1, 2},
      {"    .,\r\n", "(F10.5)", 1, 6},
      {"1.5+,2\r\n", "(F10.5)", 1, 5},
      {"1,-,\r\n", "(I5,I5)", 1, 4},
      // Shows only at the end of a whole field.
      {"    -    1\r\n", "(I5,I5)", 1, 5},
      {"    1.5E-33\r\n", "(F8.5)", 1, 8}, // what follows the field is not read
      // Shows only at the end of a field that the record's end cut short:
      // the field's last column, as if the record were padded with blanks.
      {"1.5E\r\n", "(F10.5)", 1, 10},
      {"  -\r\n", "(I5)", 1, 5},
      {"  -", "(I5)", 1, 5},              // ended by the end of the file
      {"-\r\n", "(I4)", 1, 4},
      {"    1  -\r\n", "(I5,I5)", 1, 10},
      {"  7\r\n    1   .\r\n", "(I5,4F10.5)", 2, 15},
  };
  for (const Case& c : cases) {
    const Layout L(c.layout);
    int ni = 0, nf = 0;
    for (int k = 0; k < L.size(); ++k) {
      const Layout::Elem& e = L.elem(k);
      if (e.op == Layout::Op::I) {
        ASSERT_EQ(nf, 0) << c.layout;
        ni += e.repeat;
      }
      if (e.op == Layout::Op::F) nf += e.repeat;
    }
    ASSERT_LE(ni, 2) << c.layout;
    ASSERT_LE(nf, 4) << c.layout;
    input(c.bytes);
    const std::string err = dies_with(4, [&] {
      int iv[2] = {};
      double dv[4] = {};
      for (int r = 1; r <= c.record; ++r) {
        if (ni == 0)
          read(CH_INPUT, L, {Ref::reals(dv, nf)});
        else if (ni == 1)
          read(CH_INPUT, L, {iv[0], Ref::reals(dv, nf)});
        else
          read(CH_INPUT, L, {iv[0], iv[1], Ref::reals(dv, nf)});
      }
    });
    EXPECT_EQ(err, "\r\nInvalid number, File=IN.DAT, Unit=5, Record=" +
                       std::to_string(c.record) +
                       ", Position=" + std::to_string(c.position) + "\r\n")
        << c.bytes << " " << c.layout;
    close(CH_INPUT);
  }
}

TEST_F(Reader, ValueOutOfRangeIsAnArithmeticFault) {
  const char* bad[] = {"99999999999\r\n", "1E400\r\n"};
  for (const char* b : bad) {
    input(b);
    const std::string err = dies_with(4, [&] {
      int i = 0;
      double d = 0;
      if (b[1] == 'E')
        read(CH_INPUT, Layout("(F10.5)"), {d});
      else
        read(CH_INPUT, Layout("(I12)"), {i});
    });
    EXPECT_EQ(err, "\r\nInvalid floating-point operation\r\n") << b;
    close(CH_INPUT);
  }
}

TEST_F(Reader, ReadFailureOfTheMedium) {
  // The memory of the process itself opens, but reading it at offset 0
  // fails with an I/O error.
  ASSERT_TRUE(open(CH_INPUT, "/proc/self/mem", true));
  const std::string err = dies_with(4, [] {
    int v = 0;
    read(CH_INPUT, Layout("(I5)"), {v});
  });
  EXPECT_EQ(err, "\r\nRead error, File=/proc/self/mem, Unit=5, Record=1, "
                 "Position=0\r\n");
}

} // namespace
} // namespace yagi::textio
