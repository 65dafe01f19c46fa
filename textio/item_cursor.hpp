// Internal to the record layer: walks the items of a write (Item) or of a
// read (Ref) one by one, each element of a run of characters or reals
// counted as an item of its own.
#pragma once

#include "textio/channel_state.hpp"
#include "textio/records.hpp"

namespace yagi::textio::detail {

// One single item: its entry and, in a run, the index of the element.
template <class Entry>
struct Single {
  const Entry& entry;
  int index;
};

template <class Entry>
class ItemCursor {
public:
  ItemCursor(const Entry* begin, const Entry* end) : it_(begin), end_(end) {
    for (const Entry* x = begin; x != end; ++x) {
      if (x->n < 0) misuse("negative item count");
      total_ += is_run(*x) ? x->n : 1;
    }
  }
  int total() const { return total_; }

  // The next single item; only called while items remain.
  Single<Entry> next() {
    for (;;) {
      if (it_ == end_) misuse("more fields than items");
      if (!is_run(*it_)) return {*it_++, 0};
      if (sub_ < it_->n) return {*it_, sub_++};
      ++it_;
      sub_ = 0;
    }
  }

private:
  static bool is_run(const Entry& x) {
    return x.kind == Entry::Kind::Chars || x.kind == Entry::Kind::Reals;
  }

  const Entry* it_;
  const Entry* end_;
  int sub_ = 0;
  int total_ = 0;
};

// One single item of a write, as the fields take it.
struct OneItem {
  Item::Kind kind;  // Int, Real, Complex or Text (a single character too)
  int i = 0;
  double d = 0;
  model::Cplx c{};
  const char* s = nullptr;
  int len = 0;
};

inline OneItem one_item(Single<Item> x) {
  const Item& e = x.entry;
  OneItem o{e.kind};
  switch (e.kind) {
  case Item::Kind::Int:
    o.i = e.i;
    break;
  case Item::Kind::Real:
    o.d = e.d;
    break;
  case Item::Kind::Complex:
    o.c = e.c;
    break;
  case Item::Kind::Text:
    o.s = static_cast<const char*>(e.p);
    o.len = e.n;
    break;
  case Item::Kind::Chars:
    o.kind = Item::Kind::Text;
    o.s = static_cast<const char*>(e.p) + x.index;
    o.len = 1;
    break;
  case Item::Kind::Reals:
    o.kind = Item::Kind::Real;
    o.d = static_cast<const double*>(e.p)[x.index];
    break;
  }
  return o;
}

} // namespace yagi::textio::detail
