// Free-form output (records written without a layout): a console record
// begins with a control blank, a file record with its first item; text as
// it stands, integers as I12, reals in 25 columns, complex values as
// " (re,im)"; an item that would pass column 80 (console: 81, the control
// blank included) begins a new record, except the first item of a record.
// Each record counts as a record of the channel.
#include "textio/item_cursor.hpp"
#include "textio/numfmt.hpp"
#include "textio/records.hpp"

namespace yagi::textio {

using namespace detail;

namespace {

// Columns that an item is taken to need when the record width is checked.
int width_of(const OneItem& it) {
  switch (it.kind) {
  case Item::Kind::Int:
    return 12;
  case Item::Kind::Real:
    return 25;
  case Item::Kind::Complex:
    return 55;
  default:
    return it.len;
  }
}

void begin_free_record(Channel& c, int unit) {
  begin_record(c, unit, true);
  if (c.console) put(c, unit, " ", 1);
}

} // namespace

void write_free(int channel, std::initializer_list<Item> items) {
  Channel& c = out_channel(channel);
  ItemCursor<Item> cur(items.begin(), items.end());
  const int limit = c.console ? 81 : 80;
  begin_free_record(c, channel);
  bool holds_item = false;
  char buf[64];
  for (int k = cur.total(); k > 0; --k) {
    const OneItem it = one_item(cur.next());
    if (holds_item && c.column + width_of(it) > limit) {
      end_record(c, channel);
      begin_free_record(c, channel);
    }
    holds_item = true;
    switch (it.kind) {
    case Item::Kind::Int:
      format_i(buf, 12, it.i);
      put(c, channel, buf, 12);
      break;
    case Item::Kind::Real:
      format_free_real(buf, it.d);
      put(c, channel, buf, 25);
      break;
    case Item::Kind::Complex: {
      int n = 0;
      buf[n++] = ' ';
      buf[n++] = '(';
      n += format_free_real_trimmed(buf + n, it.c.re);
      buf[n++] = ',';
      n += format_free_real_trimmed(buf + n, it.c.im);
      buf[n++] = ')';
      put(c, channel, buf, n);
      break;
    }
    default:
      put(c, channel, it.s, it.len);
    }
  }
  end_record(c, channel);
}

} // namespace yagi::textio
