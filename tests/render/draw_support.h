// Support of the drawing tests: the commands a test's calls left in a PDEV's command buffer,
// read back with the job decoder's own command reader (written from the format, not from the
// encoders), so every command a test counts is also checked: its length, its zero bytes, its
// structure; and the engine objects a test draws with.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "gr64/gr_pdev.h"
#include "gr64/gr_pool.h"
#include "gr64/gr_stream.h"
#include "gtest/gtest.h"
#include "tests/render/render_fixture.h"
#include "tools/jobdecode/jd_opcodes.h"
#include "vxp/eng.h"

namespace vrax_render_test {

// A place in the command buffer: what is reserved after it is "since the mark".
struct BufferMark {
  GrChunk* chunk;
  uint8_t* at;
};

inline BufferMark MarkBuffer(const GrJobWriter& w) { return {w.last, w.last->cursor}; }

// The bytes reserved since the mark, across chunks.
inline std::vector<uint8_t> BytesSince(BufferMark mark) {
  std::vector<uint8_t> bytes;
  for (GrChunk* c = mark.chunk; c; c = c->next) {
    const uint8_t* from = c == mark.chunk ? mark.at : c->Data();
    bytes.insert(bytes.end(), from, static_cast<const uint8_t*>(c->cursor));
  }
  return bytes;
}

struct Command {
  uint8_t opcode;
  std::vector<uint8_t> bytes;
};

// The commands in `bytes`; a command the decoder refuses fails the test.
inline std::vector<Command> ReadCommands(const std::vector<uint8_t>& bytes) {
  std::vector<Command> out;
  JdStream s;
  s.Reset(bytes.data());
  s.Append(0, bytes.size());
  for (uint64_t at = 0; at < bytes.size();) {
    JdCheck length = JdCommandLength(s, at);
    if (length.verdict != kJdOk) {
      ADD_FAILURE() << "command at " << at << " does not read: " << length.reason;
      break;
    }
    JdCheck body = JdCommandBody(s, at, length.length);
    if (body.verdict != kJdOk) {
      ADD_FAILURE() << "command at " << at << " is malformed: " << body.reason;
      break;
    }
    out.push_back(
        {bytes[at], std::vector<uint8_t>(bytes.begin() + static_cast<long>(at),
                                         bytes.begin() + static_cast<long>(at + length.length))});
    at += length.length;
  }
  return out;
}

inline std::vector<Command> CommandsSince(BufferMark mark) {
  return ReadCommands(BytesSince(mark));
}

inline std::vector<int> Opcodes(const std::vector<Command>& commands) {
  std::vector<int> ops;
  for (const Command& c : commands) ops.push_back(c.opcode);
  return ops;
}

// Leaves the current chunk too full for any command and makes the next pool allocation fail,
// so the next reservation fails; `room` bytes stay free (less than the command to refuse).
inline void StarveBuffer(GrJobWriter& w, uint32_t room) {
  size_t free_bytes = static_cast<size_t>(w.last->end - w.last->cursor);
  if (free_bytes > room) {
    uint8_t* filler = GrReserveCommand(&w, static_cast<uint32_t>(free_bytes - room));
    ASSERT_NE(filler, nullptr);
  }
  GrPoolFailAfter(1);
}

// Engine objects made by a test; Clear (from the fixture's TearDown) deletes them.
class EngObjects {
 public:
  ~EngObjects() { Clear(); }
  void Clear() {
    for (CLIPOBJ* c : clips_) EngDeleteClip(c);
    for (BRUSHOBJ* b : brushes_) VxpEngDeleteBrush(b);
    for (XFORMOBJ* x : xforms_) VxpEngDeleteXform(x);
    clips_.clear();
    brushes_.clear();
    xforms_.clear();
  }
  // A transform scaling x by m11 and y by m22.
  XFORMOBJ* Scale(float m11, float m22) {
    XFORML m{m11, 0.0f, 0.0f, m22, 0.0f, 0.0f};
    XFORMOBJ* x = VxpEngCreateXform(&m);
    EXPECT_NE(x, nullptr);
    if (x) xforms_.push_back(x);
    return x;
  }
  // A clip to the union of the rectangles: none trivial, one DC_RECT, more DC_COMPLEX.
  CLIPOBJ* Clip(const std::vector<RECTL>& rects) {
    CLIPOBJ* c = EngCreateClip();
    EXPECT_NE(c, nullptr);
    if (!c) return nullptr;
    clips_.push_back(c);
    EXPECT_TRUE(VxpEngSetClipRects(c, static_cast<ULONG>(rects.size()), rects.data()));
    return c;
  }
  BRUSHOBJ* Solid(ULONG color, ULONG rgb) {
    BRUSHOBJ* b = VxpEngCreateSolidBrush(color, rgb);
    EXPECT_NE(b, nullptr);
    if (b) brushes_.push_back(b);
    return b;
  }

 private:
  std::vector<CLIPOBJ*> clips_;
  std::vector<BRUSHOBJ*> brushes_;
  std::vector<XFORMOBJ*> xforms_;
};

// A PDEV of the sample printer to draw on, and the engine objects to draw with. Pool and engine
// failures armed by a test are disarmed at its end.
class DrawTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    pdev_ = EnablePdev();
    ASSERT_NE(pdev_, nullptr);
  }
  void TearDown() override {
    GrPoolFailAfter(0);
    VxpEngInjectFailure(0, 0, 0);
    eng_.Clear();
    RenderTest::TearDown();
  }
  // The opcodes the call left in the command buffer.
  std::vector<int> Sent(const std::function<void()>& call) {
    BufferMark mark = MarkBuffer(pdev_->writer);
    call();
    return Opcodes(CommandsSince(mark));
  }
  // Every byte the writer holds.
  std::vector<uint8_t> Held() const {
    const GrJobWriter& w = pdev_->writer;
    return BytesSince({w.first, w.first->Data()});
  }
  // The commands the writer holds, each checked by the job decoder.
  std::vector<std::vector<uint8_t>> Commands() const {
    std::vector<std::vector<uint8_t>> out;
    for (Command& c : ReadCommands(Held())) out.push_back(std::move(c.bytes));
    return out;
  }
  GrPdev* pdev_ = nullptr;
  EngObjects eng_;
};

}  // namespace vrax_render_test
