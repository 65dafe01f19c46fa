// The antenna description reader: the console echo byte for byte, the stored
// antenna in metres, the accepted spellings of each line, every input-error
// message with what it shows, and the ends at the end of the file.
#include <string>
#include <vector>

#include "reader_harness.hpp"
#include "textio/harness_hooks.hpp"

namespace yagi::input::testing {
namespace {

using model::anthdr;
using model::eltab;
using model::scalrs;

std::string example(const std::string& dir, const std::string& file) {
  return slurp(std::string(YAGI_SOURCE_DIR) + "/examples/" + dir + "/" + file);
}

void use_example(const std::string& dir) {
  for (const char* f : {"INPUT.YAG", "CONFIG.DAT", "WEIGHTS.DAT"})
    put(f, example(dir, f));
}

std::size_t count_line_ends(const std::string& s) {
  std::size_t n = 0;
  for (std::size_t p = s.find("\r\n"); p != std::string::npos;
       p = s.find("\r\n", p + 2))
    ++n;
  return n;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() &&
         s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A line with text placed from the given column on.
std::string at_col(std::string head, int col, std::string_view tail) {
  head.resize(static_cast<std::size_t>(col - 1), ' ');
  head += tail;
  return head;
}

using Reader = ReaderTest;

// The example antennas: every console record begins with CR LF, the title
// is echoed in its 79 columns and the rest with their layouts; the store
// holds metres, and nothing beyond the antenna's own entries is touched.
struct Example {
  const char* dir;
  const char* title;
  const char* echo; // after the title record
  std::vector<double> epos, elen, erad;
};

const Example EXAMPLES[] = {
    {"3el-14mhz", "3 element test antenna",
     "\r\nFREQUENCIES:  14.00000  14.17500  14.35000"
     "\r\nNUMBER OF ELEMENTS= 3  UNIT OF LENGTH=  1.0 mm"
     "\r\nN,POS,LEN,RAD  1       0.000    5300.000 10.000000"
     "\r\nN,POS,LEN,RAD  2    2000.000    5000.000 10.000000"
     "\r\nN,POS,LEN,RAD  3    4500.000    4700.000 10.000000",
     {0.0, 2.0, 4.5}, {5.3, 5.0, 4.7}, {0.01, 0.01, 0.01}},
    // Inches: the echo shows the unit as 25.4 mm and the values as read,
    // the store holds the widened 25.4 times the value, then divided by
    // 1000; lower case keywords, a blank line, a remark and a second
    // diameter. 0.75 read digit by digit is 0.7500000000000001.
    {"4el-28mhz-inches", "4 element 10m yagi (inches)",
     "\r\nFREQUENCIES:  28.00000  28.50000  29.00000"
     "\r\nNUMBER OF ELEMENTS= 4  UNIT OF LENGTH= 25.4 mm"
     "\r\nN,POS,LEN,RAD  1       0.000     107.000  0.500000"
     "\r\nN,POS,LEN,RAD  2      50.000     101.500  0.500000"
     "\r\nN,POS,LEN,RAD  3     110.000      96.000  0.375000"
     "\r\nN,POS,LEN,RAD  4     180.000      95.000  0.375000",
     {0.0, 1.2699999809265137, 2.79399995803833, 4.57199993133545},
     {2.7177999591827393, 2.578099961280823, 2.4383999633789064,
      2.412999963760376},
     {0.012699999809265138, 0.012699999809265138, 0.009524999856948855,
      0.009524999856948855}},
};

TEST_F(Reader, ExampleAntennasEchoAndMetres) {
  for (const Example& c : EXAMPLES) {
    SCOPED_TRACE(c.dir);
    model::reset_blocks();
    use_example(c.dir);
    const std::string out = run_returning();
    const std::string title = pad80(c.title).substr(0, 79);
    EXPECT_EQ(out, "\r\n" + title + c.echo);
    EXPECT_EQ(std::string(anthdr.title.data(), 79), title);
    const int n = static_cast<int>(c.epos.size());
    EXPECT_EQ(scalrs.nelem, n);
    for (int i = 1; i <= n; ++i) {
      EXPECT_EQ(eltab.epos(i), c.epos[i - 1]) << i;
      EXPECT_EQ(eltab.elen(i), c.elen[i - 1]) << i;
      EXPECT_EQ(eltab.erad(i), c.erad[i - 1]) << i;
    }
    EXPECT_EQ(eltab.epos(n + 1), 0.0);
    EXPECT_EQ(eltab.elen(n + 1), 0.0);
    EXPECT_EQ(eltab.erad(n + 1), 0.0);
  }
}

// Numbers are built digit by digit (value + weight*digit), which for 14.35
// does not give the double nearest to 14.35.
TEST_F(Reader, FrequenciesBuiltDigitByDigit) {
  use_example("3el-14mhz");
  run_returning();
  EXPECT_EQ(scalrs.freq(1), 14.0);
  EXPECT_EQ(scalrs.freq(2), 14.175);
  EXPECT_EQ(scalrs.freq(3), 14.350000000000001);
}

// The title keeps case, blanks and tabs; a long title is cut at column 79
// and the next line is still line 2.
TEST_F(Reader, TitleKeepsItsTextAndIsCutAtColumn79) {
  std::string title = "a\tMixed Case title ";
  while (title.size() < 100) title += "x";
  files(crlf({title, "144 MHZ", "2 ELEMENTS MILLIMETERS", "DIAMETER 4",
              "0 500", "400 480"}));
  const std::string out = run_returning();
  EXPECT_EQ(std::string(anthdr.title.data(), 79), title.substr(0, 79));
  EXPECT_EQ(out.substr(0, 81), "\r\n" + title.substr(0, 79));
  EXPECT_EQ(scalrs.freq(1), 144.0);
}

// Accepted spellings: each case gives the lines after the title and what is
// stored (metres).
struct Accepted {
  const char* name;
  std::vector<std::string> lines;
  double freq[3];
  int nelem;
  std::vector<double> epos, elen, erad;
};

const std::string D20 = "DIAMETER 20";
const std::string E1 = "0 5300";
const std::string E2 = "2000 5000";
const std::string MM2 = "2 ELEMENTS MILLIMETERS";
const std::vector<double> POS2 = {0.0, 2.0}, LEN2 = {5.3, 5.0},
                          RAD2 = {0.01, 0.01};

const Accepted ACCEPTED[] = {
    {"blanks and commas between frequencies",
     {"14.0 , 14.1 MHZ", MM2, D20, E1, E2}, {14.0, 14.1, 0}, 2, POS2, LEN2,
     RAD2},
    {"lower case keywords",
     {"14.0 14.1 mhz", "2 elements millimeters", "diameter 20", E1, E2},
     {14.0, 14.1, 0}, 2, POS2, LEN2, RAD2},
    {"tabs and commas as separators",
     {"\t14.0 ,\t14.1 \tMHZ\t,", "\t2 \tELEMENTS\tMILLIMETERS\t",
      "\tDIAMETER\t20 \t", ",0 \t5300 \t", "2000 ,5000"},
     {14.0, 14.1, 0}, 2, POS2, LEN2, RAD2},
    {"lone M in column 80 stands for MHZ",
     {at_col("14.0", 80, "M"), MM2, D20, E1, E2}, {14.0, 0, 0}, 2, POS2, LEN2,
     RAD2},
    {"MILLIMETERS cut off by column 80",
     {"14.0 MHZ", at_col("2 ELEMENTS", 75, "MILLIM"), D20, E1, E2},
     {14.0, 0, 0}, 2, POS2, LEN2, RAD2},
    {"numbers and MHZ ending in column 80",
     {at_col("14.0", 78, "MHZ"), MM2, at_col("DIAMETER", 79, "20"),
      at_col("0", 77, "5300"), E2},
     {14.0, 0, 0}, 2, POS2, LEN2, RAD2},
    {"3.0 is a whole number of elements",
     {"14.0 MHZ", "3.0 ELEMENTS MILLIMETERS", D20, E1, E2, "4500 4700"},
     {14.0, 0, 0}, 3, {0.0, 2.0, 4.5}, {5.3, 5.0, 4.7}, {0.01, 0.01, 0.01}},
    {"keywords need nothing behind them; INCHES",
     {"14.0 MHZ", "2 ELEMENTSINCHES", "DIAMETER 2", "0 1", "1 2"},
     {14.0, 0, 0}, 2, {0.0, 0.025399999618530275},
     {0.025399999618530275, 0.05079999923706055},
     {0.025399999618530275, 0.025399999618530275}},
    {"DIAMETER20", {"14.0 MHZ", MM2, "DIAMETER20", E1, E2}, {14.0, 0, 0}, 2,
     POS2, LEN2, RAD2},
    {"first line after the count is a diameter line without the keyword",
     {"14.0 MHZ", MM2, "20", E1, E2}, {14.0, 0, 0}, 2, POS2, LEN2, RAD2},
    {"diameter 0 makes the next non-blank line a diameter line again",
     {"14.0 MHZ", MM2, "DIAMETER 0", "", "   ", "20", E1, E2}, {14.0, 0, 0}, 2,
     POS2, LEN2, RAD2},
    {"remark in column 25, either case",
     {"14.0 MHZ", MM2, D20, at_col("0 5300", 25, "CO REFLECTOR"),
      at_col("2000 5000", 25, "co driven, 50 ohm!")},
     {14.0, 0, 0}, 2, POS2, LEN2, RAD2},
    {"diameter changes; blank lines; lines after the last element ignored",
     {"14.0 MHZ", MM2, D20, "", E1, "", "DIAMETER 10", E2, "GARBAGE 1.x,",
      "0 5300 7"},
     {14.0, 0, 0}, 2, POS2, LEN2, {0.01, 0.005}},
    {"points leading, trailing, lone and repeated",
     {".5 5. 1.2.5 MHZ", MM2, D20, ". 5300", E2}, {0.5, 5.0, 1.25}, 2, POS2,
     LEN2, RAD2},
    // Digit by digit, the weight divided by 10 at each decimal: none of
    // these is the double nearest to the decimal text.
    {"fractions built digit by digit",
     {"0.0254 7.125 3.14159 MHZ", MM2, D20, E1, E2},
     {0.025400000000000002, 7.124999999999999, 3.1415900000000003}, 2, POS2,
     LEN2, RAD2},
    // With a count of 0 exactly one element line is read (there is no other
    // line to read here) and nothing is converted to metres.
    {"zero elements read one element line",
     {"14.0 MHZ", "0 ELEMENTS MILLIMETERS", D20, "1000 5000"}, {14.0, 0, 0}, 0,
     {1000.0}, {5000.0}, {10.0}},
};

TEST_F(Reader, AcceptedLines) {
  for (const Accepted& c : ACCEPTED) {
    SCOPED_TRACE(c.name);
    model::reset_blocks();
    std::string text = "T\r\n";
    for (const auto& l : c.lines) text += l + "\r\n";
    files(text);
    const std::string out = run_returning();
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(scalrs.freq(i), c.freq[i - 1]);
    EXPECT_EQ(scalrs.nelem, c.nelem);
    for (std::size_t i = 0; i < c.epos.size(); ++i) {
      const int j = static_cast<int>(i) + 1;
      EXPECT_EQ(eltab.epos(j), c.epos[i]) << j;
      EXPECT_EQ(eltab.elen(j), c.elen[i]) << j;
      EXPECT_EQ(eltab.erad(j), c.erad[i]) << j;
    }
    // Title, frequencies, count and one record per element line read.
    EXPECT_EQ(count_line_ends(out), 3 + c.epos.size());
  }
}

// Refusals ending the run with status 0: the echo records written before
// the message stay, and the message shows what its form says.
struct Refused {
  const char* name;
  std::vector<std::string> lines; // after the title
  std::size_t echoes;             // echo records before the message
  std::string message;            // console bytes of the message
};

std::string one(std::string_view rest) { return "\r\nINPUT ERROR " + std::string(rest); }
std::string two(std::string_view line) {
  return "\r\nINPUT ERROR\r\n" + pad80(line);
}

const Refused REFUSED[] = {
    {"blank frequency line", {""}, 1, one("")},
    {"three frequencies without MHZ", {"14.0 14.1 14.2"}, 1, one("")},
    {"four frequencies", {"14.0 14.1 14.2 14.3 MHZ"}, 1,
     one(from_col("14.0 14.1 14.2 14.3 MHZ", 16))},
    {"comma directly after a number", {"14.0,14.1 MHZ"}, 1,
     one(from_col("14.0,14.1 MHZ", 5))},
    {"tab directly after a number", {"14.0\tMHZ"}, 1,
     one(from_col("14.0\tMHZ", 5))},
    {"sign before a number", {"-14.0 MHZ"}, 1, one(from_col("-14.0 MHZ", 1))},
    {"misspelt MHZ", {"14.0 MHX"}, 1, one(from_col("14.0 MHX", 6))},
    // Codes above 90 move down by 32 in the echoed line: { x } _ -> [ X ] ?
    {"text after MHZ, shown upper-cased", {"14.0 mhz {x}_"}, 1,
     one(from_col("14.0 MHZ [X]?", 10))},
    {"3.5 elements, whole line shown", {"14.0 MHZ", "3.5 ELEMENTS MILLIMETERS"},
     2, one(pad80("3.5 ELEMENTS MILLIMETERS"))},
    {"ELEMENTS missing", {"14.0 MHZ", "3 MILLIMETERS"}, 2,
     one(from_col("3 MILLIMETERS", 3))},
    {"unit abbreviated", {"14.0 MHZ", "3 ELEMENTS MM"}, 2,
     one(from_col("3 ELEMENTS MM", 12))},
    {"no unit", {"14.0 MHZ", "3 ELEMENTS"}, 2, one("")},
    {"text after the unit", {"14.0 MHZ", "3 ELEMENTS MILLIMETERS SOLID"}, 2,
     one(from_col("3 ELEMENTS MILLIMETERS SOLID", 24))},
    {"46 elements", {"14.0 MHZ", "46 ELEMENTS MILLIMETERS"}, 2,
     "\r\nTOO MANY ELEMENTS"},
    {"largest 32-bit element count", {"14.0 MHZ", "2147483647 ELEMENTS INCHES"},
     2, "\r\nTOO MANY ELEMENTS"},
    {"element line where the first diameter belongs", {"14.0 MHZ", MM2, E1}, 3,
     two(E1)},
    {"text after the diameter", {"14.0 MHZ", MM2, "DIAMETER 20 MM"}, 3,
     two("DIAMETER 20 MM")},
    {"diameter keyword without a number", {"14.0 MHZ", MM2, "DIAMETER"}, 3,
     one("")},
    {"remark in column 24", {"14.0 MHZ", MM2, D20, E1, at_col(E2, 24, "CO X")},
     4, two(at_col(E2, 24, "CO X"))},
    {"remark in column 26", {"14.0 MHZ", MM2, D20, E1, at_col(E2, 26, "CO X")},
     4, two(at_col(E2, 26, "CO X"))},
    {"remark of another word in column 25",
     {"14.0 MHZ", MM2, D20, E1, at_col(E2, 25, "C O")}, 4,
     two(at_col(E2, 25, "C O"))},
    {"remark directly after the half length",
     {"14.0 MHZ", MM2, D20, E1, "2000 5000CO"}, 4,
     one(from_col("2000 5000CO", 10))},
    {"element line of one number", {"14.0 MHZ", MM2, D20, "2000"}, 3, one("")},
    {"three numbers on an element line", {"14.0 MHZ", MM2, D20, "0 5300 1"}, 3,
     two("0 5300 1")},
};

TEST_F(Reader, RefusedLines) {
  for (const Refused& c : REFUSED) {
    SCOPED_TRACE(c.name);
    std::string text = "T\r\n";
    for (const auto& l : c.lines) text += l + "\r\n";
    // Enough further lines that no refusal can be an end of the file.
    for (int i = 0; i < 50; ++i) text += "0 1\r\n";
    files(text);
    const Ended r = run_ending(0);
    EXPECT_TRUE(ends_with(r.out, c.message + "\r\n")) << r.out;
    EXPECT_EQ(count_line_ends(r.out),
              c.echoes + count_line_ends(c.message) + 1)
        << r.out;
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(Reader, MissingInputYagIsReportedAndNotCreated) {
  const Ended r = run_ending(0);
  EXPECT_EQ(r.out, "\r\nINPUT.YAG NOT FOUND\r\n");
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(std::filesystem::exists("INPUT.YAG"));
  EXPECT_FALSE(std::filesystem::exists("CONFIG.DAT"));
}

// Ends with the error report (status 4), made in INYAG called by RUV.
struct Faulty {
  const char* name;
  std::string input;
  std::string report; // the end of the report, line breaks removed
};

const std::string HEAD = crlf({"T", "14.0 MHZ", "3 ELEMENTS MILLIMETERS"});

const Faulty FAULTY[] = {
    {"empty file", "",
     ", File=INPUT.YAG, Unit=5, Record=1, Position=0 in INYAGCalled by RUV"},
    {"title only", "T\r\n",
     ", File=INPUT.YAG, Unit=5, Record=2, Position=0 in INYAGCalled by RUV"},
    {"fewer element lines than the count", HEAD + crlf({D20, E1, E2}),
     ", File=INPUT.YAG, Unit=5, Record=7, Position=0 in INYAGCalled by RUV"},
    {"last element line without its line end",
     HEAD + crlf({D20, E1, E2}) + "4500 4700",
     ", File=INPUT.YAG, Unit=5, Record=7, Position=0 in INYAGCalled by RUV"},
    {"element count beyond 32 bits",
     crlf({"T", "14.0 MHZ", "2147483648 ELEMENTS MILLIMETERS", D20, E1}),
     " in INYAGCalled by RUV"},
};

TEST_F(Reader, FaultsEndWithTheReport) {
  for (const Faulty& c : FAULTY) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("INPUT.YAG");
    put("INPUT.YAG", c.input);
    files("");
    const Ended r = run_ending(4);
    const std::string err = unwrapped(r.err);
    EXPECT_TRUE(ends_with(err, c.report)) << r.err;
    EXPECT_EQ(r.err.substr(0, 2), "\r\n");
    EXPECT_EQ(r.out.find("TOO MANY"), std::string::npos);
  }
}

// The arithmetic fault of a huge count carries no file details.
TEST_F(Reader, HugeElementCountIsAnArithmeticFault) {
  files(crlf({"T", "14.0 MHZ", "99999999999 ELEMENTS MILLIMETERS", D20, E1}));
  const Ended r = run_ending(4);
  EXPECT_EQ(r.err.find("File="), std::string::npos) << r.err;
  EXPECT_EQ(count_line_ends(r.out), 2u + 1u) << r.out;
}

} // namespace
} // namespace yagi::input::testing
