// Text records: channels 5 (input file), 6 (console) and 8 (output file);
// record layouts in the notation ("text", Iw, Fw.d, nA, /, repeat counts),
// parsed once; fixed-field writing and reading, free-form output, console
// line control, line ends, opening and closing of files.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "model/cplx.hpp"

namespace yagi::textio {

constexpr int CH_INPUT = 5;
constexpr int CH_CONSOLE = 6;
constexpr int CH_OUTPUT = 8;

// A parsed record layout, e.g.
//   static const Layout L(R"((" CALCULATE FOR ", I2, " m" / "  X" /))");
// A malformed layout is a programming error and aborts at construction.
class Layout {
public:
  explicit Layout(std::string_view text);

  enum class Op : std::uint8_t { Text, I, F, A, Slash };
  struct Elem {
    Op op;
    std::uint8_t repeat; // 1..255 for I, F, A
    std::uint8_t w;      // field width (0 for a plain A)
    std::uint8_t d;      // decimals of F
    std::uint16_t text_pos, text_len; // literal text in texts_
  };
  static constexpr int MAX_ELEMS = 48;
  static constexpr int MAX_TEXT = 512;

  int size() const { return n_; }
  const Elem& elem(int i) const { return elems_[i]; }
  std::string_view text(const Elem& e) const {
    return {texts_ + e.text_pos, e.text_len};
  }
  // The layout has a data descriptor (I, F or A) to take items.
  bool has_fields() const { return fields_; }

private:
  class Parser;

  Elem elems_[MAX_ELEMS]{};
  int n_ = 0;
  bool fields_ = false;
  char texts_[MAX_TEXT]{};
  int text_used_ = 0;
};

// One item, or a run of items, of a write.
struct Item {
  enum class Kind : std::uint8_t { Int, Real, Complex, Chars, Text, Reals };
  Kind kind;
  int n = 1;        // number of items for Chars and Reals, length for Text
  int i = 0;        // Int
  double d = 0;     // Real
  model::Cplx c{};  // Complex
  const void* p = nullptr; // Chars, Text, Reals

  Item(int v) : kind(Kind::Int), i(v) {}
  Item(double v) : kind(Kind::Real), d(v) {}
  Item(model::Cplx v) : kind(Kind::Complex), c(v) {}
  // n single characters, each an item of its own (for nA fields).
  static Item chars(const char* s, int n) {
    Item it(0);
    it.kind = Kind::Chars;
    it.p = s;
    it.n = n;
    return it;
  }
  // One text item of its whole length (free-form output).
  static Item text(std::string_view s) {
    Item it(0);
    it.kind = Kind::Text;
    it.p = s.data();
    it.n = static_cast<int>(s.size());
    return it;
  }
  // n reals, each an item of its own.
  static Item reals(const double* v, int n) {
    Item it(0);
    it.kind = Kind::Reals;
    it.p = v;
    it.n = n;
    return it;
  }
};

// One item, or a run of items, of a read.
struct Ref {
  enum class Kind : std::uint8_t { Int, Real, Chars, Reals };
  Kind kind;
  void* p;
  int n = 1;

  Ref(int& v) : kind(Kind::Int), p(&v) {}
  Ref(double& v) : kind(Kind::Real), p(&v) {}
  static Ref chars(char* s, int n) {
    Ref r(s, n);
    r.kind = Kind::Chars;
    return r;
  }
  static Ref reals(double* v, int n) {
    Ref r(v, n);
    r.kind = Kind::Reals;
    return r;
  }

private:
  Ref(void* q, int count) : kind(Kind::Chars), p(q), n(count) {}
};

// Connects a channel to a file of the current directory. A missing file is
// created empty unless must_exist is set; then false is returned for a file
// that is missing or cannot be opened. Any other failure is a fault.
bool open(int channel, const char* name, bool must_exist);

// Completes the channel's output and closes it; a channel that is not open
// is left alone.
void close(int channel);

// Completes and closes every channel, the console included.
void close_all();

// Writes one or more records with a layout.
void write(int channel, const Layout& layout, std::initializer_list<Item> items);

// Reads one record (or more, as the layout says) into the items.
void read(int channel, const Layout& layout, std::initializer_list<Ref> items);

// Free-form output: text unchanged, integers as I12, reals in 25 columns,
// complex values as " (re,im)"; 80 (console 81) column records.
void write_free(int channel, std::initializer_list<Item> items);

} // namespace yagi::textio
