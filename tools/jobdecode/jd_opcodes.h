// The printer commands of the page data: one table (opcode, name, how the length is known, the
// bytes written 0) and the checks of one command over the page's command stream. The stream is
// the bodies of a page's page-data records joined: a command may begin in one record and end in
// a later one, so commands are read through JdStream and never by pointer into a record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The command stream of one page: the page-data bodies in order, mapped to file offsets.
class JdStream {
 public:
  void Reset(const uint8_t* data) {
    data_ = data;
    segs_.clear();
    end_ = 0;
    last_ = 0;
  }
  // Appends a record body of `len` bytes that starts at `file_offset`.
  void Append(uint64_t file_offset, uint64_t len);
  uint64_t End() const { return end_; }  // stream bytes present so far
  uint8_t U8(uint64_t at) const { return data_[FileOffset(at)]; }
  uint16_t U16(uint64_t at) const { return static_cast<uint16_t>(U8(at) | U8(at + 1) << 8); }
  uint32_t U32(uint64_t at) const {
    return static_cast<uint32_t>(U16(at)) | static_cast<uint32_t>(U16(at + 2)) << 16;
  }
  // The file offset of stream byte `at`; at End() or beyond, the offset just past the last byte.
  uint64_t FileOffset(uint64_t at) const;

 private:
  struct Seg {
    uint64_t stream_start, file_offset, len;
  };
  const uint8_t* data_ = nullptr;
  std::vector<Seg> segs_;
  uint64_t end_ = 0;
  mutable size_t last_ = 0;  // the segment of the previous lookup: reads mostly move forward
};

// The outcome of a check: kJdNeedMore (the stream ends before the bytes the check needs),
// kJdOk, or kJdBad with the offset (from the command's first byte) and the reason.
enum JdVerdict { kJdOk, kJdNeedMore, kJdBad };

struct JdCheck {
  JdVerdict verdict = kJdOk;
  uint64_t length = 0;  // kJdOk of JdCommandLength: the command's length
  uint64_t need = 0;    // kJdNeedMore: bytes needed from the command's first byte
  uint64_t at = 0;      // kJdBad
  std::string reason;
};

// Reads the length of the command at stream offset `start` from its first bytes, and checks it
// (fixed part, multiple of 4, the length field against the contents that size it).
JdCheck JdCommandLength(const JdStream& s, uint64_t start);
// Checks a whole command of `length` bytes (all present): bytes written 0, padding, flag values,
// the path structure. Reports the fault at the lowest offset.
JdCheck JdCommandBody(const JdStream& s, uint64_t start, uint64_t length);

// Opcodes whose fields the listing shows today.
constexpr uint8_t kJdOpBeginPage = 96;
constexpr uint8_t kJdOpEndPage = 97;
