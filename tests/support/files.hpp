// Whole-file reads and writes and the record view of file bytes shared by
// the tests: records split at CR LF, the check that bytes end a record,
// the console's view of records and the error report read without its
// line breaks; the names in a directory. No test framework here: the fuzz harness uses it too.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace support {

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Names of the entries of a directory.
inline std::set<std::string> dir_entries(const std::filesystem::path& d) {
  std::set<std::string> s;
  for (const auto& e : std::filesystem::directory_iterator(d))
    s.insert(e.path().filename().string());
  return s;
}

// True when the bytes end with CR LF.
inline bool ends_crlf(const std::string& b) {
  return b.size() >= 2 && b.compare(b.size() - 2, 2, "\r\n") == 0;
}

// True when the bytes are whole CR LF records (or nothing at all).
inline bool whole_records(const std::string& b) {
  return b.empty() || ends_crlf(b);
}

// Records of file bytes split at CR LF; a last piece without its line end
// is kept too, and `complete` tells whether the bytes end with CR LF.
inline std::vector<std::string> split_records(const std::string& bytes,
                                              bool* complete = nullptr) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  bool done = true;
  while (pos < bytes.size()) {
    const std::size_t e = bytes.find("\r\n", pos);
    if (e == std::string::npos) {
      out.push_back(bytes.substr(pos));
      done = false;
      break;
    }
    out.push_back(bytes.substr(pos, e - pos));
    pos = e + 2;
  }
  if (complete) *complete = done;
  return out;
}

// Lines joined, each followed by CR LF.
inline std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (auto l : lines) {
    s += l;
    s += "\r\n";
  }
  return s;
}

// How the console shows records written to it: each record's first
// character is the line control (a blank: CR LF), an empty record is CR LF.
inline std::string console_of(const std::vector<std::string>& recs) {
  std::string s;
  for (const auto& r : recs) s += r.empty() ? "\r\n" : "\r\n" + r.substr(1);
  return s;
}

// The error report with its line ends taken out, so that a text that the
// 80-column wrapping split over two lines reads whole again.
inline std::string flat(const std::string& report) {
  std::string s;
  for (std::size_t i = 0; i < report.size(); ++i) {
    if (report[i] == '\r' && i + 1 < report.size() && report[i + 1] == '\n') {
      ++i;
      continue;
    }
    s += report[i];
  }
  return s;
}

} // namespace support
