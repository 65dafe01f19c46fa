// The line buffer of the antenna description reader and the five small
// routines that work on it: upper-casing (alfcnv), skipping separators
// (rembln), keyword matching (check), number reading (getnum) and the
// one-record input-error message (inerr).
#pragma once

#include "model/fixed_array.hpp"

namespace yagi::input {

// The line being examined (columns 1 to 80) and the current column
// (1 to 81; 81 means that no column is left).
struct Linbuf {
  model::Vec<char, 80> line;
  int ipos = 0;
};
extern Linbuf linbuf;

// The keyword list; each keyword is a slice of it.
inline constexpr char KEYS[] = "MHZMILLIMETERSINCHESELEMENTSDIAMETER";
struct Keyword {
  int first; // first character in KEYS, 1-based
  int n;     // number of letters
};
inline constexpr Keyword KEY_MHZ{1, 3};
inline constexpr Keyword KEY_MILLIMETERS{4, 11};
inline constexpr Keyword KEY_INCHES{15, 6};
inline constexpr Keyword KEY_ELEMENTS{21, 8};
inline constexpr Keyword KEY_DIAMETER{29, 8};

// Upper-cases LINE in place: every code above 90 moves 32 codes down.
void alfcnv();

// Advances IPOS over blanks, commas and tabs.
void rembln();

// Matches the keyword of n letters starting at key against LINE from IPOS.
// On a match IPOS stands behind it and nomatch is false; otherwise IPOS is
// unchanged and nomatch is true.
void check(const char* key, int n, bool& nomatch);
inline void check(Keyword k, bool& nomatch) {
  check(KEYS + (k.first - 1), k.n, nomatch);
}

// Reads an unsigned decimal number at IPOS into x; IPOS ends on the blank
// after it or at 81. A bad character ends the run through inerr.
void getnum(double& x);

// Writes " INPUT ERROR " with the rest of LINE from IPOS and stops.
[[noreturn]] void inerr();

} // namespace yagi::input
