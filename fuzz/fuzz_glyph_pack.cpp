// libFuzzer target: arbitrary bytes as a glyph bitmap, packed by the driver's packer and unpacked
// by the decoder's. A finding is any crash or sanitizer report (every output buffer is a heap
// block of exactly the capacity given, so a byte written past it is seen), and any broken
// promise of the packer: a packed glyph that does not unpack to exactly its bitmap from exactly
// its packed bytes, nothing packed for a bitmap that is not blank, a smaller capacity giving
// other bytes than a larger one, or a failure for a result that fits.
//
// Input: byte 0 the row bytes (1-64), byte 1 the rows (1-255), byte 2 the smaller capacity as a
// share of the bitmap's length (in 256ths); the rest is the bitmap, zero-filled when short.
// Seed: fuzz/seeds/glyph.seed (see fuzz/seeds/README.md), for example
//   mkdir corpus && cp fuzz/seeds/glyph.seed corpus/
//   fuzz_glyph_pack -max_len=8192 corpus
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "gr64/gr_glyphpack.h"
#include "tools/jobdecode/jd_glyph.h"

namespace {

constexpr size_t kDrawBytes = 3;
constexpr int32_t kMaxPacked = 0xFFFF;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// An exact-size heap block; none for a zero capacity, so not even one byte may be written.
std::unique_ptr<uint8_t[]> Block(size_t size) {
  return size ? std::make_unique<uint8_t[]>(size) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kDrawBytes) return 0;
  const uint32_t row_bytes = 1 + data[0] % 64;
  const uint32_t rows = 1 + data[1] % 255;
  const uint32_t share = data[2];
  const size_t length = static_cast<size_t>(row_bytes) * rows;
  std::unique_ptr<uint8_t[]> bitmap = Block(length);
  std::memset(bitmap.get(), 0, length);
  std::memcpy(bitmap.get(), data + kDrawBytes, std::min(length, size - kDrawBytes));
  const bool blank =
      std::all_of(bitmap.get(), bitmap.get() + length, [](uint8_t b) { return b == 0; });

  // The packed form with all the room it could need: the reference for the rest.
  const size_t roomy = 2 * length + 16;
  std::unique_ptr<uint8_t[]> reference = Block(roomy);
  const int32_t full = GrPackGlyph(bitmap.get(), length, reference.get(), roomy);
  Check(full == 0 ? blank : full > 0 && full <= kMaxPacked && !blank);
  if (full > 0) {
    std::unique_ptr<uint8_t[]> back = Block(length);
    std::memset(back.get(), 0xAA, length);
    Check(JdUnpackGlyph(reference.get(), static_cast<size_t>(full), back.get(), length) == full);
    Check(std::memcmp(back.get(), bitmap.get(), length) == 0);
  }

  // The packer's contract at the bitmap's own length and at a share of it.
  const size_t capacities[] = {length, length * share / 256};
  for (size_t capacity : capacities) {
    std::unique_ptr<uint8_t[]> out = Block(capacity);
    const int32_t r = GrPackGlyph(bitmap.get(), length, out.get(), capacity);
    // The bits' packer says "send unpacked" (0) exactly when the plain one fails or is blank.
    std::unique_ptr<uint8_t[]> bits_out = Block(capacity);
    const int32_t bits = GrPackGlyphBits(bitmap.get(), bits_out.get(), capacity, rows, row_bytes);
    Check(bits == (r == kGrPackFailed ? 0 : r));
    if (r == kGrPackFailed) {
      Check(static_cast<size_t>(full) > capacity);
      continue;
    }
    Check(r == full);
    if (r > 0) Check(std::memcmp(out.get(), reference.get(), static_cast<size_t>(r)) == 0);
  }
  return 0;
}
