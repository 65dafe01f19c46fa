// Reading records with a layout. A record is the bytes up to a carriage
// return; the byte after the carriage return is read and dropped (a line
// feed alone is an ordinary character). Fields past the end of a record
// read blanks, and those blank columns count as read; a comma ends a
// numeric field early and belongs to it; after the last item the rest of
// the record is skipped. A refused number is reported at its offending
// character, or at the field's last column as read (its comma, or its last
// column, blank or not) when the fault shows only at its end. The end of
// the file before a record's first character, a carriage return as the
// file's last byte, and a character field that meets the end of the file
// are end-of-file faults; a last record without a carriage return is read
// normally by numeric fields.
#include "textio/item_cursor.hpp"
#include "textio/numfmt.hpp"
#include "textio/records.hpp"

namespace yagi::textio {

using namespace detail;

namespace {

constexpr int CR = 13;
constexpr int PAST_END = -2; // the record ended at its carriage return
constexpr int AT_EOF = -1;   // the record ended at the end of the file

[[noreturn]] void eof_fault(const Channel& c, int unit) {
  channel_fault(runend::FaultKind::EndOfFile, c, unit);
}

// The characters of one record, consumed in order.
class RecordReader {
public:
  RecordReader(Channel& c, int unit) : c_(c), unit_(unit) {}

  void begin() {
    if (peek_byte(c_, unit_) < 0) eof_fault(c_, unit_);
    ended_ = 0;
    c_.column = 0;
  }

  // The character of the next column, or PAST_END / AT_EOF once the record
  // has ended; a column past the end counts as read, as the blank it reads.
  int next() {
    ++c_.column;
    return byte();
  }

  // Skips what is left of the record.
  void finish() {
    while (byte() >= 0) {
    }
  }

  // A character field: the end of the file before a carriage return is a
  // fault; past the end of the record the field gets blanks.
  char take_char() {
    const int b = next();
    if (b == AT_EOF) eof_fault(c_, unit_);
    return b == PAST_END ? ' ' : static_cast<char>(b);
  }

  // A numeric field of w columns into buf: padded with blanks past the end
  // of the record, cut short (comma dropped) by a comma. Returns the length.
  int take_numeric(char* buf, int w) {
    for (int k = 0; k < w; ++k) {
      const int b = next();
      if (b == ',') return k;
      buf[k] = b < 0 ? ' ' : static_cast<char>(b);
    }
    return w;
  }

  int column() const { return c_.column; }

private:
  // The next byte of the record, or PAST_END / AT_EOF once it has ended.
  int byte() {
    if (ended_ != 0) return ended_;
    const int b = next_byte(c_, unit_);
    if (b < 0) return ended_ = AT_EOF;
    if (b == CR) {
      if (next_byte(c_, unit_) < 0) eof_fault(c_, unit_);
      return ended_ = PAST_END;
    }
    return b;
  }

  Channel& c_;
  int unit_;
  int ended_ = 0;
};

// The kind and address of one single item of a read (an element of a run
// of reals is a real).
Ref::Kind target(Single<Ref> x, void*& p) {
  switch (x.entry.kind) {
  case Ref::Kind::Chars:
    p = static_cast<char*>(x.entry.p) + x.index;
    return Ref::Kind::Chars;
  case Ref::Kind::Reals:
    p = static_cast<double*>(x.entry.p) + x.index;
    return Ref::Kind::Real;
  default:
    p = x.entry.p;
    return x.entry.kind;
  }
}

void read_field(Channel& c, int unit, RecordReader& rr, const Layout::Elem& e,
                Ref::Kind kind, void* p) {
  if (e.op == Layout::Op::A) {
    if (kind != Ref::Kind::Chars) misuse("A field with an item that is no character");
    char& out = *static_cast<char*>(p);
    // The item is one character: with a width, it gets the last one.
    const int w = e.w == 0 ? 1 : e.w;
    for (int k = 0; k < w; ++k) out = rr.take_char();
    return;
  }
  const bool is_int = e.op == Layout::Op::I;
  if (is_int && kind != Ref::Kind::Int) misuse("I field with an item that is no integer");
  if (!is_int && kind != Ref::Kind::Real) misuse("F field with an item that is no real");
  char buf[256];
  const int start = rr.column();
  const int len = rr.take_numeric(buf, e.w);
  const std::string_view field(buf, len);
  const NumResult r = is_int ? parse_int_field(field) : parse_real_field(field, e.d);
  switch (r.status) {
  case NumStatus::Ok:
    if (is_int)
      *static_cast<int*>(p) = r.ivalue;
    else
      *static_cast<double*>(p) = r.value;
    return;
  case NumStatus::BadChar: {
    // A form cut off by the end of the field: the field's last column as
    // read, which is its comma or its last (perhaps padded) column.
    const int at = r.at_end ? rr.column() : start + r.bad_index + 1;
    channel_fault(runend::FaultKind::BadNumber, c, unit, at);
  }
  case NumStatus::Overflow:
  case NumStatus::Underflow:
    runend::fault(runend::FaultKind::FpInvalid);
  }
}

} // namespace

void read(int channel, const Layout& layout, std::initializer_list<Ref> items) {
  runend::check_interrupt();
  Channel& c = in_channel(channel);
  ++c.records;
  if (c.writing) eof_fault(c, channel); // positioned after what was written
  ItemCursor<Ref> cur(items.begin(), items.end());
  int remaining = cur.total();
  if (remaining > 0 && !layout.has_fields()) misuse("items for a layout without fields");

  RecordReader rr(c, channel);
  rr.begin();
  int i = 0;
  for (;;) {
    if (i == layout.size()) {
      if (remaining == 0) break;
      rr.finish(); // the layout starts again on the next record
      rr.begin();
      i = 0;
      continue;
    }
    const Layout::Elem& e = layout.elem(i);
    if (e.op == Layout::Op::Text) {
      // Literal text in a read stands for that many columns, skipped.
      for (std::size_t k = 0; k < e.text_len; ++k) rr.next();
    } else if (e.op == Layout::Op::Slash) {
      rr.finish();
      rr.begin();
    } else {
      for (int r = 0; r < e.repeat; ++r) {
        if (remaining == 0) goto done;
        void* p = nullptr;
        const Ref::Kind k = target(cur.next(), p);
        read_field(c, channel, rr, e, k, p);
        --remaining;
      }
    }
    ++i;
  }
done:
  rr.finish();
}

} // namespace yagi::textio
