// The decoder's glyph unpacker and its checks of the glyph commands: packed data is the job's,
// so every malformed form must be refused without a read or a write out of bounds.
#include "tools/jobdecode/jd_glyph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/job_stream.h"
#include "tools/jobdecode/jd_opcodes.h"
#include "tools/jobdecode/jd_reader.h"

namespace {

using job_test::Bytes;
using job_test::Cmd;
using job_test::Job;

// The count comes first and the byte value second: Repeat(300, 7) is three hundred bytes of 7.
Bytes Repeat(size_t n, uint8_t b) { return Bytes(n, b); }
// The left side is taken by value, so a chain such as head + extension bytes + tail grows a copy
// and leaves its operands unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Glyph rows and their packed form: trailing zeros are not coded, zeros before a token are
// counted in its head, runs of three or more are one byte.
struct Packed {
  const char* name;
  // The full glyph, trailing zeros included. Its size is also the output size given to the
  // unpacker, which is how zeros missing from the packed form come back.
  Bytes rows;
  // Must be used up to its last byte: the tests expect its size as the return value.
  Bytes packed;
};

// A head byte has the run flag in bit 7, the count of zeros before the token in bits 3 to 6, and a
// length in bits 0 to 2. A run is the length plus 2 copies of one byte, a literal the length plus
// 1 bytes. 0x93 is thus 2 zeros and a run of 3 + 2 = 5; 0x09 is 1 zero and 2 literal bytes. A zero
// count of 15 or a length of 7 goes on in extension bytes, added up until one is below 255: 0x87,
// 0xFF, 0x24 gives 7 + 255 + 36 + 2 = 300.
const Packed kPacked[] = {
    {"zeros, a run, zeros, a literal", {0, 0, 0x41, 0x41, 0x41, 0x41, 0x41, 0, 0x42, 0x43, 0, 0},
     {0x93, 0x41, 0x09, 0x42, 0x43}},
    {"a run with a length extension", Repeat(300, 7), {0x87, 0xFF, 0x24, 0x07}},
    {"a literal then a run", {0x41, 0x42, 0x42, 0x42, 0}, {0x00, 0x41, 0x81, 0x42}},
    {"a run inside literals", {0x41, 0x42, 0x42, 0x42, 0x42, 0x43},
     {0x00, 0x41, 0x82, 0x42, 0x00, 0x43}},
    {"a zero-count extension", Repeat(20, 0) + Bytes{1}, {0x78, 0x05, 0x01}},
    {"a long literal", {1, 2, 3, 4, 5, 6, 7, 8, 9}, {0x07, 0x01, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {"all zero", Repeat(16, 0), {}},
    {"the shortest run", {5, 5, 5}, {0x81, 0x05}},
    {"three equal bytes at the end stay literal", {0x41, 0x42, 0x42, 0x42},
     {0x03, 0x41, 0x42, 0x42, 0x42}},
    {"a zero extension of 255 then 0", Repeat(270, 0) + Bytes{1}, {0x78, 0xFF, 0x00, 0x01}},
    {"a run extension of 255 then 0", Repeat(264, 9), {0x87, 0xFF, 0x00, 0x09}},
};

TEST(JdUnpackGlyph, PackedRowsUnpackToTheirBytes) {
  for (const Packed& p : kPacked) {
    SCOPED_TRACE(p.name);
    Bytes out(p.rows.size() + 8, 0xAA);  // 8 guard bytes
    // The return value is the number of packed bytes used, not the number of bytes written.
    EXPECT_EQ(JdUnpackGlyph(p.packed.data(), p.packed.size(), out.data(), p.rows.size()),
              static_cast<int64_t>(p.packed.size()));
    // The buffer was filled with 0xAA, so rows that end in zeros, or hold nothing else, match only
    // if the unpacker writes those zeros itself.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(p.rows.size())), p.rows);
    EXPECT_EQ(Bytes(out.end() - 8, out.end()), Repeat(8, 0xAA));
    // The check takes no output buffer, only its size, and has to agree with the unpacker on every
    // row of the table.
    EXPECT_EQ(JdCheckPackedGlyph(p.packed.data(), p.packed.size(), p.rows.size()),
              static_cast<int64_t>(p.packed.size()));
  }
}

TEST(JdUnpackGlyph, MalformedDataIsRefusedWithoutWritingPastTheOutput) {
  const struct {
    const char* name;
    Bytes packed;
    // Large enough in the cases about missing input that the output is not what stops them: 0x78,
    // 0xFF already counts 15 + 255 = 270 zeros, which fit in 600, so the refusal must come from
    // the extension having no end.
    size_t out_size;
  } kCases[] = {
      {"run length extension past the input", {0x87, 0xFF}, 64},
      {"a run of 5 into 2 bytes", {0x83, 0x05}, 2},
      {"a literal without its byte", {0x08}, 8},
      {"zero count extension unterminated", {0x78, 0xFF}, 600},
      {"a run without its byte", {0x81}, 8},
      {"zeros past the output", {0x78, 0x05, 0x01}, 20},  // 20 zeros and a byte need 21
      {"a literal one byte too long", {0x02, 1, 2, 3}, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Bytes out(c.out_size + 8, 0xAA);
    // Both functions must refuse the same data, since a caller may check a glyph with one and
    // unpack it with the other.
    EXPECT_EQ(JdUnpackGlyph(c.packed.data(), c.packed.size(), out.data(), c.out_size), -1);
    EXPECT_EQ(JdCheckPackedGlyph(c.packed.data(), c.packed.size(), c.out_size), -1);
    // Only the guard bytes are compared. What a refused unpack leaves inside the output is not
    // fixed by this test.
    EXPECT_EQ(Bytes(out.end() - 8, out.end()), Repeat(8, 0xAA));
  }
}

// Once the output is full the walk stops: the bytes after are the caller's to report.
TEST(JdUnpackGlyph, AFullOutputStopsTheWalk) {
  // 0x81, 0x05 is a run of 1 + 2 = 3 and fills the output, so the result is 2 and the literal
  // 0x00, 0x41 is not read.
  const Bytes packed{0x81, 0x05, 0x00, 0x41};
  Bytes out(3);
  EXPECT_EQ(JdUnpackGlyph(packed.data(), packed.size(), out.data(), out.size()), 2);
  EXPECT_EQ(out, (Bytes{5, 5, 5}));
  // Nothing fits an empty output: no byte is taken.
  EXPECT_EQ(JdUnpackGlyph(packed.data(), packed.size(), nullptr, 0), 0);
}

// Counts kept in 64 bits: a chain of 255s as long as the input adds up without wrapping, and the
// check compares a glyph of 2^40 bytes without allocating it.
TEST(JdUnpackGlyph, LongExtensionChainsAreCountedNotAllocated) {
  // The 0x00 is needed to end the chain, as a 255 says that another extension byte follows; 0x33
  // is the byte repeated.
  Bytes packed = Bytes{0x87} + Repeat(100000, 0xFF) + Bytes{0x00, 0x33};
  // Head length 7, the extensions, and the 2 added to every run: 25,500,009 bytes from 100,003
  // packed ones.
  const uint64_t run = 7 + 255ull * 100000 + 2;
  EXPECT_EQ(JdCheckPackedGlyph(packed.data(), packed.size(), uint64_t{1} << 40),
            static_cast<int64_t>(packed.size()));
  // One byte less than the run needs, so a total that had wrapped or been cut short would wrongly
  // pass here.
  EXPECT_EQ(JdCheckPackedGlyph(packed.data(), packed.size(), run - 1), -1);
  Bytes out(run);
  // An assertion, because the bytes looked at below mean nothing if the unpack failed.
  ASSERT_EQ(JdUnpackGlyph(packed.data(), packed.size(), out.data(), out.size()),
            static_cast<int64_t>(packed.size()));
  EXPECT_EQ(out.front(), 0x33);
  EXPECT_EQ(out.back(), 0x33);
}

// ---- the reader's checks of the glyph commands ----

// A glyph command 83 or 87 of `data` (plain or packed) for a w x h glyph with code 0x41.
Cmd Glyph(uint8_t op, uint8_t flags, uint32_t w, uint32_t h, const Bytes& data,
          uint8_t compression) {
  // The data follows a 64-byte header and is padded to a multiple of 4: 5 data bytes take 8,
  // making a command of 72.
  const size_t length = 64 + ((data.size() + 3) & ~size_t{3});
  Cmd c(op, length);
  // The field at 32 is where the data starts in the command, 0 when there is none, as for a
  // reference.
  c.U8(2, flags).U32(4, static_cast<uint32_t>(length)).U32(32, data.empty() ? 0 : 64);
  // The size at 52 is the unpadded one. The checks compare this number with the glyph, so 5 bytes
  // are reported as 5 and not as 8.
  c.U32(44, w).U32(48, h).U32(52, static_cast<uint32_t>(data.size())).U16(60, 0x41);
  c.U8(62, compression);
  for (size_t i = 0; i < data.size(); ++i) c.U8(64 + i, data[i]);
  return c;
}

// Glyph definition, command 84: a 28-byte header, then the data padded to 4 bytes, with the
// unpadded size at 8. Unlike Glyph it has no field for the data's position.
Cmd Define(uint8_t flags, uint16_t code, uint32_t w, uint32_t h, const Bytes& data,
           uint8_t compression) {
  const size_t length = 28 + ((data.size() + 3) & ~size_t{3});
  Cmd c(84, length);
  c.U8(2, flags).U32(4, static_cast<uint32_t>(length)).U32(8, static_cast<uint32_t>(data.size()));
  c.U32(12, w).U32(16, h).U16(24, code).U8(26, compression);
  for (size_t i = 0; i < data.size(); ++i) c.U8(28 + i, data[i]);
  return c;
}

// Glyph string, command 85: a 36-byte header, the number of codes at 32, then 6 bytes per code
// with the code in the last two. Two codes take 12 bytes, a length of 48; one takes 6, padded to
// 8, a length of 44.
Cmd GlyphString(uint8_t flags, const std::vector<uint16_t>& codes) {
  const size_t length = 36 + ((6 * codes.size() + 3) & ~size_t{3});
  Cmd c(85, length);
  c.U8(2, flags).U32(4, static_cast<uint32_t>(length)).U16(32, static_cast<uint16_t>(codes.size()));
  for (size_t i = 0; i < codes.size(); ++i) c.U16(36 + 6 * i + 4, codes[i]);
  return c;
}

// Wraps the commands in a one-page job and decodes it. The return value of JdDecode is dropped
// because many callers' jobs are meant to fail; they read malformed and error_reason instead.
JdResult Decode(const std::vector<Cmd>& cmds) {
  Job j;
  j.OpenPage().Data(cmds).Rec(241, std::string());
  JdResult r;
  JdDecode(j.b.data(), j.b.size(), &r);
  return r;
}

TEST(JobDecodeGlyphs, GlyphCommandsAreChecked) {
  // Against smaller glyphs the same bytes fail in different ways. 8 x 7 is full after the first
  // token's 7 bytes, leaving 3 packed bytes over; 16 x 4 has 8 bytes, which the literal overruns;
  // 16 x 5 has exactly the 10 coded bytes.
  const Bytes packed{0x93, 0x41, 0x09, 0x42, 0x43};  // 12 bytes unpacked: a 16 x 6 glyph
  Cmd select = job_test::FontSelect("A");
  const struct {
    const char* name;
    Cmd cmd;
    // Compared as a whole, so the wording and the numbers in the decoder's messages are part of
    // what is tested.
    const char* error;  // empty: clean
  } kCases[] = {
      {"plain rows", Glyph(83, 8, 16, 3, Repeat(6, 0xF0), 0), ""},
      {"packed rows", Glyph(87, 4, 16, 6, packed, 2), ""},
      {"a reference", Glyph(83, 0x48, 16, 6, {}, 0), ""},
      {"a definition", Define(8, 0x41, 16, 6, packed, 2), ""},
      {"plain rows one byte short", Glyph(83, 8, 16, 3, Repeat(5, 0xF0), 0),
       "command 83: 5 data bytes, a 16 x 3 glyph has 6"},
      {"packed rows past the glyph", Glyph(83, 8, 16, 4, packed, 2),
       "command 83: packed data does not unpack into a 16 x 4 glyph"},
      {"the trailing zeros of packed rows are not coded", Glyph(83, 8, 16, 5, packed, 2), ""},
      {"packed bytes left over", Glyph(83, 8, 8, 7, packed, 2),
       "command 83: 3 packed bytes left over after the glyph"},
      {"a reference with bits", Glyph(83, 0x48, 16, 3, Repeat(6, 1), 0),
       "command 83: a reference with 6 data bytes"},
      {"a glyph without bits", Glyph(83, 8, 16, 3, {}, 0), "command 83: a glyph with 0 data bytes"},
      {"a reference to a glyph sent for one use", Glyph(87, 0x48, 16, 6, {}, 0),
       "command 87: a glyph sent for one use cannot be a reference"},
      {"glyph flags neither codes nor indices", Glyph(83, 0x0C, 16, 3, Repeat(6, 1), 0),
       "command 83: glyph flags 12 not allowed"},
      {"a definition's packed bytes past the glyph", Define(8, 0x41, 8, 2, packed, 2),
       "command 84: packed data does not unpack into a 8 x 2 glyph"},
      {"a definition without flags", Define(0, 0x41, 16, 6, packed, 2),
       "command 84: glyph flags 0 not allowed"},
      {"a string without flags", GlyphString(0, {}), "command 85: glyph flags 0 not allowed"},
      {"a font select's unknown flag", job_test::FontSelect("A").U16(4, 0x0108),
       "command 80: font flags 0x0108 not allowed"},
      {"a download select's unknown flag",
       Cmd(86, 36).U16(4, 0x4000).U16(14, 36).U8(32, 'A'),
       "command 86: font flags 0x4000 not allowed"},
      {"a font select of every flag", job_test::FontSelect("A").U16(4, 0x22FF), ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    JdResult r = Decode({select, c.cmd});
    EXPECT_EQ(r.error_reason, c.error);
    // A job counts as malformed exactly when a reason is expected.
    EXPECT_EQ(r.malformed, *c.error != 0);
  }
}

// The printer keeps a glyph for the font in force (known by its select) and forgets it at the
// page end.
TEST(JobDecodeGlyphs, GlyphsUsedBeforeTheyAreSentOrSentTwiceAreNoted) {
  // A row takes whole bytes, so a glyph 1 pixel wide and 2 high has 2 data bytes.
  const Bytes rows = Repeat(2, 0x80);  // 1 x 2
  Cmd select = job_test::FontSelect("A"), other = job_test::FontSelect("B");
  // Takes the list by value and puts the page's begin and end around it.
  auto page = [](std::vector<Cmd> cmds) {
    cmds.insert(cmds.begin(), job_test::BeginPage(100, 100, 600, 600));
    cmds.push_back(job_test::EndPage());
    return cmds;
  };
  // A sent glyph is known by the font select, by whether its number is a character or a glyph
  // index (flag 4 or 8), and by the number itself. The cases change one of these at a time.
  const struct {
    const char* name;
    std::vector<Cmd> cmds;
    std::vector<std::string> notes;
  } kCases[] = {
      {"defined, then used", page({select, Define(8, 0x41, 1, 2, rows, 0), GlyphString(8, {0x41}),
                                   Glyph(83, 0x48, 1, 2, {}, 0)}),
       {}},
      {"registered with its bits, then used",
       page({select, Glyph(83, 8, 1, 2, rows, 0), GlyphString(8, {0x41, 0x41})}), {}},
      {"used before it was sent", page({select, GlyphString(8, {0x41})}),
       {"glyph 0x0041 referred to before it was sent"}},
      {"a reference before it was sent", page({select, Glyph(83, 0x48, 1, 2, {}, 0)}),
       {"glyph 0x0041 referred to before it was sent"}},
      {"a glyph sent for one use is not kept",
       page({select, Glyph(87, 8, 1, 2, rows, 0), GlyphString(8, {0x41})}),
       {"glyph 0x0041 referred to before it was sent"}},
      {"sent twice", page({select, Define(8, 0x41, 1, 2, rows, 0), Glyph(83, 8, 1, 2, rows, 0)}),
       {"glyph 0x0041 sent again on this page"}},
      {"a character is not a glyph index of the same number",
       page({select, Define(4, 0x41, 1, 2, rows, 0), GlyphString(8, {0x41})}),
       {"glyph 0x0041 referred to before it was sent"}},
      {"another font has glyphs of its own",
       page({select, Define(8, 0x41, 1, 2, rows, 0), other, GlyphString(8, {0x41})}),
       {"glyph 0x0041 referred to before it was sent"}},
      {"the same code under another font is not sent again",
       page({select, Define(8, 0x41, 1, 2, rows, 0), other, Define(8, 0x41, 1, 2, rows, 0)}),
       {}},
      {"a font selected again keeps the glyphs sent under it",
       page({select, Define(8, 0x41, 1, 2, rows, 0), other, select, GlyphString(8, {0x41})}),
       {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    JdResult r = Decode(c.cmds);
    // These orders are only noted: the job itself must still decode as well formed.
    EXPECT_FALSE(r.malformed) << r.error_reason;
    std::vector<std::string> notes;
    for (const JdNote& n : r.notes) notes.push_back(n.text);
    // The whole list is compared, so a note too many fails as well as one missing.
    EXPECT_EQ(notes, c.notes);
  }

  // A glyph of page 1 is gone on page 2.
  Job j;
  // The font is selected again on page 2, so the expected note can only come from the glyph having
  // been forgotten, not from a missing font.
  j.OpenPage().Data(page({select, Define(8, 0x41, 1, 2, rows, 0)})).Rec(241, std::string());
  j.Rec(244, std::string("P")).Rec(240, Bytes());
  j.Data(page({select, GlyphString(8, {0x41})})).Rec(241, std::string());
  JdResult r;
  ASSERT_TRUE(JdDecode(j.b.data(), j.b.size(), &r)) << r.error_reason;
  // Asserted before notes[0] is read, which would be out of bounds on an empty list.
  ASSERT_EQ(r.notes.size(), 1u);
  EXPECT_EQ(r.notes[0].text, "glyph 0x0041 referred to before it was sent");
}

}  // namespace
