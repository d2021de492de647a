// Unpacking of the printer's packed glyph format. A token is a head byte: bit 7 a run (else
// literal bytes), bits 3-6 the zero bytes before it (15: extension bytes follow), bits 0-2 the
// run length less 2 or the literal length less 1 (7: extension bytes follow). An extension is
// bytes of 255 added up, ended by a byte below 255. Zero bytes after the last token are not
// coded. The data comes from the job: every read is bounded by the input, every write by the
// output, and counts are kept in 64 bits (extension chains can be as long as the input).
#include "tools/jobdecode/jd_glyph.h"

#include <cstring>

namespace {

struct Reader {
  const uint8_t* in;
  size_t size;
  size_t at = 0;
  // The next byte; false at the end of the input.
  bool Next(uint8_t* b) {
    if (at >= size) return false;
    *b = in[at++];
    return true;
  }
  // A count of `base` plus its extension bytes when base is the field's largest value.
  bool Count(uint64_t base, uint64_t largest, uint64_t* count) {
    *count = base;
    if (base != largest) return true;
    for (uint8_t b = 255; b == 255;) {
      if (!Next(&b)) return false;
      *count += b;
    }
    return true;
  }
};

// Walks the tokens; writes into `out` when it is not null, else only checks. The packed bytes
// consumed, or -1.
int64_t Walk(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
  Reader r{in, in_size};
  uint64_t written = 0;
  // Every token writes at least one byte: a full output ends the walk, and bytes left over are
  // the caller's to report.
  while (r.at < in_size && written < out_size) {
    uint8_t head = 0;
    r.Next(&head);
    uint64_t zeros = 0, value = 0;
    if (!r.Count(head >> 3 & 15, 15, &zeros) || !r.Count(head & 7, 7, &value)) return -1;
    const bool run = head & 0x80;
    const uint64_t n = value + (run ? 2 : 1);
    const uint64_t room = out_size - written;
    if (zeros > room || n > room - zeros) return -1;
    written += zeros;  // the output starts zeroed
    if (run) {
      uint8_t b = 0;
      if (!r.Next(&b)) return -1;
      if (out) std::memset(out + written, b, n);
    } else {
      if (n > in_size - r.at) return -1;
      if (out) std::memcpy(out + written, in + r.at, n);
      r.at += n;
    }
    written += n;
  }
  return static_cast<int64_t>(r.at);
}

}  // namespace

int64_t JdUnpackGlyph(const uint8_t* in, size_t in_size, uint8_t* out, size_t out_size) {
  if ((!in && in_size) || (!out && out_size)) return -1;
  if (out_size) std::memset(out, 0, out_size);
  return Walk(in, in_size, out, out_size);
}

int64_t JdCheckPackedGlyph(const uint8_t* in, size_t in_size, uint64_t out_size) {
  if (!in && in_size) return -1;
  // Sizes past the address space cannot be written anyway; the walk only compares with them.
  if (out_size > SIZE_MAX) out_size = SIZE_MAX;
  return Walk(in, in_size, nullptr, static_cast<size_t>(out_size));
}
