// Shared by the stand-in fuzz targets: a fresh temporary machine for the process, a file put in
// place the way a rewrite by another process would put it (temporary file + rename, so the
// readers' caches see a new file every time), and small numbers drawn from the front of an
// input for buffer sizes and indexes.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vxp/machine.h"

namespace fuzz {

inline std::string MakeMachine(const char* pattern_prefix) {
  std::string pattern = std::string("/tmp/") + pattern_prefix + ".XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr || !VxpCreateMachine(pattern.c_str())) std::abort();
  VxpSetMachineRoot(pattern.c_str());
  return pattern;
}

inline void PutFile(const std::string& path, const uint8_t* data, size_t size) {
  std::string tmp = path + ".fuzz";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  size_t put = 0;
  while (put < size) {
    ssize_t n = ::write(fd, data + put, size - put);
    if (n <= 0) std::abort();
    put += static_cast<size_t>(n);
  }
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) std::abort();
}

// The first bytes of an input as small numbers; 0 once they run out.
class Draw {
 public:
  Draw(const uint8_t*& data, size_t& size, size_t count)
      : bytes_(data), count_(count < size ? count : size) {
    data += count_;
    size -= count_;
  }
  unsigned Next() { return at_ < count_ ? bytes_[at_++] : 0; }

 private:
  const uint8_t* bytes_;
  size_t count_;
  size_t at_ = 0;
};

}  // namespace fuzz
