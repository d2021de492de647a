// The printer commands of the page data: one table (opcode, name, how the length is known, the
// bytes written 0) and the checks of one command over the page's command stream. The stream is
// the bodies of a page's page-data records joined: a command may begin in one record and end in
// a later one, so commands are read through JdStream and never by pointer into a record.
#pragma once

#include <cstdint>
#include <map>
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
  // Copies stream bytes [at, at + n) to `out`, a piece per record body; bytes at End() or beyond
  // read as 0.
  void Copy(uint64_t at, uint64_t n, uint8_t* out) const;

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

// printf into a string of at most 159 characters (the decoder's reasons and notes).
std::string JdFormat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

struct JdCommand;
// Fills the named fields of a checked command (JdCommandBody said kJdOk): c->fields, and the face
// name of a font select or the segment count of each subpath of a path.
void JdCommandFields(const JdStream& s, uint64_t start, uint64_t length, JdCommand* c);

// The opcodes of the page data.
constexpr uint8_t kJdOpRect = 16;        // kind 1 fill, kind 5 clip rectangle
constexpr uint8_t kJdOpPathCurves = 17;  // a path with a Bezier segment
constexpr uint8_t kJdOpPathLines = 18;   // a path of lines only
constexpr uint8_t kJdOpImage = 32;
constexpr uint8_t kJdOpColours = 48;
constexpr uint8_t kJdOpRop = 49;
constexpr uint8_t kJdOpBackMode = 50;
constexpr uint8_t kJdOpLineWidth = 51;  // width, dash unit and dash mask
constexpr uint8_t kJdOpDashOffset = 52;
constexpr uint8_t kJdOpLineCap = 53;
constexpr uint8_t kJdOpLineJoin = 54;
constexpr uint8_t kJdOpClipReset = 55;
constexpr uint8_t kJdOpBrush = 64;
constexpr uint8_t kJdOpFontSelect = 80;
constexpr uint8_t kJdOpChar = 81;
constexpr uint8_t kJdOpString = 82;
constexpr uint8_t kJdOpGlyph = 83;
constexpr uint8_t kJdOpGlyphDefine = 84;
constexpr uint8_t kJdOpGlyphString = 85;
constexpr uint8_t kJdOpDownloadFont = 86;
constexpr uint8_t kJdOpGlyphOnce = 87;
constexpr uint8_t kJdOpBeginPage = 96;
constexpr uint8_t kJdOpEndPage = 97;

// Values inside the commands.
constexpr uint8_t kJdRectFill = 1;         // 16: fill with the brush, colours and ROP
constexpr uint8_t kJdRectClip = 5;         // 16: the clip becomes the rectangle
constexpr uint8_t kJdPathKindMask = 0x07;  // 17/18 byte 2: 0 stroke, 1/2 fill even-odd/winding,
constexpr uint8_t kJdPathStroke = 0;       //   3/4 fill and stroke even-odd/winding, 5 clip
constexpr uint8_t kJdPathFillAlternate = 1;
constexpr uint8_t kJdPathFillWinding = 2;
constexpr uint8_t kJdPathBothAlternate = 3;
constexpr uint8_t kJdPathBothWinding = 4;
constexpr uint8_t kJdPathClip = 5;
constexpr uint8_t kJdPathClosed = 0x08;
constexpr uint8_t kJdPathSubpaths = 0x10;
constexpr uint8_t kJdColoursOpaque = 0x08;   // 48: a background colour follows
constexpr uint8_t kJdColoursThird = 0x10;    // 48: a third colour follows
constexpr uint8_t kJdBrushPattern = 0x80;    // 64
constexpr uint8_t kJdBrush24Bit = 0x01;      // 64
constexpr uint8_t kJdImageNoPalette = 0x20;  // 32 byte 2
constexpr uint8_t kJdImageGrey = 0x10;       // 32 byte 2
constexpr uint8_t kJdImageRaster = 0x04;     // 32 byte 3
// 80, 86 flags: italic, bold, the font kind bits, glyph indices, the spare switch, vertical,
// outline kind, not a device font.
constexpr uint16_t kJdFontFlags = 0x22FF;
constexpr uint16_t kJdFontDevice = 0x0008;       // the printer's own font, drawn from codes
constexpr uint16_t kJdFontGlyphIndices = 0x0010;  // codes are glyph indices
constexpr uint16_t kJdFontVertical = 0x0080;
constexpr uint16_t kJdFontOutline = 0x0200;      // 81 carries each character's outline
constexpr uint8_t kJdCharOutline = 1;            // 81 byte 2: a path follows
constexpr uint8_t kJdStringPerCode = 0x80;       // 82 byte 2: one advance per code
// 83-87 flags byte: what the codes are, and (83) a reference to a glyph sent before.
constexpr uint8_t kJdGlyphIndices = 0x04;
constexpr uint8_t kJdGlyphChars = 0x08;
constexpr uint8_t kJdGlyphReference = 0x40;
constexpr uint8_t kJdGlyphPlain = 0;   // 83, 84, 87 compression: rows as they are
constexpr uint8_t kJdGlyphPacked = 2;  //   rows packed (jd_glyph.h)

// The printer keeps a downloaded glyph for the font in force when it came: a glyph is known by
// that font (JdPageFonts), its code and whether the code is a character or a glyph index.
uint64_t JdGlyphKey(uint64_t font, uint16_t code, uint8_t flags);

// The printer knows a font by its select command: a font selected again later on the page (the
// same command bytes) is the font it was, with the glyphs sent under it. The driver relies on
// this and does not resend them. Fonts are numbered from 1 by first select; 0 is no font.
class JdPageFonts {
 public:
  void Clear() { numbers_.clear(); }
  // The number of the font the 80 or 86 command of `length` bytes at `at` selects.
  uint64_t Select(const JdStream& s, uint64_t at, uint64_t length);

 private:
  std::map<std::string, uint64_t> numbers_;
};
