// Helpers of the image and blit tests: engine bitmaps made and released by a test, the page data
// a PDEV wrote, cut into commands where the job decoder reads their lengths, and the fields of
// an image command.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "gr64/gr_pdev.h"
#include "gr64/gr_pool.h"
#include "gr64/gr_stream.h"
#include "gtest/gtest.h"
#include "tests/render/render_fixture.h"
#include "tools/jobdecode/jd_opcodes.h"
#include "vxp/eng.h"

namespace vrax_render_test {

using Bytes = std::vector<uint8_t>;

// An engine bitmap in engine memory (or over `bits`), locked for the test, deleted after it.
class TestBitmap {
 public:
  TestBitmap(LONG width, LONG height, ULONG format, bool top_down = true, void* bits = nullptr,
             LONG stride = 0) {
    handle_ = reinterpret_cast<HSURF>(EngCreateBitmap(
        SIZEL{width, height}, stride, format, top_down ? BMF_TOPDOWN : 0, bits));
    so_ = handle_ ? EngLockSurface(handle_) : nullptr;
    if (so_ && !bits) std::memset(so_->pvBits, 0, so_->cjBits);
  }
  ~TestBitmap() {
    if (so_) EngUnlockSurface(so_);
    if (handle_) EngDeleteSurface(handle_);
  }
  TestBitmap(const TestBitmap&) = delete;
  TestBitmap& operator=(const TestBitmap&) = delete;

  SURFOBJ* so() const { return so_; }
  uint8_t* Row(LONG y) const {
    return static_cast<uint8_t*>(so_->pvScan0) + static_cast<ptrdiff_t>(y) * so_->lDelta;
  }
  // 24-bit pixel as stored: blue, green, red.
  void Set24(LONG x, LONG y, uint8_t b, uint8_t g, uint8_t r) const {
    uint8_t* p = Row(y) + 3 * x;
    p[0] = b;
    p[1] = g;
    p[2] = r;
  }

 private:
  HSURF handle_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

// A translation table built by the test (the engine only sees it where formats match).
struct TestXlate {
  explicit TestXlate(std::vector<ULONG> entries, FLONG flags = XO_TABLE)
      : table(std::move(entries)) {
    xlate.flXlate = flags;
    xlate.cEntries = static_cast<ULONG>(table.size());
    xlate.pulXlate = table.data();
  }
  std::vector<ULONG> table;
  XLATEOBJ xlate{};
};

// The fields of an image command (command 32) and the bytes after its 56-byte header.
struct ImageCommand {
  uint8_t byte1 = 0, byte2 = 0, byte3 = 0;
  uint32_t length = 0;
  int32_t rect[4] = {};
  int32_t sx = 0, sy = 0;
  uint32_t width = 0, rows = 0;
  int32_t dx = 0, dy = 0, dw = 0, dh = 0;
  Bytes after;  // palette and rows
};

inline uint32_t U32At(const Bytes& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

inline ImageCommand ReadImage(const Bytes& c) {
  ImageCommand m;
  if (c.size() < 56 || c[0] != 32) {
    ADD_FAILURE() << "not an image command";
    return m;
  }
  m.byte1 = c[1];
  m.byte2 = c[2];
  m.byte3 = c[3];
  m.length = U32At(c, 4);
  for (int i = 0; i < 4; ++i) m.rect[i] = static_cast<int32_t>(U32At(c, 8 + 4 * i));
  m.sx = static_cast<int32_t>(U32At(c, 24));
  m.sy = static_cast<int32_t>(U32At(c, 28));
  m.width = U32At(c, 32);
  m.rows = U32At(c, 36);
  m.dx = static_cast<int32_t>(U32At(c, 40));
  m.dy = static_cast<int32_t>(U32At(c, 44));
  m.dw = static_cast<int32_t>(U32At(c, 48));
  m.dh = static_cast<int32_t>(U32At(c, 52));
  m.after.assign(c.begin() + 56, c.end());
  return m;
}

// Writes the command buffer out to the fake and returns what it received since `from` (an
// index into its calls): the page-data bodies joined and cut into commands by the lengths the
// job decoder reads.
inline std::vector<Bytes> PageCommands(GrJobWriter* w, FakeSpool& fake, size_t from = 0) {
  std::vector<Bytes> out;
  if (!GrFlushCommandBuffer(w)) {
    ADD_FAILURE() << "the page data could not be written";
    return out;
  }
  Bytes joined;
  for (size_t i = from; i < fake.calls.size(); ++i)
    joined.insert(joined.end(), fake.calls[i].begin(), fake.calls[i].end());
  Bytes stream;
  for (size_t at = 0; at + 8 <= joined.size();) {
    const uint32_t n = U32At(joined, at + 4);
    if (joined[at] != kGrRecPageData || at + 8 + n > joined.size()) {
      ADD_FAILURE() << "not a page-data record at " << at;
      return out;
    }
    stream.insert(stream.end(), joined.begin() + at + 8, joined.begin() + at + 8 + n);
    at += 8 + n;
  }
  JdStream s;
  s.Reset(stream.data());
  s.Append(0, stream.size());
  for (uint64_t at = 0; at < stream.size();) {
    const JdCheck c = JdCommandLength(s, at);
    if (c.verdict != kJdOk || c.length == 0 || at + c.length > stream.size()) {
      ADD_FAILURE() << "the decoder cannot cut a command at " << at << ": " << c.reason;
      return out;
    }
    out.emplace_back(stream.begin() + at, stream.begin() + at + c.length);
    at += c.length;
  }
  return out;
}

// A PDEV of a colour job on a colour machine (24-bit images are not turned grey) in vector
// mode, its writer bound to the fake; engine and pool failures injected by a test are stopped.
class ImagePdevTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    pdev_ = EnablePdev();
    ASSERT_NE(pdev_, nullptr);
    pdev_->color = kGrColorColour;
    pdev_->colorMachine = 1;
    pdev_->rasterMode = 0;
    BindFake(pdev_->writer);
  }
  void TearDown() override {
    VxpEngInjectFailure(0, 0, 0);
    GrPoolFailAfter(0);
    RenderTest::TearDown();
  }
  // The commands written since the last look.
  std::vector<Bytes> Commands() {
    std::vector<Bytes> commands = PageCommands(&pdev_->writer, fake_);
    fake_.calls.clear();
    return commands;
  }
  GrPdev* pdev_ = nullptr;
};

}  // namespace vrax_render_test
