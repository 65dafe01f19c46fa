// The slot of the file removed when the process ends. The name is written
// while the slot is marked empty and the mark set only afterwards, so that
// an end arriving in between removes nothing rather than a half-made name.
#include "runend/cleanup.hpp"

#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace yagi::runend {

namespace {
char g_name[MAX_REMOVED_NAME];
volatile std::sig_atomic_t g_full = 0;
volatile std::sig_atomic_t g_ends = 0;
} // namespace

bool remove_at_end(const char* name) {
  g_full = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const std::size_t len = std::strlen(name);
  if (len >= sizeof g_name) return false;
  std::memcpy(g_name, name, len + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_full = 1;
  return true;
}

void keep_at_end() { g_full = 0; }

const char* file_removed_at_end() { return g_full ? g_name : nullptr; }

unsigned ends_so_far() { return static_cast<unsigned>(g_ends); }

namespace detail {

void remove_file_at_end() {
  g_ends = g_ends + 1;
  if (!g_full) return;
  g_full = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  ::unlink(g_name);
}

} // namespace detail
} // namespace yagi::runend
