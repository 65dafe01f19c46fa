// The error report's text and layout: the fault kind's text, for a file
// fault the file, its unit and the record and column reached, " in " the
// routine where the fault arose, then its callers one per line; a word
// moved to a new line rather than reach column 80 (one written without a
// blank before it, column 79), a number when the line holds 74 characters
// or more, no line longer than 80 (ReportText says exactly how). Written to
// standard error in one piece; a failing standard error is ignored.
#include "runend/ends.hpp"

#include <cstddef>
#include <cstring>
#include <unistd.h>

#include "model/decimal.hpp"

namespace yagi::runend::detail {

namespace {

// What the report of each kind holds besides its text.
struct KindReport {
  FaultKind kind;
  const char* text;
  bool file;   // file name and unit
  bool record; // record and column
};

constexpr KindReport KINDS[] = {
    {FaultKind::OpenFailed, "Cannot open or create file", true, false},
    {FaultKind::EndOfFile, "End of file", true, true},
    {FaultKind::BadNumber, "Invalid number", true, true},
    {FaultKind::ReadFailed, "Read error", true, true},
    {FaultKind::WriteFailed, "Write error", true, true},
    {FaultKind::CloseFailed, "Cannot close file", true, false},
    {FaultKind::FpInvalid, "Invalid floating-point operation", false, false},
    {FaultKind::FpDivByZero, "Floating-point division by zero", false, false},
    {FaultKind::FpOverflow, "Floating-point overflow", false, false},
    {FaultKind::FpUnderflow, "Floating-point underflow", false, false},
    {FaultKind::SqrtNegative, "Square root of a negative number", false, false},
    {FaultKind::LogNotPositive, "Logarithm of a number not above zero", false, false},
    {FaultKind::CdivByZero, "Complex division by zero", false, false},
    {FaultKind::TrigRange, "Argument of sine or cosine too large", false, false},
};

constexpr std::size_t KIND_COUNT = sizeof KINDS / sizeof KINDS[0];

// Each kind stands at its own index.
constexpr bool kinds_in_order() {
  for (std::size_t k = 0; k < KIND_COUNT; ++k)
    if (static_cast<std::size_t>(KINDS[k].kind) != k) return false;
  return true;
}
static_assert(kinds_in_order(), "KINDS lists every fault kind at its own index");
static_assert(KIND_COUNT == static_cast<std::size_t>(FaultKind::TrigRange) + 1,
              "KINDS lists every fault kind");

const KindReport& report_of(FaultKind k) {
  static constexpr KindReport unknown{FaultKind::FpInvalid, "Fault", false, false};
  const auto i = static_cast<std::size_t>(k);
  return i < KIND_COUNT ? KINDS[i] : unknown;
}

// The report's lines. A word (a run of characters other than blanks) that
// follows a blank goes to a new line, its blank with it, when the line
// would hold 80 characters or more with the two. A word written without a
// blank before it (a file name after "File=", a routine name, the comma
// after a name) is tested as if it had one: it goes to a new line when the
// line would hold 79 characters or more with it. A word that begins a line
// stays there, whatever its length; a blank that no word follows stays
// where it is. A number goes to a new line when the line holds 74
// characters or more. A line that holds 80 characters is ended before the
// next character is written, so a word or number too long for the rest of
// its line goes on at the start of the next: no line is longer than 80
// characters.
class ReportText {
public:
  const char* data() const { return buf_; }
  int size() const { return n_; }

  void newline() {
    raw('\r');
    raw('\n');
    line_ = 0;
  }

  void text(const char* s) {
    const int len = static_cast<int>(std::strlen(s));
    int i = 0;
    while (i < len) {
      if (s[i] == ' ' && (i + 1 == len || s[i + 1] == ' ')) {
        ch(' '); // a blank not followed by a word
        ++i;
        continue;
      }
      const int start = s[i] == ' ' ? i + 1 : i;
      int end = start;
      while (end < len && s[end] != ' ') ++end;
      if (line_ > 0 && line_ + 1 + (end - start) >= 80) newline();
      for (int k = i; k < end; ++k) ch(s[k]);
      i = end;
    }
  }

  void name(const char* s) {
    const int len = static_cast<int>(std::strlen(s));
    if (line_ > 0 && line_ + 1 + len >= 80) newline();
    for (int k = 0; k < len; ++k) ch(s[k]);
  }

  void number(long long v) {
    if (line_ >= 74) newline();
    char d[model::MAX_DECIMAL_DIGITS];
    const int n = model::decimal_digits(model::unsigned_magnitude(v), d);
    if (v < 0) ch('-');
    for (int k = 0; k < n; ++k) ch(d[k]);
  }

  // A value standing where a number stands (the console's "*").
  void number_text(const char* s) {
    if (line_ >= 74) newline();
    for (; *s; ++s) ch(*s);
  }

private:
  void ch(char c) {
    if (line_ == 80) newline();
    raw(c);
    ++line_;
  }
  void raw(char c) {
    if (n_ < static_cast<int>(sizeof buf_)) buf_[n_++] = c;
  }

  char buf_[4 * MAX_FILE_NAME];
  int n_ = 0;
  int line_ = 0;
};

} // namespace

void write_report(FaultKind kind, const FileFault* f) {
  const KindReport& what = report_of(kind);
  static ReportText r;
  r = ReportText();
  r.newline();
  r.text(what.text);
  if (f && what.file) {
    r.text(",");
    r.text(" File=");
    r.text(f->name);
    r.text(", Unit=");
    if (f->console)
      r.number_text("*");
    else
      r.number(f->unit);
  }
  if (f && what.record) {
    r.text(", Record=");
    r.number(f->record);
    r.text(", Position=");
    r.number(f->column);
  }
  const int depth = routines_recorded();
  if (depth > 0) {
    r.text(" in ");
    r.name(routine_at(depth - 1));
    for (int k = depth - 2; k >= 0; --k) {
      r.newline();
      r.text("Called by ");
      r.name(routine_at(k));
    }
  }
  r.newline();

  int done = 0;
  while (done < r.size()) {
    const ssize_t n = ::write(2, r.data() + done, r.size() - done);
    if (n <= 0) break; // a failing standard error is ignored
    done += static_cast<int>(n);
  }
}

} // namespace yagi::runend::detail
