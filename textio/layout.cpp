// Parsing of a record layout written in the notation
//   (" TEXT ", I2, 4F10.5, 79A, A, /)
// into its elements: literal text in double quotes (a doubled quote stands
// for one), Iw, Fw.d, nA or Aw, "/" and repeat counts 1..255 before I, F and
// A. Elements are separated by commas (optional around "/"). A malformed
// layout is a programming error and ends the program with a message.
#include "textio/channel_state.hpp"
#include "textio/records.hpp"

#include <string>

#include "model/decimal.hpp"

namespace yagi::textio {

// Reads the notation element by element into the layout.
class Layout::Parser {
public:
  Parser(Layout& L, std::string_view s) : L_(L), s_(s) {}

  void parse() {
    skip_blanks();
    if (at_end() || s_[p_] != '(') malformed("no opening parenthesis");
    ++p_;
    bool need_sep = false;    // an element was read and no separator yet
    bool after_slash = false; // a comma may also follow a "/"
    for (;;) {
      skip_blanks();
      if (at_end()) malformed("no closing parenthesis");
      const char c = s_[p_];
      if (c == ')') {
        ++p_;
        break;
      }
      if (c == ',') {
        if (!need_sep && !after_slash) malformed("empty element");
        need_sep = after_slash = false;
        ++p_;
        continue;
      }
      if (c == '/') {
        add(Elem{Op::Slash, 1, 0, 0, 0, 0});
        need_sep = false;
        after_slash = true;
        ++p_;
        continue;
      }
      if (need_sep) malformed("missing comma");
      after_slash = false;
      if (c == '"')
        text();
      else
        field();
      need_sep = true;
    }
    skip_blanks();
    if (!at_end()) malformed("text after the closing parenthesis");
  }

private:
  [[noreturn]] void malformed(const char* why) const {
    std::string msg = "malformed record layout (";
    msg += why;
    msg += "): ";
    msg += s_;
    detail::misuse(msg.c_str());
  }

  bool at_end() const { return p_ >= s_.size(); }

  void skip_blanks() {
    while (!at_end() && s_[p_] == ' ') ++p_;
  }

  // An unsigned number of at most three digits, 0..255.
  int number(const char* what) {
    if (at_end() || !model::is_digit(s_[p_])) malformed(what);
    int v = 0;
    int digits = 0;
    while (!at_end() && model::is_digit(s_[p_])) {
      v = v * 10 + (s_[p_] - '0');
      ++p_;
      if (++digits > 3 || v > 255) malformed("number above 255");
    }
    return v;
  }

  // A field width of at least 1.
  std::uint8_t width(const char* what) {
    const int w = number(what);
    if (w == 0) malformed("width 0");
    return static_cast<std::uint8_t>(w);
  }

  void add(Elem e) {
    if (L_.n_ == MAX_ELEMS) malformed("too many elements");
    if (e.op != Op::Text && e.op != Op::Slash) L_.fields_ = true;
    L_.elems_[L_.n_++] = e;
  }

  // Literal text from its opening quote on.
  void text() {
    ++p_;
    const int start = L_.text_used_;
    for (;;) {
      if (at_end()) malformed("unterminated text");
      if (s_[p_] == '"') {
        ++p_;
        if (at_end() || s_[p_] != '"') break; // a doubled quote is one quote
      }
      if (L_.text_used_ == MAX_TEXT) malformed("too much literal text");
      L_.texts_[L_.text_used_++] = s_[p_++];
    }
    add(Elem{Op::Text, 1, 0, 0, static_cast<std::uint16_t>(start),
             static_cast<std::uint16_t>(L_.text_used_ - start)});
  }

  // A data descriptor with its repeat count.
  void field() {
    int repeat = 1;
    if (model::is_digit(s_[p_])) {
      repeat = number("repeat count");
      if (repeat < 1) malformed("repeat count 0");
      skip_blanks();
      if (at_end()) malformed("repeat count without descriptor");
    }
    const char d = s_[p_++];
    Elem e{Op::I, static_cast<std::uint8_t>(repeat), 0, 0, 0, 0};
    if (d == 'I') {
      e.op = Op::I;
      e.w = width("width of I");
    } else if (d == 'F') {
      e.op = Op::F;
      e.w = width("width of F");
      if (at_end() || s_[p_] != '.') malformed("F without decimals");
      ++p_;
      e.d = static_cast<std::uint8_t>(number("decimals of F"));
    } else if (d == 'A') {
      e.op = Op::A;
      if (!at_end() && model::is_digit(s_[p_])) e.w = width("width of A");
    } else {
      malformed("unknown descriptor");
    }
    add(e);
  }

  Layout& L_;
  std::string_view s_;
  std::size_t p_ = 0;
};

Layout::Layout(std::string_view s) { Parser(*this, s).parse(); }

} // namespace yagi::textio
