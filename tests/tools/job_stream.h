// Builds job streams byte by byte for the decoder's tests and its fuzz seed: records with their
// framing and printer commands with their fields, written from the format (never through the
// renderer's encoders, which the decoder is there to check).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace job_test {

using Bytes = std::vector<uint8_t>;

inline void Put(Bytes& b, size_t at, uint64_t value, int width) {
  if (b.size() < at + width) b.resize(at + width);
  for (int i = 0; i < width; ++i) b[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// One printer command: opcode at byte 0, fields put at their offsets, zero elsewhere.
struct Cmd {
  Bytes b;
  Cmd(uint8_t op, size_t length) : b(length) { b[0] = op; }
  Cmd& U8(size_t at, uint8_t v) { return Put(b, at, v, 1), *this; }
  Cmd& U16(size_t at, uint16_t v) { return Put(b, at, v, 2), *this; }
  Cmd& U32(size_t at, uint32_t v) { return Put(b, at, v, 4), *this; }
};

inline Cmd BeginPage(uint32_t width, uint32_t length, uint16_t xres, uint16_t yres) {
  return Cmd(96, 16).U32(4, width).U32(8, length).U16(12, xres).U16(14, yres);
}
inline Cmd EndPage() { return Cmd(97, 4); }

// Colours: the foreground, then the background (flag 0x08) and a third colour (flag 0x10).
inline Cmd Colours(uint8_t flags) {
  size_t n = 1 + !!(flags & 0x08) + !!(flags & 0x10);
  size_t length = (4 + 3 * n + 3) & ~size_t{3};
  Cmd c(48, length);
  c.U8(1, static_cast<uint8_t>(length)).U8(2, flags);
  for (size_t i = 0; i < 3 * n; ++i) c.U8(4 + i, static_cast<uint8_t>(0x10 + i));
  return c;
}

// A 16 x 16 one-bit pattern brush: 32 pattern bytes, 40 bytes in all.
inline Cmd Brush16() {
  Cmd c(64, 40);
  c.U8(1, 0x80).U8(2, 16).U8(3, 1).U16(4, 32);
  for (size_t i = 0; i < 32; ++i) c.U8(6 + i, 0xA5);
  return c;
}

// A font select for `name` (no zero in it): the name rounded up to even bytes, a zero byte,
// the length rounded down to 4.
inline Cmd FontSelect(const std::string& name) {
  size_t copied = (name.size() + 1) & ~size_t{1};
  size_t length = (copied + 28) & ~size_t{3};
  Cmd c(80, length);
  c.U16(14, static_cast<uint16_t>(length));
  for (size_t i = 0; i < name.size(); ++i) c.U8(24 + i, static_cast<uint8_t>(name[i]));
  return c;
}

// A path command (17 or 18) of one subpath from (1, 2) with the given segment tags (0 a line,
// 1 a Bezier).
inline Cmd Path(uint8_t op, const std::vector<int>& tags) {
  Bytes body;
  size_t at = 0;
  Put(body, at, tags.size(), 4);
  Put(body, at + 4, 1, 4);
  Put(body, at + 8, 2, 4);
  at += 12;
  for (int tag : tags) {
    Put(body, at, static_cast<uint32_t>(tag), 4);
    size_t size = tag == 1 ? 28 : 12;
    for (size_t i = 4; i < size; i += 4) Put(body, at + i, 100 + i, 4);
    at += size;
  }
  Cmd c(op, 28 + body.size());
  c.U8(2, 1).U32(4, static_cast<uint32_t>(28 + body.size())).U32(16, 300).U32(20, 400);
  c.U32(24, 64);
  for (size_t i = 0; i < body.size(); ++i) c.U8(28 + i, body[i]);
  return c;
}

// A one-bit image 16 pixels wide and 2 rows high: 64-byte header (the 2-colour palette at 56,
// rows from 62), 4 row bytes per row.
inline Cmd Image1Bit() {
  Cmd c(32, 72);
  c.U32(4, 72).U32(16, 16).U32(20, 2).U32(32, 16).U32(36, 2).U32(48, 16).U32(52, 2);
  for (size_t i = 0; i < 3; ++i) c.U8(59 + i, 0xFF);  // palette: black, white
  for (size_t i = 62; i < 70; ++i) c.U8(i, static_cast<uint8_t>(0x0F + i));
  return c;
}

inline Bytes Join(const std::vector<Cmd>& cmds) {
  Bytes out;
  for (const Cmd& c : cmds) out.insert(out.end(), c.b.begin(), c.b.end());
  return out;
}

// A job stream under construction; `body` tells where the last record's body began.
struct Job {
  Bytes b;
  size_t body = 0;
  Job& Rec(uint8_t type, const Bytes& data) { return Framed(type, data, data.size()); }
  Job& Rec(uint8_t type, const std::string& text) {
    return Rec(type, Bytes(text.begin(), text.end()));
  }
  Job& Data(const std::vector<Cmd>& cmds) { return Rec(245, Join(cmds)); }
  // A record whose length field says `length`, whatever follows.
  Job& Framed(uint8_t type, const Bytes& data, uint64_t length) {
    size_t at = b.size();
    Put(b, at, type, 1);
    Put(b, at + 4, length, 4);
    body = b.size();
    b.insert(b.end(), data.begin(), data.end());
    return *this;
  }
  // The records that open a first page: job header, page header, its end record.
  Job& OpenPage() {
    return Rec(243, std::string("@PJL SET A = 1\r\n")).Rec(244, std::string("P")).Rec(240, Bytes());
  }
  size_t Size() const { return b.size(); }
};

// The fuzz seed: a small clean job with one command of each common kind, the image split over
// two page-data records.
inline Bytes SeedJob() {
  Job j;
  j.OpenPage();
  Cmd image = Image1Bit();
  Bytes first(image.b.begin(), image.b.begin() + 64), rest(image.b.begin() + 64, image.b.end());
  Bytes cmds = Join({BeginPage(4760, 6814, 600, 600), Colours(0x19), Brush16(),
                     Path(18, {0, 0, 0}), FontSelect("ABCDE")});
  cmds.insert(cmds.end(), first.begin(), first.end());
  j.Rec(245, cmds).Rec(245, rest).Data({EndPage()}).Rec(241, std::string("@PJL EOJ\r\n"));
  return j.b;
}

}  // namespace job_test
