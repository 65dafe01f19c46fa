// PLACEHOLDER until the record layer lands.
#include "textio/records.hpp"

#include <cstdlib>

namespace yagi::textio {

// The text is not parsed, so size() stays 0 and has_fields() false.
Layout::Layout(std::string_view) {}
bool open(int, const char*, bool) { std::abort(); }
// Can return quietly: open() aborts, so it never leaves a channel to complete.
void close(int) {}
void close_all() {}
void write(int, const Layout&, std::initializer_list<Item>) { std::abort(); }
void read(int, const Layout&, std::initializer_list<Ref>) { std::abort(); }
void write_free(int, std::initializer_list<Item>) { std::abort(); }

} // namespace yagi::textio
