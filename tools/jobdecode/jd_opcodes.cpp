// The printer-command table and the checks of one command. Lengths are computed in 64 bits from
// the fields that size a command and compared with its length field; a command is only read in
// full once all its bytes are in the stream. Image rows, glyph data, pattern bytes and path
// coordinates are payload and not checked byte by byte (image rows carry stride padding that may
// be anything).
#include "tools/jobdecode/jd_opcodes.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/jobdecode/jd_glyph.h"
#include "tools/jobdecode/jd_reader.h"

namespace {

// One row per opcode; every check and the listing read it.
struct OpInfo {
  uint8_t op;
  const char* name;
  uint8_t fixed;   // the length of a fixed-size command, else 0
  uint8_t header;  // bytes that must be present before the length is known
  uint64_t zero;   // bit i: byte i is written 0 (the "0" and "reserved" bytes of the layout)
};

constexpr uint64_t Z(int from, int to) {  // bits from..to
  uint64_t m = 0;
  for (int i = from; i <= to; ++i) m |= uint64_t{1} << i;
  return m;
}

constexpr OpInfo kOps[] = {
    {16, "rectangle", 0, 8, Z(1, 1) | Z(3, 3)},
    {17, "path", 0, 8, Z(1, 1) | Z(3, 3)},
    {18, "path of lines", 0, 8, Z(1, 1) | Z(3, 3)},
    {32, "image", 0, 40, 0},
    {48, "colours", 0, 4, Z(3, 3)},
    {49, "raster op", 4, 4, Z(2, 3)},
    {50, "background", 4, 4, Z(2, 3)},
    {51, "line width", 8, 8, 0},
    {52, "dash offset", 4, 4, Z(2, 3)},
    {53, "end cap", 4, 4, Z(2, 3)},
    {54, "join", 8, 8, Z(2, 3)},
    {55, "clip reset", 4, 4, Z(1, 3)},
    {64, "brush", 0, 8, 0},
    {80, "font select", 0, 16, Z(1, 1) | Z(16, 19)},
    {81, "character", 0, 8, Z(1, 1) | Z(3, 3) | Z(34, 35)},
    {82, "string", 0, 36, Z(1, 1) | Z(3, 3) | Z(34, 35)},
    {83, "glyph", 0, 56, Z(1, 1) | Z(3, 3) | Z(56, 59) | Z(63, 63)},
    {84, "glyph define", 0, 12, Z(1, 1) | Z(3, 3) | Z(20, 23) | Z(27, 27)},
    {85, "glyph string", 0, 36, Z(1, 1) | Z(3, 3) | Z(34, 35)},
    {86, "download font", 0, 16, Z(3, 3) | Z(16, 19) | Z(24, 31)},
    {87, "glyph once", 0, 56, Z(1, 1) | Z(3, 3) | Z(56, 59) | Z(63, 63)},
    {96, "begin page", 16, 16, Z(1, 3)},
    {97, "end page", 4, 4, Z(1, 3)},
};

const OpInfo* FindOp(uint8_t op) {
  for (const OpInfo& o : kOps)
    if (o.op == op) return &o;
  return nullptr;
}

constexpr uint64_t Up4(uint64_t n) { return (n + 3) & ~uint64_t{3}; }

// Collects the faults of one command and keeps the one at the lowest offset: the reader reports
// the first byte it could not follow, whatever order the checks run in.
class Faults {
 public:
  Faults(const JdStream& s, uint64_t start, uint8_t op) : s_(s), start_(start), op_(op) {}
  uint8_t U8(uint64_t at) const { return s_.U8(start_ + at); }
  uint16_t U16(uint64_t at) const { return s_.U16(start_ + at); }
  uint32_t U32(uint64_t at) const { return s_.U32(start_ + at); }
  int32_t I32(uint64_t at) const { return static_cast<int32_t>(U32(at)); }
  void Add(uint64_t at, std::string reason) {
    if (bad_ && at >= at_) return;
    bad_ = true;
    at_ = at;
    reason_ = std::move(reason);
  }
  // The zero bytes of the table below `limit`.
  void Zeros(uint64_t mask, uint64_t limit) {
    for (uint64_t i = 0; i < 64 && i < limit; ++i)
      if ((mask >> i & 1) && U8(i) != 0)
        Add(i, JdFormat("reserved byte not zero (command %u, byte %llu)", op_,
                        static_cast<unsigned long long>(i)));
  }
  // Padding: bytes [from, to) are 0.
  void Padding(uint64_t from, uint64_t to) {
    for (uint64_t i = from; i < to; ++i)
      if (U8(i) != 0) {
        Add(i, JdFormat("padding byte not zero (command %u, byte %llu)", op_,
                        static_cast<unsigned long long>(i)));
        return;
      }
  }
  void LengthField(uint64_t at, uint64_t found, uint64_t expected) {
    if (found != expected)
      Add(at, JdFormat("command %u length %llu, its contents make %llu", op_,
                       static_cast<unsigned long long>(found),
                       static_cast<unsigned long long>(expected)));
  }
  void Value(uint64_t at, bool ok, const char* what) {
    if (!ok) Add(at, JdFormat("command %u: %s %u not allowed", op_, what, U8(at)));
  }
  JdCheck Result(uint64_t length) const {
    JdCheck c;
    if (bad_) {
      c.verdict = kJdBad;
      c.at = at_;
      c.reason = reason_;
    } else {
      c.length = length;
    }
    return c;
  }
  uint8_t op() const { return op_; }

 private:
  const JdStream& s_;
  uint64_t start_;
  uint8_t op_;
  bool bad_ = false;
  uint64_t at_ = 0;
  std::string reason_;
};

// A variable length read from the command: at least `min`, a multiple of 4.
void VariableLength(Faults& f, uint64_t at, uint64_t length, uint64_t min) {
  if (length < min || length % 4 != 0)
    f.Add(at,
          JdFormat("command %u length %llu: not a multiple of 4 of at least %llu", f.op(),
                   static_cast<unsigned long long>(length), static_cast<unsigned long long>(min)));
}

// Subpaths from `from` that fill the command exactly up to `to`: u32 segment count, a start
// point, then the segments (tag 0: a line to one point, 12 bytes; tag 1: a Bezier, 28 bytes).
// Returns the number of Bezier segments, or -1 after a fault.
int64_t Subpaths(Faults& f, uint64_t from, uint64_t to, bool beziers_allowed) {
  int64_t beziers = 0;
  uint64_t p = from;
  while (p < to) {
    if (to - p < 12) {
      f.Add(p, JdFormat("command %u: subpath cut short by the command's end", f.op()));
      return -1;
    }
    uint64_t head = p;
    uint32_t count = f.U32(p);
    p += 12;
    // Bounded by the bytes: every segment takes at least 12 of them.
    for (uint32_t i = 0; i < count; ++i) {
      if (to - p < 4) {
        f.Add(head, JdFormat("command %u: %u segments announced, the command ends after %u", f.op(),
                             count, i));
        return -1;
      }
      int32_t tag = f.I32(p);
      uint64_t size = tag == 0 ? 12 : tag == 1 ? 28 : 0;
      if (size == 0 || (tag == 1 && !beziers_allowed)) {
        f.Add(p, JdFormat("command %u: segment tag %d not allowed", f.op(), tag));
        return -1;
      }
      if (to - p < size) {
        f.Add(p, JdFormat("command %u: segment overruns the command", f.op()));
        return -1;
      }
      beziers += tag;
      p += size;
    }
  }
  return beziers;
}

// The face name of a font select at `name`: a zero byte ends it, the rest is 0, and the length is
// the name's bytes rounded up to even plus the fixed part, rounded down to 4.
void FaceName(Faults& f, uint64_t name, uint64_t length) {
  uint64_t zero = name;
  while (zero < length && f.U8(zero) != 0) ++zero;
  if (zero == length) {
    f.Add(length - 1, JdFormat("command %u: face name without its zero byte", f.op()));
    return;
  }
  f.Padding(zero, length);
  uint64_t copied = (zero - name + 1) & ~uint64_t{1};
  f.LengthField(14, length, (copied + name + 4) & ~uint64_t{3});
}

// A glyph's data of `data` bytes at `at`: plain rows of (width + 7) / 8 bytes, or packed rows
// that unpack to exactly that size and use every data byte.
void GlyphData(Faults& f, uint64_t at, uint64_t data, uint64_t length_at, uint32_t width,
               uint32_t height, uint8_t compression) {
  const uint64_t size = uint64_t{height} * ((uint64_t{width} + 7) / 8);
  if (compression == kJdGlyphPlain) {
    if (data != size)
      f.Add(length_at, JdFormat("command %u: %llu data bytes, a %u x %u glyph has %llu", f.op(),
                                static_cast<unsigned long long>(data), width, height,
                                static_cast<unsigned long long>(size)));
    return;
  }
  if (compression != kJdGlyphPacked) return;  // refused by the flags check
  std::vector<uint8_t> packed(data);            // bytes present in the stream
  for (uint64_t i = 0; i < data; ++i) packed[i] = f.U8(at + i);
  const int64_t used = JdCheckPackedGlyph(packed.data(), packed.size(), size);
  if (used < 0)
    f.Add(at, JdFormat("command %u: packed data does not unpack into a %u x %u glyph", f.op(),
                       width, height));
  else if (static_cast<uint64_t>(used) != data)
    f.Add(at + static_cast<uint64_t>(used),
          JdFormat("command %u: %llu packed bytes left over after the glyph", f.op(),
                   static_cast<unsigned long long>(data - static_cast<uint64_t>(used))));
}

}  // namespace

uint64_t JdGlyphKey(uint64_t font, uint16_t code, uint8_t flags) {
  return font << 24 | uint64_t{code} << 8 | (flags & (kJdGlyphChars | kJdGlyphIndices));
}

uint64_t JdPageFonts::Select(const JdStream& s, uint64_t at, uint64_t length) {
  std::string bytes(length, '\0');  // a u16 length: at most 64 KiB
  for (uint64_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(s.U8(at + i));
  return numbers_.try_emplace(std::move(bytes), numbers_.size() + 1).first->second;
}

std::string JdFormat(const char* fmt, ...) {
  char buf[160];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

const char* JdOpcodeName(uint8_t opcode) {
  const OpInfo* o = FindOp(opcode);
  return o ? o->name : "?";
}

void JdStream::Append(uint64_t file_offset, uint64_t len) {
  if (len == 0) return;
  segs_.push_back({end_, file_offset, len});
  end_ += len;
}

uint64_t JdStream::FileOffset(uint64_t at) const {
  if (segs_.empty()) return 0;
  if (at >= end_) return segs_.back().file_offset + segs_.back().len;  // just past the last byte
  if (at < segs_[last_].stream_start) {
    // Back to a command's start: find its segment by halving.
    size_t lo = 0, hi = last_;
    while (lo < hi) {
      size_t mid = (lo + hi + 1) / 2;
      if (segs_[mid].stream_start <= at) lo = mid; else hi = mid - 1;
    }
    last_ = lo;
  }
  while (at >= segs_[last_].stream_start + segs_[last_].len) ++last_;
  return segs_[last_].file_offset + (at - segs_[last_].stream_start);
}

void JdStream::Copy(uint64_t at, uint64_t n, uint8_t* out) const {
  if (n == 0) return;  // out may be null then
  if (at > end_ || n > end_ - at) {  // past the stream's end: zeros, never bytes beyond it
    const uint64_t present = at < end_ ? end_ - at : 0;
    std::memset(out + present, 0, n - present);
    n = present;
  }
  while (n > 0) {
    const uint64_t from = FileOffset(at);  // also moves last_ to the segment of `at`
    const Seg& seg = segs_[last_];
    const uint64_t piece = std::min(n, seg.stream_start + seg.len - at);
    std::memcpy(out, data_ + from, piece);
    out += piece, at += piece, n -= piece;
  }
}

JdCheck JdCommandLength(const JdStream& s, uint64_t start) {
  uint64_t avail = s.End() - start;
  uint8_t op = s.U8(start);
  const OpInfo* info = FindOp(op);
  JdCheck c;
  if (!info) {
    c.verdict = kJdBad;
    c.reason = JdFormat("unknown opcode %u", op);
    return c;
  }
  if (avail < info->header) {
    c.verdict = kJdNeedMore;
    c.need = info->header;
    return c;
  }
  Faults f(s, start, op);
  f.Zeros(info->zero, info->header);
  uint64_t length = info->fixed;
  switch (op) {
    case 16:
      length = f.U8(2) == 5 || f.U8(2) == 6 ? 24 : 40;
      f.LengthField(4, f.U32(4), length);
      break;
    case 17:
    case 18:
      length = f.U32(4);
      VariableLength(f, 4, length, 28);
      break;
    case 32: {
      uint8_t format = f.U8(2);
      uint64_t bpp = 24, palette = 0;
      switch (format & 0x0F) {
        case 0: bpp = 1; palette = 6; break;
        case 1: bpp = 4; palette = 48; break;
        case 2: bpp = 8; palette = 768; break;
        default: break;
      }
      if (format & 0x20) palette = 0;  // no palette follows
      uint64_t row_bytes = (f.U32(32) * bpp + 31) / 32 * 4;
      uint64_t rows = f.U32(36);
      uint64_t header = Up4(56 + palette);
      // A u32 length field cannot hold more; stop before the product can wrap.
      if (rows != 0 && row_bytes > UINT32_MAX / rows)
        length = UINT64_MAX;
      else
        length = header + row_bytes * rows;
      if (f.U32(4) != length)
        f.Add(4,
              JdFormat("command 32 length %u, its header makes %s", f.U32(4),
                       length == UINT64_MAX ? "more than 4 GiB" : std::to_string(length).c_str()));
      break;
    }
    case 48: {
      uint8_t flags = f.U8(2);
      length = Up4(4 + 3 * (1 + !!(flags & 0x08) + !!(flags & 0x10)));
      f.LengthField(1, f.U8(1), length);
      break;
    }
    case 64:
      length = (f.U16(4) + 9u) & ~3u;
      break;
    case 80:
      length = f.U16(14);
      VariableLength(f, 14, length, 28);
      break;
    case 86:
      length = f.U16(14);
      VariableLength(f, 14, length, 36);
      break;
    case 81:
      f.Value(2, f.U8(2) <= 1, "path flag");
      length = f.U32(4);
      if (f.U8(2) == 1)
        VariableLength(f, 4, length, 40);  // a size estimate, then the subpaths
      else
        f.LengthField(4, length, 36);
      break;
    case 82: {
      uint64_t codes = f.U16(32);
      uint64_t advances = f.U8(2) & 0x80 ? codes : 1;
      length = 36 + Up4(2 * advances + 2 * codes);
      f.LengthField(4, f.U32(4), length);
      break;
    }
    case 83:
    case 87: {
      int32_t data = f.I32(52);
      if (data < 0) {
        f.Add(52, JdFormat("command %u: data length %d", op, data));
        break;
      }
      length = 64 + Up4(static_cast<uint64_t>(data));
      f.LengthField(4, f.U32(4), length);
      break;
    }
    case 84: {
      uint64_t data = f.U32(8);
      if (data == 0) f.Add(8, "command 84: data length 0");
      length = 28 + Up4(data);
      f.LengthField(4, f.U32(4), length);
      break;
    }
    case 85:
      length = 36 + Up4(6 * uint64_t{f.U16(32)});
      f.LengthField(4, f.U32(4), length);
      break;
    default:
      break;  // fixed size
  }
  return f.Result(length);
}

JdCheck JdCommandBody(const JdStream& s, uint64_t start, uint64_t length) {
  uint8_t op = s.U8(start);
  const OpInfo* info = FindOp(op);
  Faults f(s, start, op);
  f.Zeros(info->zero, length);
  switch (op) {
    case 17:
    case 18: {
      uint8_t flags = f.U8(2);
      f.Value(2, (flags & 0x07) <= 5 && (flags & ~0x1F) == 0, "path flags");
      // Opcode 17 only allows curves: the driver keeps it for every part of a split stroke
      // after the first curved figure, so a 17 of lines only is well formed.
      Subpaths(f, 28, length, op == 17);
      break;
    }
    case 48: {
      uint8_t flags = f.U8(2);
      f.Value(2, (flags & 0x01) && (flags & ~0xD9) == 0, "colour flags");
      f.Padding(4 + 3 * (1 + !!(flags & 0x08) + !!(flags & 0x10)), length);
      break;
    }
    case 50:
      f.Value(1, f.U8(1) == 1 || f.U8(1) == 2, "background mode");
      break;
    case 52:
      f.Value(1, f.U8(1) < 32, "dash offset");
      break;
    case 53:
    case 54:
      f.Value(1, f.U8(1) <= 2, op == 53 ? "end cap" : "join");
      break;
    case 64: {
      uint8_t flags = f.U8(1), size = f.U8(2);
      uint64_t n = f.U16(4);
      f.Value(1, (flags & ~0xC1) == 0 && !!(flags & 0x80) == (size != 0), "brush flags");
      f.Value(2, size == 0 || size == 16 || size == 32 || size == 64, "pattern size");
      f.Value(3, f.U8(3) == 1, "brush byte 3");
      uint64_t expected = size == 0 ? 0 : flags & 0x01 ? size * size * 3u : size * size / 8u;
      if (n != expected)
        f.Add(4, JdFormat("command 64: %llu pattern bytes, a %u-pixel pattern has %llu",
                          static_cast<unsigned long long>(n), size,
                          static_cast<unsigned long long>(expected)));
      f.Padding(6 + n, length);
      break;
    }
    case 80:
    case 86:
      if (f.U16(4) & ~kJdFontFlags)
        f.Add(4, JdFormat("command %u: font flags 0x%04X not allowed", op, f.U16(4)));
      FaceName(f, op == 80 ? 24 : 32, length);
      break;
    case 81:
      if (f.U8(2) == 1) Subpaths(f, 40, length, true);
      break;
    case 82: {
      f.Value(2, (f.U8(2) & ~0x80) == 0, "string flags");
      uint64_t codes = f.U16(32);
      f.Padding(36 + 2 * ((f.U8(2) & 0x80 ? codes : 1) + codes), length);
      break;
    }
    case 83:
    case 87: {
      uint64_t data = static_cast<uint64_t>(f.I32(52));
      const bool reference = f.U8(2) & kJdGlyphReference;
      uint8_t flags = f.U8(2) & ~kJdGlyphReference;
      f.Value(2, flags == kJdGlyphIndices || flags == kJdGlyphChars, "glyph flags");
      // Only a glyph the printer keeps can be referred to again; the reference carries no bits.
      if (reference && op == kJdOpGlyphOnce)
        f.Add(2, "command 87: a glyph sent for one use cannot be a reference");
      else if (reference != (data == 0))
        f.Add(52, JdFormat("command %u: %s with %llu data bytes", op,
                           reference ? "a reference" : "a glyph",
                           static_cast<unsigned long long>(data)));
      if (f.U32(32) != (data > 0 ? 64u : 0u))
        f.Add(32, JdFormat("command %u: data offset %u with %llu data bytes", op, f.U32(32),
                           static_cast<unsigned long long>(data)));
      const uint8_t compression = f.U8(62);
      f.Value(62, compression == kJdGlyphPlain || compression == kJdGlyphPacked, "compression");
      if (data > 0) GlyphData(f, 64, data, 52, f.U32(44), f.U32(48), compression);
      f.Padding(64 + data, length);
      break;
    }
    case 84: {
      const uint8_t compression = f.U8(26);
      f.Value(2, f.U8(2) == kJdGlyphIndices || f.U8(2) == kJdGlyphChars, "glyph flags");
      f.Value(26, compression == kJdGlyphPlain || compression == kJdGlyphPacked, "compression");
      GlyphData(f, 28, f.U32(8), 8, f.U32(12), f.U32(16), compression);
      f.Padding(28 + f.U32(8), length);
      break;
    }
    case 85:
      f.Value(2, f.U8(2) == kJdGlyphIndices || f.U8(2) == kJdGlyphChars, "glyph flags");
      f.Padding(36 + 6 * uint64_t{f.U16(32)}, length);
      break;
    default:
      break;
  }
  return f.Result(length);
}

namespace {

// A field at a fixed offset of a command; `width` 1, 2 or 4 bytes, `sign` read as signed.
struct FieldInfo {
  uint8_t op;
  const char* name;
  uint8_t at;
  uint8_t width;
  bool sign;
  bool hex;
};

// The fixed-offset fields of every opcode, in listing order. Fields that depend on flags or are
// computed (rectangles' second corner, paths, image format, colours, the string's advance form)
// are added by JdCommandFields after these.
// clang-format off
constexpr FieldInfo kFields[] = {
    {16, "kind", 2, 1, false, false},     {16, "left", 8, 4, true, false},
    {16, "top", 12, 4, true, false},      {16, "right", 16, 4, true, false},
    {16, "bottom", 20, 4, true, false},
    {32, "x", 40, 4, true, false},        {32, "y", 44, 4, true, false},
    {32, "width", 48, 4, true, false},    {32, "height", 52, 4, true, false},
    {32, "src_x", 24, 4, true, false},    {32, "src_y", 28, 4, true, false},
    {32, "src_width", 32, 4, false, false}, {32, "rows", 36, 4, false, false},
    {48, "flags", 2, 1, false, true},
    {49, "rop", 1, 1, false, true},
    {50, "mode", 1, 1, false, false},
    {51, "unit", 1, 1, false, false},     {51, "width", 2, 2, false, false},
    {51, "mask", 4, 4, false, true},
    {52, "offset", 1, 1, false, false},
    {53, "cap", 1, 1, false, false},
    {54, "join", 1, 1, false, false},     {54, "miter", 4, 4, false, false},
    {64, "flags", 1, 1, false, true},     {64, "size", 2, 1, false, false},
    {64, "bytes", 4, 2, false, false},
    {80, "charset", 2, 1, false, false},  {80, "pitch", 3, 1, false, true},
    {80, "flags", 4, 2, false, true},     {80, "weight", 6, 2, false, false},
    {80, "angle", 8, 2, false, false},    {80, "width", 10, 2, false, false},
    {80, "height", 12, 2, false, false},  {80, "leading", 20, 2, false, false},
    {80, "default", 22, 2, false, true},
    {86, "charset", 1, 1, false, false},  {86, "pitch", 2, 1, false, true},
    {86, "flags", 4, 2, false, true},     {86, "weight", 6, 2, false, false},
    {86, "angle", 8, 2, false, false},    {86, "width", 10, 2, false, false},
    {86, "height", 12, 2, false, false},  {86, "leading", 20, 2, false, false},
    {86, "default", 22, 2, false, true},
    {81, "path", 2, 1, false, false},     {81, "x", 24, 4, true, false},
    {81, "y", 28, 4, true, false},        {81, "code", 32, 2, false, true},
    {82, "x", 24, 4, true, false},        {82, "y", 28, 4, true, false},
    {82, "codes", 32, 2, false, false},
    {83, "flags", 2, 1, false, true},     {83, "x", 24, 4, true, false},
    {83, "y", 28, 4, true, false},        {83, "left", 36, 4, true, false},
    {83, "top", 40, 4, true, false},      {83, "width", 44, 4, false, false},
    {83, "height", 48, 4, false, false},  {83, "code", 60, 2, false, true},
    {83, "compression", 62, 1, false, false}, {83, "data", 52, 4, true, false},
    {87, "flags", 2, 1, false, true},     {87, "x", 24, 4, true, false},
    {87, "y", 28, 4, true, false},        {87, "left", 36, 4, true, false},
    {87, "top", 40, 4, true, false},      {87, "width", 44, 4, false, false},
    {87, "height", 48, 4, false, false},  {87, "code", 60, 2, false, true},
    {87, "compression", 62, 1, false, false}, {87, "data", 52, 4, true, false},
    {84, "code", 24, 2, false, true},     {84, "width", 12, 4, false, false},
    {84, "height", 16, 4, false, false},  {84, "compression", 26, 1, false, false},
    {84, "data", 8, 4, false, false},
    {85, "x", 24, 4, true, false},        {85, "y", 28, 4, true, false},
    {85, "count", 32, 2, false, false},
    {96, "width", 4, 4, false, false},    {96, "length", 8, 4, false, false},
    {96, "xres", 12, 2, false, false},    {96, "yres", 14, 2, false, false},
};
// clang-format on

class FieldWriter {
 public:
  FieldWriter(const JdStream& s, uint64_t start, JdCommand* c) : s_(s), start_(start), c_(c) {}
  uint8_t U8(uint64_t at) const { return s_.U8(start_ + at); }
  uint16_t U16(uint64_t at) const { return s_.U16(start_ + at); }
  uint32_t U32(uint64_t at) const { return s_.U32(start_ + at); }
  int32_t I32(uint64_t at) const { return static_cast<int32_t>(U32(at)); }
  // A colour of the colour record: red, green, blue bytes, listed as 0xRRGGBB.
  uint32_t Rgb(uint64_t at) const {
    return static_cast<uint32_t>(U8(at)) << 16 | U8(at + 1) << 8 | U8(at + 2);
  }
  void Add(const char* name, int64_t value, bool hex = false) {
    if (c_->field_count >= kJdMaxFields) return;  // impossible: no opcode has more
    c_->fields[c_->field_count++] = {name, value, hex};
  }
  void Add(const FieldInfo& f) {
    int64_t v = f.width == 1 ? U8(f.at) : f.width == 2 ? U16(f.at) : U32(f.at);
    if (f.sign && f.width == 4) v = I32(f.at);
    Add(f.name, v, f.hex);
  }
  // The face name: the bytes before the zero byte that ends it.
  void Face(uint64_t at, uint64_t length) {
    for (uint64_t i = at; i < length && U8(i) != 0; ++i) c_->face += static_cast<char>(U8(i));
  }

 private:
  const JdStream& s_;
  uint64_t start_;
  JdCommand* c_;
};

// Walks the subpaths of a checked path command from `from` to `to`.
void PathFields(FieldWriter& w, uint64_t to, JdCommand* c) {
  uint8_t flags = w.U8(2);
  w.Add("kind", flags & kJdPathKindMask);
  w.Add("closed", (flags & kJdPathClosed) != 0);
  uint64_t total = 0;
  for (uint64_t p = 28; p + 12 <= to;) {
    uint32_t count = w.U32(p);
    c->segments.push_back(count);
    total += count;
    p += 12;
    for (uint32_t i = 0; i < count && p + 4 <= to; ++i) p += w.I32(p) == 1 ? 28 : 12;
  }
  w.Add("subpaths", static_cast<int64_t>(c->segments.size()));
  w.Add("left", w.I32(8));
  w.Add("top", w.I32(12));
  w.Add("right", w.I32(16));
  w.Add("bottom", w.I32(20));
  w.Add("estimate", w.U32(24));
  w.Add("segments", static_cast<int64_t>(total));
}

}  // namespace

void JdCommandFields(const JdStream& s, uint64_t start, uint64_t length, JdCommand* c) {
  FieldWriter w(s, start, c);
  const uint8_t op = c->opcode;
  switch (op) {
    case kJdOpPathCurves:
    case kJdOpPathLines: PathFields(w, length, c); return;
    case kJdOpImage: {
      uint8_t low = w.U8(2), mid = w.U8(3);
      uint32_t format = static_cast<uint32_t>(w.U8(1)) << 16 |
                        static_cast<uint32_t>(mid & ~kJdImageRaster) << 8 |
                        (low & ~kJdImageNoPalette);
      w.Add("format", format, true);
      w.Add("no_palette", (low & kJdImageNoPalette) != 0);
      w.Add("raster", (mid & kJdImageRaster) != 0);
      static constexpr int kBpp[] = {1, 4, 8};
      w.Add("bpp", (low & 0x0F) < 3 ? kBpp[low & 0x0F] : 24);
      break;
    }
    default: break;
  }
  for (const FieldInfo& f : kFields)
    if (f.op == op) w.Add(f);
  switch (op) {
    case kJdOpRect:
      // The second rectangle of a fill repeats the first; list it only when it does not.
      if (length >= 40 && (w.U32(24) != w.U32(8) || w.U32(28) != w.U32(12) ||
                           w.U32(32) != w.U32(16) || w.U32(36) != w.U32(20))) {
        w.Add("left2", w.I32(24));
        w.Add("top2", w.I32(28));
        w.Add("right2", w.I32(32));
        w.Add("bottom2", w.I32(36));
      }
      break;
    case kJdOpColours: {
      uint8_t flags = w.U8(2);
      uint64_t at = 4;
      w.Add("fg", w.Rgb(at), true);
      if (flags & kJdColoursOpaque) w.Add("bg", w.Rgb(at += 3), true);
      if (flags & kJdColoursThird) w.Add("third", w.Rgb(at += 3), true);
      break;
    }
    case kJdOpString: w.Add("per_code", (w.U8(2) & 0x80) != 0); break;
    case kJdOpFontSelect: w.Face(24, length); break;
    case kJdOpDownloadFont: w.Face(32, length); break;
    default: break;
  }
}
