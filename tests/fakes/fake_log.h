// The call log and the lock of a fake plug-in: entries are appended as "entry;" under the fake's
// one mutex and copied out by its FakeLog export. Header only: every fake compiles its own.
#pragma once

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "vxp/types.h"

namespace fake {

class CallLog {
 public:
  // The fake's state lock; take it around every touch of the fake's store.
  std::mutex& lock() { return lock_; }
  // Appends one entry (names, kinds, numbers and sizes only, never a value).
  void Add(const std::string& entry) {
    std::lock_guard<std::mutex> guard(lock_);
    text_ += entry;
    text_ += ';';
  }
  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    text_.clear();
  }
  // Copies at most size - 1 bytes and a terminator; returns the log's full length.
  DWORD Copy(char* out, DWORD size) {
    std::lock_guard<std::mutex> guard(lock_);
    if (out && size > 0) {
      size_t n = std::min<size_t>(text_.size(), size - 1);
      std::memcpy(out, text_.data(), n);
      out[n] = '\0';
    }
    return static_cast<DWORD>(text_.size());
  }

 private:
  std::mutex lock_;
  std::string text_;
};

// The ANSI form of a wide name for a log entry (characters above 0x7F become '?').
inline std::string Narrow(LPCWSTR text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

}  // namespace fake
