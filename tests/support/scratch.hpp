// Scratch directories of the tests: a fresh directory under the tests'
// temporary directory (TEST_TMPDIR, TMPDIR or /tmp) named after the running
// test (and the process, so that parallel runs do not meet), removed with
// everything in it at the end; optionally the working directory while it
// lives.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/temp_root.hpp"

namespace support {

namespace fs = std::filesystem;

// <tmp>/<prefix>-<suite>-<test>-<pid>-<n>, made afresh; n counts the
// directories of the process, so that a test may hold several at once
// (also from several threads). The temporary directory itself must exist:
// it is not created here, since nothing would remove it again.
inline fs::path fresh_test_dir(const std::string& prefix) {
  static std::atomic<unsigned> made{0};
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = prefix + "-" +
                     (info ? std::string(info->test_suite_name()) + "-" + info->name()
                           : std::string("outside-tests")) +
                     "-" + std::to_string(::getpid()) + "-" + std::to_string(made++);
  for (char& c : name)
    if (c == '/') c = '_';
  const fs::path dir = temp_root() / name;
  fs::remove_all(dir);
  fs::create_directory(dir);
  return dir;
}

class ScratchDir {
public:
  explicit ScratchDir(const std::string& prefix)
      : dir_(fresh_test_dir(prefix)) {}
  ~ScratchDir() {
    std::error_code ec;
    // A test may have taken the owner's rights away: give them back first.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  fs::path operator/(const std::string& f) const { return dir_ / f; }
  const fs::path& dir() const { return dir_; }

private:
  fs::path dir_;
};

// A scratch directory that is the working directory while it lives.
class InScratch : public ScratchDir {
public:
  explicit InScratch(const std::string& prefix)
      : ScratchDir(prefix), old_(fs::current_path()) {
    fs::current_path(dir());
  }
  ~InScratch() { fs::current_path(old_); }

private:
  fs::path old_;
};

} // namespace support
