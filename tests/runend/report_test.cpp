// The error report byte for byte, from the details that the record layer
// hands over: each kind's text with the details it carries, the routine
// and its callers one per line, and the lines wrapped at 80 columns; the
// chain of routines as the scopes leave it; the status of each end handed
// to the exit hook.
#include "ends_fixture.hpp"

#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "runend/fault.hpp"
#include "runend/file_faults.hpp"
#include "textio/harness_hooks.hpp"

namespace yagi::runend {
namespace {

using ends_test::EndsTest;

class Report : public EndsTest {};

FileFault details(FaultKind kind, const std::string& name, int unit, int record,
                  int column, bool console = false) {
  FileFault f;
  f.valid = true;
  f.kind = kind;
  f.console = console;
  f.unit = unit;
  f.record = record;
  f.column = column;
  std::strcpy(f.name, name.c_str());
  return f;
}

// The routines of the chain, outermost first, active while body runs.
void within(const std::vector<const char*>& chain, const std::function<void()>& body) {
  std::deque<RoutineScope> scopes;
  for (const char* name : chain) scopes.emplace_back(name);
  body();
}

// Wrapped names: a digit every ten characters shows where a line breaks.
std::string long_name(int length) {
  std::string name(length, 'N');
  for (int k = 0; k < length; k += 10) name[k] = static_cast<char>('0' + k / 10 % 10);
  return name;
}

TEST_F(Report, LayoutOfFileFaults) {
  const std::string n50 = long_name(50), n65 = long_name(65), n85 = long_name(85);
  const std::string n60 = long_name(60), n61 = long_name(61);
  const std::string w22(22, 'W');
  struct Case {
    const char* what;
    FileFault f;
    std::vector<const char*> chain;
    std::string want;
  } cases[] = {
      {"end of file", details(FaultKind::EndOfFile, "CONFIG.DAT", 5, 1, 0), {"RUV", "INYAG"},
       "\r\nEnd of file, File=CONFIG.DAT, Unit=5, Record=1, Position=0 in INYAG"
       "\r\nCalled by RUV\r\n"},
      {"the console", details(FaultKind::WriteFailed, "STDOUT", 6, 12, 0, true), {"RUV"},
       "\r\nWrite error, File=STDOUT, Unit=*, Record=12, Position=0 in RUV\r\n"},
      {"no record details", details(FaultKind::OpenFailed, "PATTERN.DAT", 8, 3, 9),
       {"RUV", "GETGAIN"},
       "\r\nCannot open or create file, File=PATTERN.DAT, Unit=8 in GETGAIN"
       "\r\nCalled by RUV\r\n"},
      // ", Unit=" ends in column 75: the number begins a new line.
      {"number from column 74", details(FaultKind::EndOfFile, n50, 5, 1, 0), {"RUV", "INYAG"},
       "\r\nEnd of file, File=" + n50 + ", Unit=\r\n5, Record=1, Position=0 in INYAG" +
           "\r\nCalled by RUV\r\n"},
      // A name that fits after "File=" ends in column 78: the comma after it,
      // counted with a blank before it, would reach column 80 and begins the
      // next line.
      {"comma to a new line", details(FaultKind::EndOfFile, n60, 5, 1, 0), {"RUV", "INYAG"},
       "\r\nEnd of file, File=" + n60 + "\r\n, Unit=5, Record=1, Position=0 in INYAG" +
           "\r\nCalled by RUV\r\n"},
      // One character more, counted with a blank before it, would reach column
      // 80: the name begins the next line, and the record number, after
      // " Record=" ends in column 78, begins the one after.
      {"name to a new line at column 80", details(FaultKind::EndOfFile, n61, 5, 1, 0),
       {"RUV", "INYAG"},
       "\r\nEnd of file, File=\r\n" + n61 + ", Unit=5, Record=\r\n1, Position=0 in INYAG" +
           "\r\nCalled by RUV\r\n"},
      // The name does not fit after "File=": it begins the next line;
      // " Record=" would reach column 82 and takes its blank along.
      {"word to a new line", details(FaultKind::EndOfFile, n65, 5, 1, 0), {"RUV", "INYAG"},
       "\r\nEnd of file, File=\r\n" + n65 + ", Unit=5,\r\n Record=1, Position=0 in INYAG" +
           "\r\nCalled by RUV\r\n"},
      {"word longer than a line", details(FaultKind::EndOfFile, n85, 5, 1, 0),
       {"RUV", "INYAG"},
       "\r\nEnd of file, File=\r\n" + n85.substr(0, 80) + "\r\n" + n85.substr(80) +
           ", Unit=5, Record=1, Position=0 in INYAG\r\nCalled by RUV\r\n"},
      // " in " ends in column 74; the routine name would reach column 81.
      {"routine name to a new line", details(FaultKind::WriteFailed, w22, 8, 1, 0),
       {"RUV", "GETRUV"},
       "\r\nWrite error, File=" + w22 +
           ", Unit=8, Record=1, Position=0 in \r\nGETRUV\r\nCalled by RUV\r\n"},
  };
  for (const Case& c : cases) {
    const std::string err =
        dies_with(4, [&] { within(c.chain, [&] { raise_file_fault(c.f); }); });
    EXPECT_EQ(err, c.want) << c.what;
  }
}

// Every kind has a text of its own (the whole report of a fault raised
// without details). The file kinds show the file and its unit after it,
// those found inside a record the record and column too; the others show
// no details even when given some.
TEST_F(Report, EachKindWithTheDetailsItCarries) {
  using K = FaultKind;
  struct Group {
    const char* details;
    std::vector<FaultKind> kinds;
  } groups[] = {
      {", File=F.DAT, Unit=8, Record=3, Position=7",
       {K::EndOfFile, K::BadNumber, K::ReadFailed, K::WriteFailed}},
      {", File=F.DAT, Unit=8", {K::OpenFailed, K::CloseFailed}},
      {"",
       {K::FpInvalid, K::FpDivByZero, K::FpOverflow, K::FpUnderflow, K::SqrtNegative,
        K::LogNotPositive, K::CdivByZero, K::TrigRange}},
  };
  std::set<std::string> texts;
  for (const Group& g : groups) {
    for (const FaultKind k : g.kinds) {
      const std::string alone = dies_with(4, [&] { fault(k); });
      ASSERT_GT(alone.size(), 4u);
      ASSERT_EQ(alone.substr(0, 2), "\r\n");
      ASSERT_EQ(alone.substr(alone.size() - 2), "\r\n");
      const std::string text = alone.substr(2, alone.size() - 4);
      EXPECT_TRUE(texts.insert(text).second) << text << ": the text of two kinds";
      const FileFault f = details(k, "F.DAT", 8, 3, 7);
      EXPECT_EQ(dies_with(4, [&] { within({"RUV", "PATT"}, [&] { raise_file_fault(f); }); }),
                "\r\n" + text + g.details + " in PATT\r\nCalled by RUV\r\n")
          << text;
    }
  }
  EXPECT_EQ(texts.size(), 14u);
}

// Deeper nesting than the routine chain holds: no harm, and the chain is
// right again once the scopes have ended.
void nest(int depth, const std::function<void()>& at_bottom) {
  RoutineScope s("ROW");
  if (depth > 1)
    nest(depth - 1, at_bottom);
  else
    at_bottom();
}

TEST_F(Report, RoutineStackOverflowIsHarmless) {
  const std::string err = dies_with(4, [] {
    RoutineScope ruv("RUV");
    nest(500, [] {});
    RoutineScope p("PATT");
    fault(FaultKind::FpInvalid);
  });
  EXPECT_EQ(err, "\r\nInvalid floating-point operation in PATT\r\nCalled by RUV\r\n");
  const std::string deep = dies_with(4, [] {
    RoutineScope ruv("RUV");
    nest(500, [] { fault(FaultKind::FpInvalid); });
  });
  EXPECT_EQ(deep.substr(0, 36), "\r\nInvalid floating-point operation i");
}

TEST_F(Report, FaultWithoutRoutinesOrFileDetails) {
  const std::string err = dies_with(4, [] { fault(FaultKind::FpOverflow); });
  EXPECT_EQ(err, "\r\nFloating-point overflow\r\n");
}

TEST_F(Report, ExitHookReceivesTheStatus) {
  dies_with(40, [] {
    set_exit_hook([](int status) { ::_exit(40 + status / 2); });
    stop(); // status 0 -> 40
  });
  dies_with(42, [] {
    set_exit_hook([](int status) { ::_exit(40 + status / 2); });
    fault(FaultKind::FpOverflow); // status 4 -> 42
  });
}

} // namespace
} // namespace yagi::runend
