// Number fields of the record layer: Iw and Fw.d written right-justified with
// rounding half away from zero on the exact stored value (at most 16
// significant digits), the 25-column free-form real, and the conversion of
// the characters of an Iw or Fw.d input field.
#pragma once

#include <string_view>

namespace yagi::textio {

// Writes exactly w characters to out: the Iw field of v (asterisks when the
// value does not fit).
void format_i(char* out, int w, long long v);

// Writes exactly w characters to out: the Fw.d field of v.
void format_f(char* out, int w, int d, double v);

// Writes exactly 25 characters to out: the free-form form of v.
void format_free_real(char* out, double v);

// The free-form form of v without its leading and trailing blanks (as it
// stands inside a complex value); returns the number of characters written
// (at most 25).
int format_free_real_trimmed(char* out, double v);

enum class NumStatus {
  Ok,
  BadChar,   // refused character or form
  Overflow,  // beyond the range of the item (too large)
  Underflow, // non-zero but below the smallest normal double
};

struct NumResult {
  NumStatus status = NumStatus::Ok;
  // For BadChar: 0-based index in the field of the offending character, or
  // of the last character of the field when the fault shows only at its end.
  int bad_index = 0;
  // For BadChar: the fault shows only at the end of the field (a sign, a
  // point or an exponent with no digit after it), not at a character.
  bool at_end = false;
  double value = 0;
  int ivalue = 0;
};

// The characters of one field as the record reader cut them: w characters
// (blanks past the end of the record), or fewer when a comma ended the field
// early (the comma itself not included).
NumResult parse_int_field(std::string_view field);
NumResult parse_real_field(std::string_view field, int decimals);

} // namespace yagi::textio
