// Parsing of a record layout written in the notation
//   (" TEXT ", I2, 4F10.5, 79A, A, /)
// into its elements: literal text in double quotes (a doubled quote stands
// for one), Iw, Fw.d, nA or Aw, "/" and repeat counts 1..255 before I, F and
// A. Elements are separated by commas (optional around "/"). A malformed
// layout is a programming error and ends the program with a message.
#include "textio/channel_state.hpp"
#include "textio/records.hpp"

#include <string>

namespace yagi::textio {

namespace {

[[noreturn]] void malformed(std::string_view text, const char* why) {
  std::string msg = "malformed record layout (";
  msg += why;
  msg += "): ";
  msg += text;
  detail::misuse(msg.c_str());
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

Layout::Layout(std::string_view s) {
  std::size_t p = 0;
  const std::size_t n = s.size();
  auto skip_blanks = [&] {
    while (p < n && s[p] == ' ') ++p;
  };
  // An unsigned number of at most three digits, 0..255.
  auto number = [&](const char* what) -> int {
    if (p >= n || !is_digit(s[p])) malformed(s, what);
    int v = 0;
    int digits = 0;
    while (p < n && is_digit(s[p])) {
      v = v * 10 + (s[p] - '0');
      ++p;
      if (++digits > 3 || v > 255) malformed(s, "number above 255");
    }
    return v;
  };
  auto add = [&](Elem e) {
    if (n_ == MAX_ELEMS) malformed(s, "too many elements");
    elems_[n_++] = e;
  };

  skip_blanks();
  if (p >= n || s[p] != '(') malformed(s, "no opening parenthesis");
  ++p;
  bool need_sep = false;    // an element was read and no separator yet
  bool after_slash = false; // a comma may also follow a "/"
  for (;;) {
    skip_blanks();
    if (p >= n) malformed(s, "no closing parenthesis");
    const char c = s[p];
    if (c == ')') {
      ++p;
      break;
    }
    if (c == ',') {
      if (!need_sep && !after_slash) malformed(s, "empty element");
      need_sep = false;
      after_slash = false;
      ++p;
      continue;
    }
    if (c == '/') {
      add(Elem{Op::Slash, 1, 0, 0, 0, 0});
      need_sep = false;
      after_slash = true;
      ++p;
      continue;
    }
    if (need_sep) malformed(s, "missing comma");
    after_slash = false;
    if (c == '"') {
      ++p;
      const int start = text_used_;
      for (;;) {
        if (p >= n) malformed(s, "unterminated text");
        if (s[p] == '"') {
          if (p + 1 < n && s[p + 1] == '"') {
            ++p; // doubled quote: one quote character
          } else {
            ++p;
            break;
          }
        }
        if (text_used_ == MAX_TEXT) malformed(s, "too much literal text");
        texts_[text_used_++] = s[p++];
      }
      add(Elem{Op::Text, 1, 0, 0, static_cast<std::uint16_t>(start),
               static_cast<std::uint16_t>(text_used_ - start)});
      need_sep = true;
      continue;
    }
    int repeat = 1;
    if (is_digit(c)) {
      repeat = number("repeat count");
      if (repeat < 1) malformed(s, "repeat count 0");
      skip_blanks();
      if (p >= n) malformed(s, "repeat count without descriptor");
    }
    const char d = s[p++];
    Elem e{Op::I, static_cast<std::uint8_t>(repeat), 0, 0, 0, 0};
    if (d == 'I') {
      e.op = Op::I;
      e.w = static_cast<std::uint8_t>(number("width of I"));
      if (e.w == 0) malformed(s, "width 0");
    } else if (d == 'F') {
      e.op = Op::F;
      e.w = static_cast<std::uint8_t>(number("width of F"));
      if (e.w == 0) malformed(s, "width 0");
      if (p >= n || s[p] != '.') malformed(s, "F without decimals");
      ++p;
      e.d = static_cast<std::uint8_t>(number("decimals of F"));
    } else if (d == 'A') {
      e.op = Op::A;
      if (p < n && is_digit(s[p])) {
        e.w = static_cast<std::uint8_t>(number("width of A"));
        if (e.w == 0) malformed(s, "width 0");
      }
    } else {
      malformed(s, "unknown descriptor");
    }
    add(e);
    need_sep = true;
  }
  skip_blanks();
  if (p != n) malformed(s, "text after the closing parenthesis");
}

} // namespace yagi::textio
