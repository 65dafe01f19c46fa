// The ends of a run: the stop (close all, status 0, or the report of a
// failing close), the error report on standard error (close all, the fault's
// text with its file, record and routine details, the callers one per line,
// wrapped at 80 columns; status 4), the chain of active routines that the
// report names, and the exit hook of a test harness. Every end removes the
// temporary file that a writer left in the slot of textio/cleanup.hpp.
#include "textio/channel_state.hpp"
#include "textio/cleanup.hpp"
#include "textio/fault.hpp"

#include <cfenv>
#include <cstring>
#include <unistd.h>

namespace yagi::textio {

namespace {

// The chain of active routines. Deeper nesting than the stack holds is
// counted but not recorded, so that every scope still pops its own entry.
constexpr int MAX_DEPTH = 64;
const char* g_chain[MAX_DEPTH];
int g_depth = 0;

ExitHook g_exit_hook = nullptr;
bool g_reporting = false;

const char* kind_text(FaultKind k) {
  switch (k) {
  case FaultKind::OpenFailed: return "Cannot open or create file";
  case FaultKind::EndOfFile: return "End of file";
  case FaultKind::BadNumber: return "Invalid number";
  case FaultKind::ReadFailed: return "Read error";
  case FaultKind::WriteFailed: return "Write error";
  case FaultKind::CloseFailed: return "Cannot close file";
  case FaultKind::FpInvalid: return "Invalid floating-point operation";
  case FaultKind::FpDivByZero: return "Floating-point division by zero";
  case FaultKind::FpOverflow: return "Floating-point overflow";
  case FaultKind::FpUnderflow: return "Floating-point underflow";
  case FaultKind::SqrtNegative: return "Square root of a negative number";
  case FaultKind::LogNotPositive: return "Logarithm of a number not above zero";
  case FaultKind::CdivByZero: return "Complex division by zero";
  case FaultKind::TrigRange: return "Argument of sine or cosine too large";
  }
  return "Fault";
}

bool has_file(FaultKind k) {
  return k == FaultKind::OpenFailed || k == FaultKind::EndOfFile ||
         k == FaultKind::BadNumber || k == FaultKind::ReadFailed ||
         k == FaultKind::WriteFailed || k == FaultKind::CloseFailed;
}

bool has_record(FaultKind k) {
  return k == FaultKind::EndOfFile || k == FaultKind::BadNumber ||
         k == FaultKind::ReadFailed || k == FaultKind::WriteFailed;
}

// The report's lines: words wrapped before column 80, numbers moved to a
// new line from column 74 on, no line longer than 80 characters.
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
    char d[24];
    int n = 0;
    const bool neg = v < 0;
    unsigned long long m = neg ? 0ULL - static_cast<unsigned long long>(v)
                               : static_cast<unsigned long long>(v);
    do {
      d[n++] = static_cast<char>('0' + m % 10);
      m /= 10;
    } while (m != 0);
    if (neg) ch('-');
    while (n > 0) ch(d[--n]);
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

  char buf_[4 * detail::MAX_NAME];
  int n_ = 0;
  int line_ = 0;
};

[[noreturn]] void report(FaultKind kind, const detail::FileFault* f) {
  if (g_reporting) detail::end_process(4); // a fault while reporting one
  g_reporting = true;
  fedisableexcept(FE_ALL_EXCEPT);
  detail::close_all_quiet();

  static ReportText r;
  r = ReportText();
  r.newline();
  r.text(kind_text(kind));
  if (f && has_file(kind)) {
    r.text(",");
    r.text(" File=");
    r.text(f->name);
    r.text(", Unit=");
    if (f->console)
      r.number_text("*");
    else
      r.number(f->unit);
  }
  if (f && has_record(kind)) {
    r.text(", Record=");
    r.number(f->record);
    r.text(", Position=");
    r.number(f->column);
  }
  const int depth = g_depth < MAX_DEPTH ? g_depth : MAX_DEPTH;
  if (depth > 0) {
    r.text(" in ");
    r.name(g_chain[depth - 1]);
    for (int k = depth - 2; k >= 0; --k) {
      r.newline();
      r.text("Called by ");
      r.name(g_chain[k]);
    }
  }
  r.newline();

  int done = 0;
  while (done < r.size()) {
    const ssize_t n = ::write(2, r.data() + done, r.size() - done);
    if (n <= 0) break; // a failing standard error is ignored
    done += static_cast<int>(n);
  }
  g_reporting = false;
  detail::end_process(4);
}

} // namespace

namespace detail {

void end_process(int status) {
  remove_file_at_end();
  if (g_exit_hook) g_exit_hook(status);
  ::_exit(status);
}

void raise_file_fault(const FileFault& f) { report(f.kind, &f); }

} // namespace detail

void stop() {
  detail::FileFault f;
  for (int u = 1; u <= detail::MAX_CHANNEL; ++u) detail::close_channel(u, &f);
  if (f.valid) detail::raise_file_fault(f);
  detail::end_process(0);
}

void fault(FaultKind kind) { report(kind, nullptr); }

void file_fault(FaultKind kind, int channel, int record, int column) {
  const detail::Channel& c = detail::slot(channel);
  detail::FileFault f;
  detail::fill_fault(f, kind, c, channel, record >= 0 ? record : c.records,
                     column >= 0 ? column : c.column);
  if (channel == 6) {
    f.console = true;
    std::strcpy(f.name, "STDOUT");
  }
  detail::raise_file_fault(f);
}

RoutineScope::RoutineScope(const char* name) {
  if (g_depth < MAX_DEPTH) g_chain[g_depth] = name;
  ++g_depth;
}

RoutineScope::~RoutineScope() { --g_depth; }

void set_exit_hook(ExitHook hook) { g_exit_hook = hook; }

void reset_after_run() {
  g_depth = 0;
  g_reporting = false;
  detail::close_all_quiet();
  detail::remove_file_at_end();
}

} // namespace yagi::textio
