// The job-stream decoder: clean streams with their listings, every kind of malformed byte with
// its offset and reason, order anomalies as notes, and `vraxhost decode` end to end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/host_fixture.h"
#include "tests/tools/job_stream.h"
#include "tests/tools/json_reader.h"
#include "tools/jobdecode/jd_reader.h"

namespace {

using job_test::Bytes;
using job_test::Cmd;
using job_test::Job;
using job_test::Json;
using job_test::JsonReader;

// Runs the decoder with its default options on a fresh result, so nothing carries over from an
// earlier stream. DecodeRaw is the counterpart that turns on raw_after_header.
JdResult Decode(const Bytes& b) {
  JdResult r;
  JdDecode(b.data(), b.size(), &r);
  return r;
}

// Flattens the commands of all records into one list in stream order. A command split over two
// page-data records shows up once, because it is stored only in the record where it starts.
std::vector<int> Opcodes(const JdResult& r) {
  std::vector<int> ops;
  for (const JdRecord& rec : r.records)
    for (const JdCommand& c : rec.commands) ops.push_back(c.opcode);
  return ops;
}

// ---- clean streams ----

TEST(JobDecode, EmptyFileIsClean) {
  // An input of zero bytes is accepted: a missing job header is neither an error nor a note, and
  // the listing must cope with a null pointer when the size is 0.
  JdResult r = Decode({});
  EXPECT_FALSE(r.malformed);
  EXPECT_TRUE(r.records.empty());
  EXPECT_EQ(JdListText(nullptr, 0, r), "clean: 0 records, 0 pages, 0 commands\n");
}

TEST(JobDecode, ListsAPageRecordByRecord) {
  Job j;
  j.OpenPage().Data({job_test::BeginPage(4760, 6814, 600, 600), job_test::EndPage()});
  j.Rec(241, std::string());
  JdResult r = Decode(j.b);
  ASSERT_FALSE(r.malformed) << r.error_reason;
  ASSERT_EQ(r.records.size(), 5u);
  EXPECT_EQ(r.pages, 1);
  EXPECT_TRUE(r.notes.empty());
  // The fatal asserts on the record count and the opcodes come first because the lines below index
  // records[3] and two of its commands. With a shorter result they would read out of range.
  ASSERT_EQ(Opcodes(r), (std::vector<int>{96, 97}));
  const JdCommand& begin = r.records[3].commands[0];
  EXPECT_EQ(begin.file_offset, 49u);  // records of 24, 9 and 8 bytes, then the 245 header
  ASSERT_EQ(begin.field_count, 4);
  EXPECT_EQ(begin.fields[0].value, 4760);
  EXPECT_EQ(begin.fields[1].value, 6814);
  EXPECT_EQ(begin.fields[3].value, 600);
  // Begin page takes 16 bytes, so end page starts at offset 16 of the page data, which is 49 + 16
  // = 65 in the file. The listing below shows the same pair in hex as +000010 and @000041.
  EXPECT_EQ(r.records[3].commands[1].stream_offset, 16u);

  // The whole listing is compared, so a change of spacing, wording or number base breaks this
  // test. Offsets are hex and lengths decimal: the page data holds 16 + 4 = 20 bytes from 49, so
  // the trailer record starts at 69 = 0x45.
  EXPECT_EQ(JdListText(j.b.data(), j.b.size(), r),
            "000000  243 job header   len 16\n"
            "          PJL SET A = 1\n"
            "000018  244 page header  len 1\n"
            "          P\n"
            "000021  240 page header end\n"
            "000029  245 page data    len 20\n"
            "          +000000 @000031  96 begin page    width 4760 length 6814 res 600x600\n"
            "          +000010 @000041  97 end page\n"
            "000045  241 page trailer len 0\n"
            "clean: 5 records, 1 page, 2 commands\n");
}

// Streams the decoder must accept, with the notes they raise.
struct CleanCase {
  const char* name;
  // A function rather than finished bytes, so the stream is built when its test runs and not while
  // the static table is being initialised.
  std::function<Bytes()> build;
  std::vector<int> opcodes;
  // Only the number of notes is checked here. Tests further down compare the note texts.
  size_t notes;
};

// Cuts the 72-byte image command after 64 bytes and puts the remaining 8 in a second page-data
// record. Both parts are multiples of 4, so neither record breaks the length rule by itself. With
// trailer_between a 241 record separates the parts, which ends the command early and makes the
// stream malformed.
Bytes SplitImage(bool trailer_between) {
  Job j;
  j.OpenPage();
  Cmd image = job_test::Image1Bit();
  j.Rec(245, Bytes(image.b.begin(), image.b.begin() + 64));
  if (trailer_between) j.Rec(241, std::string());
  j.Rec(245, Bytes(image.b.begin() + 64, image.b.end()));
  return j.Rec(241, std::string()).b;
}

// The names become test names through the generator below, so they must be unique and may hold
// only letters, digits and underscores.
const CleanCase kClean[] = {
    {"ReservedHeaderBytesAreANote",
     [] {
       Job j;
       j.Rec(243, std::string("@PJL"));
       // Bytes 1 to 3 of a record header lie between the type byte and the length. Nonzero values
       // there give a single note, whereas a nonzero reserved byte inside a command is malformed.
       j.b[1] = 1, j.b[2] = 2, j.b[3] = 3;
       return j.b;
     },
     {}, 1},
    {"ThreeColours", [] { return Job().OpenPage().Data({job_test::Colours(0x19)}).Rec(241, "").b; },
     {48}, 0},
    {"OneBitBrush", [] { return Job().OpenPage().Data({job_test::Brush16()}).Rec(241, "").b; },
     {64}, 0},
    {"FontWithFiveByteName",
     [] { return Job().OpenPage().Data({job_test::FontSelect("ABCDE")}).Rec(241, "").b; },
     {80}, 0},
    {"PathsOfLinesAndBeziers",
     [] {
       return Job()
           .OpenPage()
           .Data({job_test::Path(18, {0, 0}), job_test::Path(17, {0, 1})})
           .Rec(241, "")
           .b;
     },
     {18, 17}, 0},
    // A split stroke keeps opcode 17 after its first curved figure, for lines too.
    {"CurvePathOfLinesOnly",
     [] { return Job().OpenPage().Data({job_test::Path(17, {0, 0})}).Rec(241, "").b; }, {17},
     0},
    {"ImageSplitOverTwoRecords", [] { return SplitImage(false); }, {32}, 0},
    {"EarlyFlushLeavesAnEmptyRecord",
     [] {
       // The page-data record of length 0 sits between the two commands. Zero is a multiple of 4
       // and no command is pending, so it is accepted without a note.
       return Job().OpenPage().Data({job_test::BeginPage(4760, 6814, 600, 600)}).Rec(245, Bytes())
           .Data({job_test::EndPage()}).Rec(241, "").b;
     },
     {96, 97}, 0},
    {"PageDataBeforeAnyPage",
     [] {
       // No 244 record opens a page here, so the file may end without a 241 trailer and still be
       // clean. The missing page header costs one note, not one for each of the two commands.
       return Job().Rec(243, std::string("J"))
           .Data({job_test::BeginPage(4760, 6814, 600, 600), job_test::EndPage()}).b;
     },
     {96, 97}, 1},
    {"PageHeaderWithoutItsEnd",
     [] {
       // The 240 record that should follow the 244 is left out. The commands still decode, and the
       // gap is reported once.
       return Job().Rec(243, std::string("J")).Rec(244, "P")
           .Data({job_test::BeginPage(4760, 6814, 600, 600), job_test::EndPage()})
           .Rec(241, "").b;
     },
     {96, 97}, 1},
    {"JobHeaderAgainAfterAReset",
     [] {
       Job j;
       // After the first page is closed by its 241, a second 243 starts over with a complete page
       // of its own. Only the repeated job header is worth a note; the pages without any commands
       // are not.
       j.OpenPage().Rec(241, "").Rec(243, "J").Rec(244, "P").Rec(240, Bytes()).Rec(241, "");
       return j.b;
     },
     {}, 1},
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// messages instead of dumping the bytes of the struct.
void PrintTo(const CleanCase& c, std::ostream* os) { *os << c.name; }

class CleanStream : public ::testing::TestWithParam<CleanCase> {};

// Checks one row of kClean: the stream is accepted, the opcodes come out in order and the number
// of notes matches. The note texts are joined only to explain a failure.
TEST_P(CleanStream, DecodesWithItsNotes) {
  Bytes b = GetParam().build();
  JdResult r = Decode(b);
  ASSERT_FALSE(r.malformed) << r.error_reason << " at " << r.error_offset;
  EXPECT_EQ(Opcodes(r), GetParam().opcodes);
  std::string notes;
  for (const JdNote& n : r.notes) notes += n.text + "\n";
  EXPECT_EQ(r.notes.size(), GetParam().notes) << notes;
  // A clean result covers the input exactly.
  uint64_t covered = 0;
  // Headers and bodies together must add up to the file size, so a decoder that skips bytes or
  // counts them twice fails even if its commands look right.
  for (const JdRecord& rec : r.records) covered += kJdRecordHeaderSize + rec.length;
  EXPECT_EQ(covered, b.size());
}

// The generator makes each test name from the case name, so a failing row can be picked out with a
// filter.
INSTANTIATE_TEST_SUITE_P(Jd, CleanStream, ::testing::ValuesIn(kClean),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JobDecode, ASplitCommandBelongsToTheRecordItStartsIn) {
  Bytes b = SplitImage(false);
  JdResult r = Decode(b);
  ASSERT_FALSE(r.malformed) << r.error_reason;
  ASSERT_EQ(r.records.size(), 6u);
  ASSERT_EQ(r.records[3].commands.size(), 1u);
  // The full length of the command is reported, 72 bytes, although records[3] holds only the first
  // 64 of them.
  EXPECT_EQ(r.records[3].commands[0].length, 72u);
  EXPECT_TRUE(r.records[4].commands.empty());
}

// ---- malformed streams: the offset of the first malformed byte and why ----
struct BadCase {
  const char* name;
  // Builds the stream and says where the fault is.
  std::function<Bytes(uint64_t* at)> build;
  // Compared in full with error_reason and searched for in the text listing, so a change of
  // wording in the decoder has to be made here too.
  const char* reason;
};

// A first page whose page data holds `cmds`; `*at` = the first command's file offset + `delta`.
Bytes PageWith(const std::vector<Cmd>& cmds, uint64_t* at, uint64_t delta) {
  // The open page gives the commands a valid place and the 241 after them closes it, so the
  // planted fault is the only thing wrong. Commands start at 24 + 9 + 8 + 8 = 49, and a delta of 1
  // therefore means file offset 50.
  Job j;
  j.OpenPage().Data(cmds);
  *at = j.body + delta;
  return j.Rec(241, "").b;
}

// Changes one byte of a copy, so a correct command can be turned into a faulty one inside an
// expression.
Cmd With(Cmd c, size_t at, uint8_t v) { return c.U8(at, v); }

// Where a fault is reported depends on its kind: a bad type at the record's first byte, a bad body
// length at byte 4 of the header, missing body bytes at the end of the file. In path commands the
// segment count is at byte 28 and the second segment's tag at 28 + 12 + 12 = 52, which is why one
// case computes that sum and another patches byte 52 directly.
const BadCase kBad[] = {
    {"HeaderCutShort", [](uint64_t* at) { *at = 0; return Bytes{243, 0, 0, 0, 0, 0, 0}; },
     "record header cut short: 7 of 8 bytes"},
    {"BodyCutShort",
     [](uint64_t* at) {
       // Framed announces 10 bytes but stores the 5 given. The fault is where the sixth byte
       // should be, at 8 + 5 = 13, which is the end of the file.
       Bytes b = Job().Framed(243, Bytes{'@', 'P', 'J', 'L', ' '}, 10).b;
       *at = b.size();
       return b;
     },
     "body cut short: 10 announced, 5 present"},
    {"TypeNeverWritten", [](uint64_t* at) { *at = 0; return Job().Rec(242, Bytes()).b; },
     "record type 242 is never written"},
    {"UnknownType", [](uint64_t* at) { *at = 0; return Job().Rec(7, Bytes()).b; },
     "unknown record type 7"},
    {"PageEndWithABody",
     [](uint64_t* at) {
       *at = 4;
       // The length field itself is wrong for this type, so the fault is at header byte 4 and not
       // at the body that starts at 8.
       return Job().Rec(240, Bytes{0, 0, 0, 0}).b;
     },
     "page header end with a body of 4 bytes"},
    {"PageDataNotAMultipleOf4",
     [](uint64_t* at) {
       *at = 4;
       // The six zero bytes would also be an unknown opcode 0 at offset 8, but the length at
       // offset 4 comes first and is the fault reported.
       return Job().Rec(245, Bytes(6)).b;
     },
     "page data length 6 is not a multiple of 4"},
    {"ZeroByteInText",
     [](uint64_t* at) {
       *at = 11;
       // The body starts at 8 and the zero is its fourth byte, hence offset 8 + 3 = 11.
       return Job().Rec(243, Bytes{'@', 'P', 'J', 0, 'L'}).b;
     },
     "zero byte in a text record"},
    {"EndPageReservedByte",
     [](uint64_t* at) { return PageWith({With(job_test::EndPage(), 1, 1)}, at, 1); },
     "reserved byte not zero (command 97, byte 1)"},
    {"ColoursLengthByte",
     [](uint64_t* at) {
       // The end page behind the 8-byte colour command supplies the 4 bytes that make the
       // announced 12 available. Without it the record would be too short for that length, and the
       // mismatch would not be the only fault.
       return PageWith({job_test::Colours(0x01).U8(1, 12), job_test::EndPage()}, at, 1);
     },
     "command 48 length 12, its contents make 8"},
    {"BrushPadding",
     [](uint64_t* at) { return PageWith({With(job_test::Brush16(), 38, 1)}, at, 38); },
     "padding byte not zero (command 64, byte 38)"},
    {"BezierInAPathOfLines",
     [](uint64_t* at) { return PageWith({job_test::Path(18, {0, 1})}, at, 28 + 12 + 12); },
     "command 18: segment tag 1 not allowed"},
    {"UnknownSegmentTag",
     [](uint64_t* at) { return PageWith({job_test::Path(18, {0, 0}).U8(52, 2)}, at, 52); },
     "command 18: segment tag 2 not allowed"},
    {"SegmentsBeyondTheCommand",
     [](uint64_t* at) { return PageWith({job_test::Path(18, {0}).U8(28, 2)}, at, 28); },
     "command 18: 2 segments announced, the command ends after 1"},
    {"FontNameLengthMismatch",
     [](uint64_t* at) {
       // The length field at byte 14 claims 36 while the two-letter name makes 28. Byte 35 is the
       // last one of the claimed length; setting it provides for those bytes, so the fault is the
       // mismatch and not a command cut short.
       return PageWith({job_test::FontSelect("AB").U16(14, 36).U8(35, 0)}, at, 14);
     },
     "command 80 length 36, its contents make 28"},
    {"ImageCutByATrailer",
     [](uint64_t* at) {
       Bytes b = SplitImage(true);
       *at = 24 + 9 + 8 + 8 + 64;  // the 241 after the header's record
       return b;
     },
     "command 32 cut short: 64 of 72 bytes"},
    {"CommandCutByTheFileEnd",
     [](uint64_t* at) {
       // Four bytes are enough to read the opcode but not the header of an image command. The
       // message says "at least" because the full size cannot be known yet. The offset is the
       // file's end, 49 + 4 = 53.
       Bytes b = Job().OpenPage().Rec(245, Bytes{32, 0, 0, 0}).b;
       *at = b.size();
       return b;
     },
     "command 32 cut short: 4 of at least 40 bytes"},
    {"UnknownOpcode", [](uint64_t* at) { return PageWith({Cmd(0, 4)}, at, 0); },
     "unknown opcode 0"},
    {"HugePageDataLength",
     [](uint64_t* at) {
       // The announced length is a multiple of 4, so it passes that rule and has to fail on the
       // missing bytes. Added to the body offset of 49 it exceeds 32 bits, so a sum kept in 32
       // bits would wrap to a small number and seem to fit.
       Bytes b = Job().OpenPage().Framed(245, Bytes{97, 0, 0, 0}, 0xFFFFFFF0).b;
       *at = b.size();
       return b;
     },
     "body cut short: 4294967280 announced, 4 present"},
    {"ImageLengthBeyondItsField",
     [](uint64_t* at) {
       // 24-bit rows of 2^32 - 1 pixels: the size cannot fit the length field.
       Cmd image(32, 56);
       // At 3 bytes a pixel, (2^32 - 1) x (2^32 - 1) pixels come to about 5.5e19 bytes, more than
       // even 64 bits can hold. The size check must therefore not rely on a plain 64-bit product.
       // The fault is placed at the length field, byte 4.
       image.U8(2, 0x04).U32(4, 56).U32(32, 0xFFFFFFFF).U32(36, 0xFFFFFFFF);
       return PageWith({image}, at, 4);
     },
     "command 32 length 56, its header makes more than 4 GiB"},
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class BadStream : public ::testing::TestWithParam<BadCase> {};

// Each row must be rejected at the exact offset with the exact reason, in the result and in the
// text listing alike.
TEST_P(BadStream, ReportsTheFirstMalformedByte) {
  uint64_t at = 0;
  Bytes b = GetParam().build(&at);
  JdResult r = Decode(b);
  ASSERT_TRUE(r.malformed);
  EXPECT_EQ(r.error_offset, at) << r.error_reason;
  EXPECT_EQ(r.error_reason, GetParam().reason);
  // Equality is allowed: a stream cut short has its fault at the end of the file, one past the
  // last byte.
  EXPECT_LE(r.error_offset, b.size());
  std::string text = JdListText(b.data(), b.size(), r);
  char last[64];
  std::snprintf(last, sizeof last, "malformed at 0x%06llX: ", static_cast<unsigned long long>(at));
  // The line break after the reason makes sure that nothing follows it on that line of the
  // listing.
  EXPECT_NE(text.find(std::string(last) + GetParam().reason + "\n"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Jd, BadStream, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return std::string(info.param.name); });

// Faults in one command are reported at the lowest offset, whatever order they are checked in.
TEST(JobDecode, TheLowestFaultOfACommandWins) {
  uint64_t at = 0;
  Cmd colours = job_test::Colours(0x01).U8(1, 12).U8(3, 1);  // length byte 1, reserved byte 3
  // Bytes 1 and 3 of the same command are both wrong. With a delta of 1 the expected offset is 49
  // + 1 = 50, the length byte, even if the decoder tests reserved bytes before lengths.
  JdResult r = Decode(PageWith({colours}, &at, 1));
  ASSERT_TRUE(r.malformed);
  EXPECT_EQ(r.error_offset, at);
}

TEST(JobDecode, JsonListingParses) {
  Job j;
  j.OpenPage().Data({job_test::BeginPage(100, 200, 300, 300), job_test::EndPage()});
  // A quote, a backslash, a control byte and a byte above 0x7F all need care in JSON. The trailer
  // text must come back from the reader byte for byte.
  j.Rec(241, std::string("\"end\"\\\x01\xA0"));
  JdResult r = Decode(j.b);
  ASSERT_FALSE(r.malformed) << r.error_reason;
  Json doc;
  std::string listing = JdListJson(j.b.data(), j.b.size(), r);
  ASSERT_TRUE(JsonReader(listing).Read(&doc)) << listing;
  EXPECT_EQ(doc["error"].kind, Json::kNull);
  const Json& records = doc["records"];
  ASSERT_EQ(records.items.size(), 5u);
  EXPECT_EQ(records.items[0]["text"].text, "@PJL SET A = 1\r\n");
  EXPECT_EQ(records.items[4]["text"].text, "\"end\"\\\x01\xA0");
  const Json& cmds = records.items[3]["commands"];
  ASSERT_EQ(cmds.items.size(), 2u);
  EXPECT_EQ(cmds.items[0]["opcode"].number, 96);
  EXPECT_EQ(cmds.items[0]["fields"]["length"].number, 200);
  EXPECT_EQ(cmds.items[1]["file_offset"].number, 65);

  // A malformed stream: the error object, the notes before it.
  Bytes bad = Job().Rec(244, "P").Rec(7, Bytes()).b;
  // The result object is used again on purpose of brevity, so the decoder starts here with one
  // that still holds the first stream's records.
  JdDecode(bad.data(), bad.size(), &r);
  listing = JdListJson(bad.data(), bad.size(), r);
  // Starts from an empty document so that no member of the first listing can satisfy the checks
  // below.
  doc = Json();
  ASSERT_TRUE(JsonReader(listing).Read(&doc)) << listing;
  EXPECT_EQ(doc["error"]["offset"].number, 9);
  EXPECT_EQ(doc["error"]["reason"].text, "unknown record type 7");
  EXPECT_EQ(doc["notes"].items.size(), 1u);
}

// The fuzz seed is the helper's job, so it stays a clean stream of every common command.
TEST(JobDecode, FuzzSeedIsTheHelpersCleanJob) {
  Bytes seed = job_test::SeedJob();
  std::string path = VRAX_SOURCE_DIR "/fuzz/seeds/job.seed";
  // Setting the variable to any value rewrites the stored seed. The temporary stream is closed at
  // the end of its statement, so the read that follows already sees the new bytes.
  if (std::getenv("VRAX_WRITE_SEED")) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(seed.data()),
                                                static_cast<std::streamsize>(seed.size()));
  }
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration. If the file is
  // missing the result is empty, and the comparison below fails with the hint on how to write it.
  Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(stored, seed) << "rewrite it with VRAX_WRITE_SEED=1";
  JdResult r = Decode(seed);
  ASSERT_FALSE(r.malformed) << r.error_reason << " at " << r.error_offset;
  EXPECT_EQ(Opcodes(r), (std::vector<int>{96, 48, 64, 18, 80, 32, 97}));
  EXPECT_TRUE(r.notes.empty());
}

// ---- vraxhost decode ----
using host_test::Host;
using host_test::HostRun;
using host_test::HostTest;

void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The exit status tells three outcomes apart: 0 for a clean job, 1 for a malformed job or pages
// that cannot be written, 2 for wrong arguments or an input that cannot be read.
TEST_F(HostTest, DecodeExitCodes) {
  std::string clean = dir_ + "/clean.spl", bad = dir_ + "/bad.spl";
  WriteFile(clean, job_test::SeedJob());
  WriteFile(bad, Job().Rec(242, Bytes()).b);

  HostRun ok = Host("decode '" + clean + "'");
  EXPECT_EQ(ok.status, 0) << ok.out;
  // The leading line break requires the summary to start a line of its own, after the listing.
  EXPECT_NE(ok.out.find("\nclean: 7 records, 1 page, 7 commands\n"), std::string::npos) << ok.out;

  HostRun json = Host("decode '" + clean + "' --json");
  EXPECT_EQ(json.status, 0) << json.out;
  Json doc;
  ASSERT_TRUE(JsonReader(json.out).Read(&doc)) << json.out;
  EXPECT_EQ(doc["error"].kind, Json::kNull);
  EXPECT_EQ(doc["records"].items.size(), 7u);

  HostRun malformed = Host("decode '" + bad + "'");
  EXPECT_EQ(malformed.status, 1) << malformed.out;
  EXPECT_NE(malformed.out.find("malformed at 0x000000: record type 242 is never written"),
            std::string::npos)
      << malformed.out;

  struct {
    std::string args;
    const char* says;
  } const kFails[] = {
      {"decode '" + dir_ + "/missing.spl'", "not found"},
      {"decode '" + dir_ + "'", "vraxhost: " },  // a folder cannot be read
      {"decode", "usage: vraxhost decode JOB [--json]"},
      {"decode '" + clean + "' --text", "unexpected '--text'"},
      // A device never ends: read up to the job limit and refused.
      {"decode /dev/zero", "file too large"},
  };
  for (const auto& f : kFails) {
    HostRun r = Host(f.args);
    EXPECT_EQ(r.status, 2) << f.args << "\n" << r.out;
    EXPECT_NE(r.out.find(f.says), std::string::npos) << f.args << "\n" << r.out;
  }
  // Pages that cannot be written fail the run (exit 1), as the usage says.
  HostRun unwritable = Host("decode '" + clean + "' --png '" + clean + "/pages'");
  EXPECT_EQ(unwritable.status, 1) << unwritable.out;
  // A cut job is malformed, not clean.
  const std::string cut = dir_ + "/cut.spl";
  const Bytes whole = job_test::SeedJob();
  // The trailer is 18 bytes, a header of 8 and a text of 10. Without it the file stops exactly at
  // a record boundary, so only the still open page shows that something is missing.
  WriteFile(cut, Bytes(whole.begin(), whole.end() - 18));  // without its page trailer
  HostRun cut_run = Host("decode '" + cut + "'");
  EXPECT_EQ(cut_run.status, 1) << cut_run.out;
}


// A job file larger than a device or pipe may send (256 MiB) is read at its size: the driver's
// unpacked raster jobs are that large. One page with a 1-bit image of 32768 x 70000 pixels, its
// rows left as a hole in the file so that writing it is quick.
TEST_F(HostTest, DecodeReadsAJobFileLargerThanAStreamMayBe) {
  constexpr uint32_t kWidth = 32768, kRows = 70000, kRowBytes = kWidth / 8;
  // Despite its name this counts bytes: 4096 a row times 70000 rows is 286,720,000. That is above
  // 256 MiB (268,435,456) and still fits the 32-bit length fields.
  constexpr uint64_t kPixels = uint64_t{kRowBytes} * kRows;
  Cmd image(32, 64);
  // The command's length covers its 64 header bytes and the rows, although the rows arrive in the
  // next record.
  image.U32(4, static_cast<uint32_t>(64 + kPixels)).U32(16, kWidth).U32(20, kRows);
  image.U32(32, kWidth).U32(36, kRows).U32(48, kWidth).U32(52, kRows);
  for (size_t i = 59; i < 62; ++i) image.U8(i, 0xFF);  // palette: black, white
  Job head;
  head.OpenPage().Data({job_test::BeginPage(4760, 6814, 600, 600), image});
  // Writes only a record header that announces the rows. Their bytes are supplied later by the gap
  // in the file, so they are never held in memory by the test.
  head.Framed(245, Bytes(), kPixels);
  // Kept apart from head because these bytes belong behind the gap, at head's size plus kPixels.
  Job tail;
  tail.Data({job_test::EndPage()}).Rec(241, std::string("@PJL EOJ\r\n"));
  const std::string path = dir_ + "/large.spl";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.b.data()),
              static_cast<std::streamsize>(head.b.size()));
    // Seeking past the end and then writing leaves a gap that reads back as zeros, so the
    // announced body is complete without being written.
    out.seekp(static_cast<std::streamoff>(head.b.size() + kPixels));
    out.write(reinterpret_cast<const char*>(tail.b.data()),
              static_cast<std::streamsize>(tail.b.size()));
    // Checked inside the block; leaving the block then closes the file before the tool opens it.
    ASSERT_TRUE(out.good());
  }
  ASSERT_GT(head.b.size() + kPixels, uint64_t{256} << 20);
  HostRun r = Host("decode '" + path + "'");
  EXPECT_EQ(r.status, 0) << r.out;
  // The seven records are 243, 244, 240, three of type 245 and 241. The image is counted once
  // although it spans two of them, which makes three commands.
  EXPECT_NE(r.out.find("\nclean: 7 records, 1 page, 3 commands\n"), std::string::npos) << r.out;
}

// ---- text records and begin-page values ----

std::vector<std::string> Notes(const JdResult& r) {
  std::vector<std::string> notes;
  for (const JdNote& n : r.notes) notes.push_back(n.text);
  return notes;
}

TEST(JobDecodePjl, SetLinesAreParsedIntoKeyAndValue) {
  const std::string body =
      "\x1B%-12345X@PJL\r\n@PJL JOB\r\n@PJL SET DATE = \"2026/12/14\" \r\n"
      "@PJL SET JOBNAME = \"Report\"\r\n@PJLX\r\n";
  std::vector<JdTextLine> lines =
      JdSplitTextLines(reinterpret_cast<const uint8_t*>(body.data()),
                       static_cast<uint32_t>(body.size()));
  // The line break at the end of the text does not produce an empty sixth line.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_FALSE(lines[0].pjl);  // starts with ESC: text
  EXPECT_TRUE(lines[1].pjl);
  EXPECT_EQ(lines[1].command, "JOB");
  EXPECT_FALSE(lines[1].hasValue);
  EXPECT_EQ(lines[2].key, "DATE");
  // The space after the closing quote is dropped, but the quotes stay part of the value.
  EXPECT_EQ(lines[2].value, "\"2026/12/14\"");
  EXPECT_EQ(lines[3].key, "JOBNAME");
  EXPECT_EQ(lines[3].value, "\"Report\"");
  // The prefix must stand as a word of its own: "@PJLX" is plain text, not a command named X.
  EXPECT_FALSE(lines[4].pjl);
}

TEST(JobDecodePjl, ListingsShowParsedLines) {
  Job j;
  // The first line has 31 bytes with its trailing space and line end, the second 9 + 2 = 11, which
  // gives the length of 42 listed below. The listing drops the trailing space and writes the
  // escape byte as \x1B.
  j.Rec(243, std::string("@PJL SET DATE = \"2026/12/14\" \r\n\x1B%-12345X\r\n"));
  JdResult r = Decode(j.b);
  ASSERT_FALSE(r.malformed) << r.error_reason;
  EXPECT_EQ(JdListText(j.b.data(), j.b.size(), r),
            "000000  243 job header   len 42\n"
            "          PJL SET DATE = \"2026/12/14\"\n"
            "          \\x1B%-12345X\n"
            "clean: 1 record, 0 pages, 0 commands\n");
  Json doc;
  std::string listing = JdListJson(j.b.data(), j.b.size(), r);
  ASSERT_TRUE(JsonReader(listing).Read(&doc)) << listing;
  const Json& lines = doc["records"].items[0]["lines"];
  ASSERT_EQ(lines.items.size(), 2u);
  EXPECT_EQ(lines.items[0]["pjl"]["key"].text, "DATE");
  EXPECT_EQ(lines.items[0]["pjl"]["value"].text, "\"2026/12/14\"");
  EXPECT_EQ(lines.items[1]["text"].text, "\x1B%-12345X");
}

// Streams that stay clean but carry one note each.
struct NoteCase {
  const char* name;
  Bytes stream;
  // Compared as a whole and in order, so an extra note fails as well, and an empty list means that
  // none may be raised.
  std::vector<std::string> notes;
};

// Wraps the given job-header text in an otherwise correct one-page job, so a note that appears
// comes from that text.
Bytes WithHeader(const std::string& header) {
  Job j;
  j.Rec(243, header).Rec(244, std::string("P")).Rec(240, Bytes());
  j.Data({job_test::BeginPage(4760, 6814, 600, 600), job_test::EndPage()});
  return j.Rec(241, std::string()).b;
}

// The same idea for begin-page values: width, length and the two resolutions vary, and the rest of
// the job is correct.
Bytes WithBeginPage(uint32_t w, uint32_t l, uint16_t x, uint16_t y) {
  Job j;
  j.OpenPage().Data({job_test::BeginPage(w, l, x, y), job_test::EndPage()});
  return j.Rec(241, std::string()).b;
}

TEST(JobDecodePjl, SuspiciousTextAndPageValuesAreNotes) {
  Job late;
  late.b = WithHeader("@PJL SET A = 1 \r\n");
  // The job name comes in a new 243 record after a complete page. That breaks two rules at once,
  // which gives two notes in a fixed order.
  late.Rec(243, std::string("@PJL SET JOBNAME = \"R\"\r\n"));
  const NoteCase cases[] = {
      {"bare CR", WithHeader("@PJL SET A = 1\r@PJL SET B = 2 \r\n"),
       {"a CR without LF in a text record"}},
      {"control byte", WithHeader("@PJL SET A = \"x\x01y\" \r\n"),
       {"control byte 1 in a text record"}},
      {"quote in a value", WithHeader("@PJL SET JOBNAME = \"A\"B\"\r\n"),
       {"a quote inside the quoted value of JOBNAME"}},
      {"job name after page 1", late.b, {"a job-name line after page 1", "job header again"}},
      {"empty page", WithBeginPage(0, 6814, 600, 600), {"begin page with an empty page size"}},
      {"two resolutions", WithBeginPage(10, 10, 600, 300),
       {"begin page with two different resolutions"}},
      {"odd resolution", WithBeginPage(10, 10, 400, 400), {"begin page with resolution 400"}},
  };
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    JdResult r = Decode(c.stream);
    EXPECT_FALSE(r.malformed) << r.error_reason;
    EXPECT_EQ(Notes(r), c.notes);
  }
  // The clean form of each raises none.
  for (const Bytes& clean : {WithHeader("@PJL SET A = \"x\" \r\n\x1B%-12345X\f"),
                             WithBeginPage(4763, 6818, 1200, 1200)}) {
    JdResult r = Decode(clean);
    EXPECT_FALSE(r.malformed);
    // notes[0] is evaluated only if the expectation fails, when there is at least one note, so an
    // empty list is not indexed.
    EXPECT_TRUE(r.notes.empty()) << r.notes[0].text;
  }
}

TEST(JobDecodePjl, ABeginPageWithAReservedByteSetIsMalformedThere) {
  Job j;
  j.OpenPage();
  // Taken before the page data is added: the current size plus the 8-byte record header is where
  // the command will start, 41 + 8 = 49. The patched reserved byte is one further on.
  size_t at = j.Size() + 8;
  j.Data({job_test::BeginPage(4760, 6814, 600, 600).U8(1, 1), job_test::EndPage()});
  JdResult r = Decode(j.b);
  ASSERT_TRUE(r.malformed);
  EXPECT_EQ(r.error_offset, at + 1);
}

// ---- the printer's page: begin page to end page ----

TEST(JobDecodePageOrder, BeginAndEndPageOutOfOrderAreNotes) {
  const Cmd begin = job_test::BeginPage(4760, 6814, 600, 600), end = job_test::EndPage();
  // The first page has a begin page but no end page, and its 241 record does not close it. The
  // second begin page therefore finds a page still open, while the final end page closes it, so
  // the file is not malformed at its end.
  Job second_page_without_end;
  second_page_without_end.OpenPage().Data({begin}).Rec(241, "").Rec(244, "P").Rec(240, Bytes());
  second_page_without_end.Data({begin, end}).Rec(241, "");
  const NoteCase cases[] = {
      {"end page without a begin", Job().OpenPage().Data({end}).Rec(241, "").b,
       {"end page without a begin page"}},
      {"begin inside a page", Job().OpenPage().Data({begin, begin, end}).Rec(241, "").b,
       {"begin page inside a page (no end page before it)"}},
      {"next page begins before the end", second_page_without_end.b,
       {"begin page inside a page (no end page before it)"}},
      {"two ends", Job().OpenPage().Data({begin, end, end}).Rec(241, "").b,
       {"end page without a begin page"}},
      // Begin and end in different records of one page are in order.
      {"split over records", Job().OpenPage().Data({begin}).Data({end}).Rec(241, "").b, {}},
  };
  // Pages do not nest. After two begin pages a single end page is enough, and a second end page is
  // out of order.
  for (const NoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    JdResult r = Decode(c.stream);
    EXPECT_FALSE(r.malformed) << r.error_reason;
    EXPECT_EQ(Notes(r), c.notes);
  }
}

// A cut job (its writer killed part-way) is malformed where the file ends, never clean.
TEST(JobDecodePageOrder, AJobThatEndsInsideAPageIsMalformedAtItsEnd) {
  const Cmd begin = job_test::BeginPage(4760, 6814, 600, 600), end = job_test::EndPage();
  const struct {
    const char* name;
    Bytes stream;
    const char* reason;
  } cases[] = {
      {"inside the printer's page", Job().OpenPage().Data({begin}).Rec(241, "").b,
       "the job ends between a begin page and its end page"},
      {"inside the page's records", Job().OpenPage().Data({begin, end}).b,
       "the file ends inside a page"},
      {"after a page header", Job().Rec(244, "P").b, "the file ends inside a page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    JdResult r = Decode(c.stream);
    ASSERT_TRUE(r.malformed);
    EXPECT_EQ(r.error_offset, c.stream.size());
    EXPECT_EQ(r.error_reason, c.reason);
  }
}

// ---- pass-through jobs: the first page is unframed after the job header ----

// The job header and job name, raw bytes, then a framed second page.
Bytes PassThroughJob(const Bytes& raw, bool second_page) {
  // Two 243 records in a row come before the raw bytes. As no page lies between them, the second
  // raises no note about a repeated job header. They take 25 + 32 = 57 bytes, so the raw part
  // starts at 0x39.
  Job j;
  j.Rec(243, std::string("@PJL SET A = 1 \r\n"));
  j.Rec(243, std::string("@PJL SET JOBNAME = \"R\"\r\n"));
  j.b.insert(j.b.end(), raw.begin(), raw.end());
  if (second_page) {
    j.Rec(244, std::string("@VRAX PAGE\r\n")).Rec(240, Bytes());
    j.Data({job_test::BeginPage(4760, 6814, 600, 600), job_test::EndPage()});
    j.Rec(241, std::string("@VRAX ENDPAGE\r\n\f"));
  }
  return j.b;
}

JdResult DecodeRaw(const Bytes& b) {
  JdResult r;
  JdOptions options;
  // Lets unframed bytes follow the job header. The decoder reports them through raw_offset and
  // raw_length and not as a record.
  options.raw_after_header = true;
  JdDecode(b.data(), b.size(), &r, options);
  return r;
}

std::vector<int> Types(const JdResult& r) {
  std::vector<int> types;
  for (const JdRecord& rec : r.records) types.push_back(rec.type);
  return types;
}

TEST(JobDecodeRaw, BytesAfterTheJobHeaderAreTakenAsTheyAre) {
  // The application's bytes may hold zeros and record-type bytes: a 244 not followed by its
  // end record does not end them.
  const std::string text("\x1B%-12345X@PJL ENTER\r\n\x00\xF4\x00\x00\x00\x01\x00\x00\x00Z", 32);
  const Bytes raw(text.begin(), text.end());
  const size_t header_bytes = PassThroughJob({}, false).size();
  struct Case {
    const char* name;
    bool second_page;
    std::vector<int> types;
    int pages;
  };
  // The raw page is not counted in pages: with a framed second page the count is 1, without it 0.
  // The raw bytes then run to the end of the file.
  for (const Case& c : {Case{"with a second page", true, {243, 243, 244, 240, 245, 241}, 1},
                        Case{"one page", false, {243, 243}, 0}}) {
    SCOPED_TRACE(c.name);
    Bytes job = PassThroughJob(raw, c.second_page);
    JdResult r = DecodeRaw(job);
    ASSERT_FALSE(r.malformed) << r.error_reason << " at " << r.error_offset;
    EXPECT_EQ(r.raw_offset, header_bytes);
    EXPECT_EQ(r.raw_length, raw.size());
    EXPECT_EQ(Types(r), c.types);
    EXPECT_EQ(r.pages, c.pages);
    EXPECT_TRUE(r.notes.empty()) << r.notes[0].text;
    // Without the option the first raw byte is where the stream stops following the format.
    JdResult plain = Decode(job);
    EXPECT_TRUE(plain.malformed);
    EXPECT_EQ(plain.error_offset, header_bytes);
  }
  // A framed job decodes the same with the option: nothing is raw.
  Bytes seed = job_test::SeedJob();
  JdResult framed = DecodeRaw(seed);
  EXPECT_FALSE(framed.malformed);
  EXPECT_EQ(framed.raw_length, 0u);
  EXPECT_EQ(framed.records.size(), Decode(seed).records.size());
}

TEST(JobDecodeRaw, ListingsShowTheRawBytesBetweenTheirRecords) {
  // Two printable bytes and three that are not, zero included, so the dump must show both columns
  // and replace the last three with dots.
  const Bytes raw = {'A', 'B', 0x00, 0x1B, 0xFF};
  Bytes job = PassThroughJob(raw, true);
  JdResult r = DecodeRaw(job);
  ASSERT_FALSE(r.malformed) << r.error_reason;
  std::string text = JdListText(job.data(), job.size(), r);
  // 16 bytes a line: the missing 11 leave their columns blank.
  const std::string dump = "000039  raw bytes         len 5\n"
                           "          41 42 00 1B FF" + std::string(11 * 3 + 2, ' ') + "|AB...|\n"
                           "00003E  244 page header";
  EXPECT_NE(text.find(dump), std::string::npos) << text;
  Json doc;
  std::string listing = JdListJson(job.data(), job.size(), r);
  ASSERT_TRUE(JsonReader(listing).Read(&doc)) << listing;
  EXPECT_EQ(doc["raw"]["offset"].number, 0x39);
  EXPECT_EQ(doc["raw"]["length"].number, 5);
  // The length of 5 is needed because the expected text contains a zero byte, which would
  // otherwise end it after "AB".
  EXPECT_EQ(doc["raw"]["bytes"].text, std::string("AB\x00\x1B\xFF", 5));
  // A fully framed job decoded with the same option must list raw as null and not as an empty
  // object.
  std::string plain = JdListJson(job.data(), job.size(), DecodeRaw(job_test::SeedJob()));
  ASSERT_TRUE(JsonReader(plain).Read(&doc)) << plain;
  EXPECT_EQ(doc["raw"].kind, Json::kNull);
}

TEST_F(HostTest, DecodeDumpsRawBytesAfterTheHeaderOnRequest) {
  std::string path = dir_ + "/pass.spl";
  WriteFile(path, PassThroughJob({'x', 'y'}, true));
  HostRun plain = Host("decode '" + path + "'");
  // Without the option the "x" after the job header is read as a record type, so the same file is
  // malformed and the exit status is 1.
  EXPECT_EQ(plain.status, 1) << plain.out;
  HostRun raw = Host("decode '" + path + "' --raw-after-header");
  EXPECT_EQ(raw.status, 0) << raw.out;
  EXPECT_NE(raw.out.find("raw bytes         len 2"), std::string::npos) << raw.out;
  EXPECT_NE(raw.out.find("\nclean: 6 records, 1 page, 2 commands\n"), std::string::npos) << raw.out;
}

}  // namespace
