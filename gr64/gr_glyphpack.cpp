// Glyph bitmap packing: zero bytes are skipped and counted, repeated bytes become runs, the rest
// goes as literals. Every token is a head byte (bit 7 run, bits 3-6 zeros skipped before it up
// to 15, bits 0-2 the run length less 2 or the literal length less 1, up to 7), the extension
// bytes of the zero count and of the length (255 while at least 255 is left, then one byte
// 0-254), then the run's byte or the literal's bytes. Trailing zero bytes give nothing.
// Owns no state and never reads the PDEV or the platform: the fuzz target links this file alone.
// Never writes a byte at or past the capacity; a result that would not fit the printer's 16-bit
// count is a failure like a full buffer.
#include "gr64/gr_glyphpack.h"

#include <algorithm>

namespace {

constexpr size_t kMaxInput = 0x7FFFFFFF;  // lengths are signed 32-bit in the commands
constexpr size_t kMaxPacked = 0xFFFF;     // the packed length field of the glyph commands
constexpr size_t kZeroField = 15;         // largest zero count in the head byte
constexpr size_t kLengthField = 7;        // largest length value in the head byte
constexpr uint8_t kRunBit = 0x80;

// The bytes of a literal that starts at `at`: its first byte always, then up to a zero byte, a
// run of four, or a run of three followed by a zero (both better sent as a run).
size_t LiteralLength(const uint8_t* in, size_t length, size_t at) {
  size_t p = at + 1;
  for (; p < length; ++p) {
    const uint8_t b = in[p];
    if (b == 0) break;
    if (p + 3 < length && in[p + 1] == b && in[p + 2] == b && (in[p + 3] == b || in[p + 3] == 0))
      break;
  }
  return p - at;
}

}  // namespace

int32_t GrPackGlyph(const uint8_t* in, size_t in_length, uint8_t* out, size_t capacity) {
  if (in_length > kMaxInput || (!in && in_length) || (!out && capacity)) return kGrPackFailed;
  // A packed length above the 16-bit field fails the same way as a full buffer, so the
  // capacity used is never more than that; it also bounds the work on a huge glyph.
  const size_t limit = std::min(capacity, kMaxPacked);
  size_t written = 0;
  auto emit = [&](uint8_t b) {
    if (written >= limit) return false;
    out[written++] = b;
    return true;
  };
  auto emit_extension = [&](size_t rest) {
    for (; rest >= 255; rest -= 255)
      if (!emit(255)) return false;
    return emit(static_cast<uint8_t>(rest));
  };

  size_t i = 0;
  for (;;) {
    size_t zeros = 0;
    while (i < in_length && in[i] == 0) ++i, ++zeros;
    if (i == in_length) break;

    const uint8_t b = in[i];
    const bool run = i + 2 < in_length && in[i + 1] == b && in[i + 2] == b;
    size_t n = 3;
    if (run) {
      while (i + n < in_length && in[i + n] == b) ++n;
    } else {
      n = LiteralLength(in, in_length, i);
    }
    const size_t value = run ? n - 2 : n - 1;
    const uint8_t head = static_cast<uint8_t>((run ? kRunBit : 0) |
                                              (std::min(zeros, kZeroField) << 3) |
                                              std::min(value, kLengthField));
    if (!emit(head)) return kGrPackFailed;
    if (zeros >= kZeroField && !emit_extension(zeros - kZeroField)) return kGrPackFailed;
    if (value >= kLengthField && !emit_extension(value - kLengthField)) return kGrPackFailed;
    if (run) {
      if (!emit(b)) return kGrPackFailed;
    } else {
      if (n > limit - written) return kGrPackFailed;
      std::copy(in + i, in + i + n, out + written);
      written += n;
    }
    i += n;
  }
  return static_cast<int32_t>(written);
}

int32_t GrPackGlyphBits(const uint8_t* bits, uint8_t* out, size_t capacity, uint32_t rows,
                        uint32_t row_bytes) {
  const uint64_t length = static_cast<uint64_t>(rows) * row_bytes;
  if (length > kMaxInput) return 0;
  const int32_t packed = GrPackGlyph(bits, static_cast<size_t>(length), out, capacity);
  return packed == kGrPackFailed ? 0 : packed;  // 0: send the bits as they are
}
