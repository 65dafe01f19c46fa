// Scratch directories of the tests: a fresh directory under the system's
// temporary directory named after the running test (and the process, so
// that parallel runs do not meet), removed with everything in it at the
// end; optionally the working directory while it lives.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace support {

namespace fs = std::filesystem;

// <tmp>/<prefix>-<suite>-<test>-<pid>, made afresh.
inline fs::path fresh_test_dir(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = prefix + "-" + info->test_suite_name() + "-" +
                     info->name() + "-" + std::to_string(::getpid());
  for (char& c : name)
    if (c == '/') c = '_';
  const fs::path dir = fs::temp_directory_path() / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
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
