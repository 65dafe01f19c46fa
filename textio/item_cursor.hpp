// Internal to the record layer: walks the items of a write one by one,
// each element of a run of characters or reals counted as an item of its own.
#pragma once

#include <initializer_list>

#include "textio/channel_state.hpp"
#include "textio/records.hpp"

namespace yagi::textio::detail {

// One single item of a write.
struct OneItem {
  Item::Kind kind;  // Int, Real, Complex or Text (a single character too)
  int i = 0;
  double d = 0;
  model::Cplx c{};
  const char* s = nullptr;
  int len = 0;
};

class ItemCursor {
public:
  ItemCursor(const Item* begin, const Item* end) : it_(begin), end_(end) {
    for (const Item* x = begin; x != end; ++x) {
      const bool run = x->kind == Item::Kind::Chars || x->kind == Item::Kind::Reals;
      if (x->n < 0) misuse("negative item count");
      total_ += run ? x->n : 1;
    }
  }
  int total() const { return total_; }

  // The next item; only called while items remain.
  OneItem next() {
    if (it_ == end_) misuse("more fields than items");
    while (it_->kind == Item::Kind::Chars || it_->kind == Item::Kind::Reals) {
      if (sub_ < it_->n) break;
      ++it_;
      sub_ = 0;
      if (it_ == end_) misuse("more fields than items");
    }
    const Item& x = *it_;
    OneItem o{x.kind};
    switch (x.kind) {
    case Item::Kind::Int:
      o.i = x.i;
      ++it_;
      break;
    case Item::Kind::Real:
      o.d = x.d;
      ++it_;
      break;
    case Item::Kind::Complex:
      o.c = x.c;
      ++it_;
      break;
    case Item::Kind::Text:
      o.s = static_cast<const char*>(x.p);
      o.len = x.n;
      ++it_;
      break;
    case Item::Kind::Chars:
      o.kind = Item::Kind::Text;
      o.s = static_cast<const char*>(x.p) + sub_;
      o.len = 1;
      ++sub_;
      break;
    case Item::Kind::Reals:
      o.kind = Item::Kind::Real;
      o.d = static_cast<const double*>(x.p)[sub_];
      ++sub_;
      break;
    }
    return o;
  }

private:
  const Item* it_;
  const Item* end_;
  int sub_ = 0;
  int total_ = 0;
};

} // namespace yagi::textio::detail
