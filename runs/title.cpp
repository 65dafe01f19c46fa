// The opening block that every report file carries after its header: a
// one-blank record, the antenna title in 79 columns, the dimension block and
// one more one-blank record.
#include "model/blocks.hpp"
#include "runs/sweep.hpp"
#include "textio/records.hpp"

namespace yagi::runs {

void write_title_block() {
  static const textio::Layout TTL("(79A)");
  const textio::Item blank = textio::Item::text(" ");
  textio::write_free(textio::CH_OUTPUT, {blank});
  textio::write(textio::CH_OUTPUT, TTL,
                {textio::Item::chars(model::anthdr.title.data(), 79)});
  dimwr8();
  textio::write_free(textio::CH_OUTPUT, {blank});
}

} // namespace yagi::runs
