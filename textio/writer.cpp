// Writing records with a layout: items paired with the data descriptors in
// order, literal text and "/" processed where they stand (also after the
// last item, up to the next data descriptor), the layout started again on a
// new record while items remain; the end of the write ends the record.
#include "textio/item_cursor.hpp"
#include "textio/numfmt.hpp"
#include "textio/records.hpp"

namespace yagi::textio {

using namespace detail;

namespace {

// One data descriptor with its item.
void write_field(Channel& c, int unit, const Layout::Elem& e, const OneItem& it) {
  char buf[256];
  switch (e.op) {
  case Layout::Op::I:
    if (it.kind != Item::Kind::Int) misuse("I field with an item that is no integer");
    format_i(buf, e.w, it.i);
    put(c, unit, buf, e.w);
    return;
  case Layout::Op::F:
    if (it.kind != Item::Kind::Real) misuse("F field with an item that is no real");
    format_f(buf, e.w, e.d, it.d);
    put(c, unit, buf, e.w);
    return;
  case Layout::Op::A:
    if (it.kind != Item::Kind::Text) misuse("A field with an item that is no character");
    if (e.w == 0) {
      put(c, unit, it.s, it.len);
    } else if (e.w > it.len) {
      for (int k = it.len; k < e.w; ++k) put(c, unit, " ", 1);
      put(c, unit, it.s, it.len);
    } else {
      put(c, unit, it.s, e.w);
    }
    return;
  default:
    return;
  }
}

} // namespace

void write(int channel, const Layout& layout, std::initializer_list<Item> items) {
  Channel& c = out_channel(channel);
  ItemCursor<Item> cur(items.begin(), items.end());
  int remaining = cur.total();
  if (remaining > 0 && !layout.has_fields()) misuse("items for a layout without fields");
  begin_record(c, channel, true);
  int i = 0;
  for (;;) {
    if (i == layout.size()) {
      if (remaining == 0) break;
      end_record(c, channel); // the layout starts again on a new record
      begin_record(c, channel, false);
      i = 0;
      continue;
    }
    const Layout::Elem& e = layout.elem(i);
    if (e.op == Layout::Op::Text) {
      const std::string_view t = layout.text(e);
      put(c, channel, t.data(), static_cast<int>(t.size()));
    } else if (e.op == Layout::Op::Slash) {
      end_record(c, channel);
      begin_record(c, channel, false);
    } else {
      for (int r = 0; r < e.repeat; ++r) {
        if (remaining == 0) goto done;
        write_field(c, channel, e, one_item(cur.next()));
        --remaining;
      }
    }
    ++i;
  }
done:
  end_record(c, channel);
}

} // namespace yagi::textio
