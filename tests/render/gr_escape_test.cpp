// The driver's escapes on an in-process PDEV: answers, effects, and the refusal of buffers
// shorter than the escape needs.
#include <cstring>
#include <string>
#include <vector>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_paths.h"
#include "gr64/gr_escape.h"
#include "gr64/gr_pdev.h"
#include "gr64/gr_stream.h"
#include "tests/render/render_fixture.h"
#include "ui64/engine/common/ui_services.h"

namespace vrax_render_test {
namespace {

using Bytes = std::vector<uint8_t>;
// The all-ones answer, which SETCOPYCOUNT and PASSTHROUGH give for buffers they refuse. The
// refusals tested for the other escapes answer 0, so the two must not be mixed up in an
// expectation.
constexpr ULONG kFailed = 0xFFFFFFFF;

// Calls DrvEscape directly on a surface that carries little more than the PDEV handle. The PDEV's
// writer is bound to the fixture's fake, so a test can compare the bytes an escape writes as well
// as its answer.
class EscapeTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    pdev_ = EnablePdev();
    // A fatal assertion returns from SetUp here, so the writer of a null PDEV is never touched
    // below.
    ASSERT_NE(pdev_, nullptr);
    surface_.dhpdev = pdev_;
    BindFake(pdev_->writer);
  }
  // Keeps DrvEscape's argument order, with each size before its pointer. The defaults make a call
  // without output; the cast is needed because the hook takes its input as a non-const pointer.
  ULONG Escape(ULONG escape, ULONG in_size, const void* in, ULONG out_size = 0,
               void* out = nullptr) {
    return DrvEscape(&surface_, escape, in_size, const_cast<void*>(in), out_size, out);
  }
  // The asked number travels as a two-byte input, so the parameter has to stay 16 bits wide to
  // match the size passed.
  ULONG QuerySupport(uint16_t escape) { return Escape(QUERYESCSUPPORT, 2, &escape); }
  // For a text item the integer that ItmGetValue returns is the address of the stored characters,
  // hence the cast back to a pointer. Use it with text items alone; a numeric item's value would
  // become a wild pointer.
  const char* Text(uint32_t item_id) {
    return reinterpret_cast<const char*>(ItmGetValue(pdev_->context, item_id, nullptr));
  }
  // Takes the item's row from the lookup's out parameter and ignores the value. An item without a
  // row gives 0, which no caller can mistake for a usable field.
  uint32_t FieldSize(uint32_t item_id) {
    SettingItem* row = nullptr;
    ItmGetValue(pdev_->context, item_id, &row);
    return row ? ItmDescSize(row->descriptor) : 0;
  }
  GrPdev* pdev_ = nullptr;
  SURFOBJ surface_{};
};

TEST_F(EscapeTest, QueryEscSupportAnswersPerEscape) {
  struct Case {
    uint16_t escape;
    ULONG plain;        // outside pass-through mode
    ULONG passThrough;  // in pass-through mode
  };
  const Case cases[] = {
      {SETCOPYCOUNT, 999, 999},  // the largest copy count, not 1
      {PASSTHROUGH, 0, 1},      {QUERYESCSUPPORT, 1, 1}, {GETTECHNOLOGY, 1, 1},
      {42, 1, 1},               {111, 1, 1},             {121, 1, 1},
      {126, 1, 1},              {140, 1, 1},             {141, 1, 1},
      {110, 0, 0},              {127, 0, 0},             {139, 0, 0},
      {142, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escape);
    // Set again for each row, because the previous row left the mode at 1. PASSTHROUGH is the one
    // row whose two answers differ.
    pdev_->passThroughMode = 0;
    EXPECT_EQ(QuerySupport(c.escape), c.plain);
    pdev_->passThroughMode = 1;
    EXPECT_EQ(QuerySupport(c.escape), c.passThrough);
  }
}

TEST_F(EscapeTest, UnsupportedEscapesAndShortQueriesAnswerZero) {
  uint16_t asked = SETCOPYCOUNT;
  // Cleared first, so that the error checked below must come from this call and not from an
  // earlier one.
  SetLastError(0);
  // One byte cannot hold the 16-bit escape number. The later call states the right size but has no
  // pointer, so size and pointer are each checked.
  EXPECT_EQ(Escape(QUERYESCSUPPORT, 1, &asked), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Escape(QUERYESCSUPPORT, 2, nullptr), 0u);
  char out[32] = {};
  EXPECT_EQ(Escape(127, 0, nullptr, sizeof out, out), 0u);
}

TEST_F(EscapeTest, AnInvalidPdevIsRefused) {
  // A readable, non-null handle whose contents are all zero: a test for null alone would let it
  // through.
  char fake_pdev[64] = {};
  SURFOBJ other{};
  other.dhpdev = fake_pdev;
  uint16_t asked = GETTECHNOLOGY;
  SetLastError(0);
  EXPECT_EQ(DrvEscape(&other, QUERYESCSUPPORT, 2, &asked, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The call above left the very code expected next, so without this reset the second check could
  // pass on a leftover.
  SetLastError(0);
  EXPECT_EQ(DrvEscape(nullptr, GETTECHNOLOGY, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(EscapeTest, SetCopyCountCapsAndFloorsTheCount) {
  struct Case {
    uint32_t asked;
    int32_t set;
  };
  // The input is unsigned: 0xFFFFFFFF has to cap at 999. Read as a signed number it would be -1
  // and end at the floor of 1.
  const Case cases[] = {{0, 1}, {1, 1}, {998, 998}, {999, 999}, {1000, 999}, {0xFFFFFFFF, 999}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    // Outside the range 1 to 999 of valid answers, so an output that was not written shows.
    int32_t out = -5;
    EXPECT_EQ(Escape(SETCOPYCOUNT, 4, &c.asked, 4, &out), 1u);
    EXPECT_EQ(out, c.set);
    EXPECT_EQ(pdev_->copies, c.set);
    // The count lives in the PDEV and in the settings item, and both must agree with the output.
    // The cast narrows the item's wide value to a signed 16-bit count before comparing.
    EXPECT_EQ(static_cast<int16_t>(ItmGetValue(pdev_->context, kItmId_dmCopies, nullptr)), c.set);
  }
  // Without an output the count is still set.
  uint32_t asked = 7;
  // Output size 0 with no pointer is accepted here, whereas a real output of two bytes is refused
  // in the next test.
  EXPECT_EQ(Escape(SETCOPYCOUNT, 4, &asked), 1u);
  EXPECT_EQ(pdev_->copies, 7);
}

TEST_F(EscapeTest, SetCopyCountRefusesShortBuffersAndChangesNothing) {
  uint32_t asked = 5;
  int32_t out = -5;
  // Puts a known count of 5 in place. The input then changes to 12, so a refused call that still
  // stored its count would show as 12 instead of 5.
  ASSERT_EQ(Escape(SETCOPYCOUNT, 4, &asked), 1u);
  asked = 12;
  struct Case {
    const char* name;
    const void* in;
    ULONG in_size;
    ULONG out_size;
    DWORD error;
  };
  // Faulty input and a short output are told apart by their error code, though both answer
  // kFailed. The rows point at the variable itself, so they pass its current value, 12.
  const Case cases[] = {
      {"no input", nullptr, 0, 4, ERROR_INVALID_PARAMETER},
      {"short input", &asked, 3, 4, ERROR_INVALID_PARAMETER},
      {"short output", &asked, 4, 2, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(Escape(SETCOPYCOUNT, c.in_size, c.in, c.out_size, &out), kFailed);
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(out, -5);
    EXPECT_EQ(pdev_->copies, 5);
    EXPECT_EQ(ItmGetValue(pdev_->context, kItmId_dmCopies, nullptr), 5u);
  }
}

// The escape's input: a 16-bit count, then the bytes.
Bytes PassThroughInput(const std::string& bytes, uint16_t count) {
  // The count is a separate argument and is not checked against the text, so a caller can build an
  // input whose count is wrong.
  Bytes in(2 + bytes.size());
  // Low byte first: a count of 5 becomes the bytes 05 00.
  in[0] = static_cast<uint8_t>(count);
  in[1] = static_cast<uint8_t>(count >> 8);
  std::memcpy(in.data() + 2, bytes.data(), bytes.size());
  return in;
}

TEST_F(EscapeTest, PassThroughWritesPendingCommandsFirstThenTheRawBytes) {
  pdev_->passThroughMode = 1;
  // Any page after the first would do; on page 1 the pending commands are dropped instead of
  // written, as the next test shows.
  pdev_->pageCount = 2;
  uint8_t* command = GrReserveCommand(&pdev_->writer, 16);
  ASSERT_NE(command, nullptr);
  std::memset(command, 0x60, 16);
  Bytes in = PassThroughInput("ABCDE", 5);
  EXPECT_EQ(Escape(PASSTHROUGH, static_cast<ULONG>(in.size()), in.data()), 5u);
  // The 16 pending bytes leave as a record with its header. The five raw bytes follow with no
  // header of their own, and the answer of 5 counts them without the two count bytes.
  Bytes expected = RecordHeader(kGrRecPageData, 16);
  expected.insert(expected.end(), 16, 0x60);
  expected.insert(expected.end(), {'A', 'B', 'C', 'D', 'E'});
  EXPECT_EQ(fake_.Joined(), expected);
  EXPECT_EQ(pdev_->writer.pending, 0u);
}

TEST_F(EscapeTest, PassThroughOnTheFirstPageDiscardsThePendingCommands) {
  pdev_->passThroughMode = 1;
  pdev_->pageCount = 1;
  ASSERT_NE(GrReserveCommand(&pdev_->writer, 16), nullptr);
  Bytes in = PassThroughInput("xy", 2);
  EXPECT_EQ(Escape(PASSTHROUGH, static_cast<ULONG>(in.size()), in.data()), 2u);
  // Neither a record header nor the 16 reserved bytes reach the output, yet nothing stays pending:
  // they were discarded, not postponed.
  EXPECT_EQ(fake_.Joined(), (Bytes{'x', 'y'}));
  EXPECT_EQ(pdev_->writer.pending, 0u);
}

TEST_F(EscapeTest, PassThroughRefusedWritesNothing) {
  struct Case {
    const char* name;
    int16_t mode;
    ULONG in_size;  // of the 7-byte input for five bytes
    bool null_input;
    ULONG result;
  };
  // A size of 6 leaves 4 bytes after the count, fewer than the 5 it announces; a size of 1 cannot
  // hold the count itself. Being outside the mode answers 0, not kFailed.
  const Case cases[] = {
      {"outside pass-through mode", 0, 7, false, 0},
      {"count beyond the input", 1, 6, false, kFailed},
      {"no count", 1, 1, false, kFailed},
      {"no input", 1, 7, true, kFailed},
  };
  Bytes in = PassThroughInput("ABCDE", 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pdev_->passThroughMode = c.mode;
    pdev_->pageCount = 2;
    ASSERT_NE(GrReserveCommand(&pdev_->writer, 4), nullptr);
    // Read afresh for each row: refused calls leave the buffer alone, so the reservations of
    // earlier rows add up.
    uint32_t pending = pdev_->writer.pending;
    EXPECT_EQ(Escape(PASSTHROUGH, c.in_size, c.null_input ? nullptr : in.data()), c.result);
    EXPECT_TRUE(fake_.calls.empty());
    EXPECT_EQ(pdev_->writer.pending, pending);  // not even flushed
  }
}

TEST_F(EscapeTest, PassThroughWriteFailureAnswersFailedAndMarksTheJob) {
  pdev_->passThroughMode = 1;
  pdev_->pageCount = 2;
  fake_.failAt = 0;
  Bytes in = PassThroughInput("ABCDE", 5);
  // No command was reserved, so the write that fails is the one for the raw bytes. The flag
  // checked below keeps the failure on the PDEV after the escape has returned.
  EXPECT_EQ(Escape(PASSTHROUGH, static_cast<ULONG>(in.size()), in.data()), kFailed);
  EXPECT_NE(pdev_->flags & kGrFlagWriteFailed, 0u);
}

TEST_F(EscapeTest, PassThroughOfNoBytesOnlyFlushes) {
  pdev_->passThroughMode = 1;
  pdev_->pageCount = 2;
  ASSERT_NE(GrReserveCommand(&pdev_->writer, 4), nullptr);
  Bytes in = PassThroughInput("", 0);
  // The answer 0 is the number of bytes written, not a refusal. The recorded writes tell the two
  // apart: 8 bytes of record header and the 4 reserved bytes, with no third write.
  EXPECT_EQ(Escape(PASSTHROUGH, 2, in.data()), 0u);
  EXPECT_EQ(fake_.Sizes(), (std::vector<size_t>{8, 4}));
}

TEST_F(EscapeTest, FixedTextsNeedRoomForTheirTerminator) {
  struct Case {
    ULONG escape;
    std::string text;  // terminator included
  };
  // The explicit lengths 5 and 24 keep the terminating zero inside the string, so the size and the
  // comparison below both include it.
  const Case cases[] = {
      {GETTECHNOLOGY, std::string("VRAX", 5)},
      {140, std::string("PLUMAX.LIB MASTER 1.27a", 24)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escape);
    char out[64];
    std::memset(out, '#', sizeof out);
    auto size = static_cast<ULONG>(c.text.size());
    SetLastError(0);
    // One byte short, the room would hold the characters but not the terminator: 4 bytes for
    // "VRAX" are refused and 5 accepted. The '#' fill shows that a refusal writes nothing and a
    // success nothing past its size.
    EXPECT_EQ(Escape(c.escape, 0, nullptr, size - 1, out), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(out[0], '#');
    EXPECT_EQ(Escape(c.escape, 0, nullptr, 0, nullptr), 0u);
    EXPECT_EQ(Escape(c.escape, 0, nullptr, size, out), 1u);
    EXPECT_EQ(std::string(out, size), c.text);
    EXPECT_EQ(out[size], '#');
  }
}

TEST_F(EscapeTest, SpoolLibraryNameIsConvertedAndTerminated) {
  pdev_->spoolLibraryName = u"QX19C124.DLL";
  char out[20];
  std::memset(out, '#', sizeof out);
  // The name has 12 UTF-16 units and becomes 12 single bytes, so with the terminator 13 bytes are
  // needed, not 26.
  EXPECT_EQ(Escape(141, 0, nullptr, 12, out), 0u);
  EXPECT_EQ(out[0], '#');
  EXPECT_EQ(Escape(141, 0, nullptr, 0, nullptr), 0u);
  EXPECT_EQ(Escape(141, 0, nullptr, 13, out), 1u);
  EXPECT_EQ(std::string(out, 13), std::string("QX19C124.DLL", 13));
  EXPECT_EQ(out[13], '#');
}

TEST_F(EscapeTest, PrintableAreaGivesOffsetsOnlyWhileAPageIsStarted) {
  pdev_->printableDots[0] = 4760;
  pdev_->printableDots[1] = 6812;
  // Non-zero offsets, so the zeros expected in the first answer can come only from the
  // page-started flag being clear.
  pdev_->printableOffset[0] = 99;
  pdev_->printableOffset[1] = 98;
  float area[4] = {-1, -1, -1, -1};
  pdev_->flags &= ~kGrFlagPageStarted;
  EXPECT_EQ(Escape(42, 0, nullptr, sizeof area, area), 1u);
  EXPECT_EQ(area[0], 4760.0f);
  EXPECT_EQ(area[1], 6812.0f);
  EXPECT_EQ(area[2], 0.0f);
  EXPECT_EQ(area[3], 0.0f);
  pdev_->flags |= kGrFlagPageStarted;
  EXPECT_EQ(Escape(42, 0, nullptr, sizeof area, area), 1u);
  EXPECT_EQ(area[2], 99.0f);
  EXPECT_EQ(area[3], 98.0f);
  float short_area[4] = {-1, -1, -1, -1};
  // Four floats need 16 bytes. With 15 the first float is left alone too: the answer is whole or
  // absent.
  EXPECT_EQ(Escape(42, 0, nullptr, 15, short_area), 0u);
  EXPECT_EQ(short_area[0], -1.0f);
  EXPECT_EQ(Escape(42, 0, nullptr, 0, nullptr), 0u);
}

TEST_F(EscapeTest, EachJobStringEscapeSetsItsOwnItem) {
  struct Case {
    ULONG escape;
    uint32_t item;
  };
  // 117 is missing from the run because it stores a number, not a text; it has a test of its own.
  const Case cases[] = {
      {111, kItmId_vdmUserCode},
      {112, kItmId_vdmOwnerName},
      {113, kItmId_vdmJOBPassword},
      {114, kItmId_vdmUserID},
      {115, kItmId_vdmDocumentName},
      {116, kItmId_vdmTelNo},
      {118, kItmId_vdmStoredPassword},
      {123, kItmId_wdmAuthenticationUserName},
      {124, kItmId_wdmAuthenticationNetworkKey},  // the key before the password
      {125, kItmId_wdmAuthenticationPassword},
  };
  // Every escape first, then every item checked: a swapped pair shows as two failures.
  for (const Case& c : cases) {
    std::string text = "e" + std::to_string(c.escape);
    ASSERT_EQ(Escape(c.escape, static_cast<ULONG>(text.size() + 1), text.c_str()), 1u);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escape);
    std::string text = "e" + std::to_string(c.escape);
    // The comparison includes the terminator, so a stored text that merely begins with the
    // expected one fails.
    EXPECT_TRUE(std::memcmp(Text(c.item), text.c_str(), text.size() + 1) == 0);
  }
}

TEST_F(EscapeTest, JobStringInputIsBoundedByTheCallersSize) {
  uint32_t field = FieldSize(kItmId_vdmUserID);
  // The inputs below are built around a field of 9 bytes, 8 characters and a terminator; another
  // size would make their expectations meaningless.
  ASSERT_EQ(field, 9u);
  struct Case {
    const char* name;
    const char* input;  // null: no input
    ULONG in_size;
    ULONG result;
    const char* stored;  // null: unchanged
  };
  // An input must either end within its size or fill the field. "abcd" with size 4 does neither
  // and is refused; eleven letters fill it, and the ninth, I, gives way to the zero.
  const Case cases[] = {
      {"terminated within the size", "u1\0zzzzzz", 3, 1, "u1"},
      {"a full field has its last byte forced to zero", "ABCDEFGHIJK", 11, 1, "ABCDEFGH"},
      {"exactly the field", "ABCDEFGHI", 9, 1, "ABCDEFGH"},
      {"short and unterminated", "abcd", 4, 0, nullptr},
      {"no input clears", nullptr, 0, 1, ""},
      {"an empty input clears", "abcd", 0, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Escape(114, 5, "prev"), 1u);
    EXPECT_EQ(Escape(114, c.in_size, c.input), c.result);
    // Reads the whole field, not just up to the terminator. After "prev", storing "u1" must leave
    // u1 and seven zeros, so a remaining "v" would fail.
    std::string stored(Text(kItmId_vdmUserID), field);
    std::string expected(c.stored ? c.stored : "prev");
    expected.resize(field, '\0');
    EXPECT_EQ(stored, expected);
  }
}

TEST_F(EscapeTest, TelephoneLineIsReadAsANumberWithinTheInput) {
  struct Case {
    const char* text;
    ULONG in_size;
    uint64_t line;
  };
  // Unlike the job strings, digits need no terminator: "3" with size 1 is accepted. "45" with size
  // 1 gives 4, since the 5 lies outside the input, and "7x9" stops at the x.
  const Case cases[] = {{"12", 3, 12}, {"3", 1, 3}, {"45", 1, 4}, {"7x9", 4, 7}, {"+2", 3, 2},
                        {"", 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ItmSetValue(pdev_->context, kItmId_vdmTelLine, 99);
    EXPECT_EQ(Escape(117, c.in_size, c.text), 1u);
    EXPECT_EQ(ItmGetValue(pdev_->context, kItmId_vdmTelLine, nullptr), c.line);
  }
  ItmSetValue(pdev_->context, kItmId_vdmTelLine, 99);
  // No input is refused and the old number stays, whereas a job string without input is cleared.
  EXPECT_EQ(Escape(117, 0, nullptr), 0u);
  EXPECT_EQ(ItmGetValue(pdev_->context, kItmId_vdmTelLine, nullptr), 99u);
}

TEST_F(EscapeTest, SettingReadsGiveTheStoredValue) {
  struct Case {
    ULONG escape;
    uint32_t item;
    uint64_t value;
  };
  // 261 is 0x0105 and needs both output bytes, so an answer that wrote just one of them would not
  // match.
  const Case cases[] = {{119, kItmId_dmDefaultSource, 261},
                        {120, kItmId_vdmPrnMethod, 3},
                        {126, kItmId_vdmAPIUseFlag, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escape);
    ItmSetValue(pdev_->context, c.item, c.value);
    uint16_t out = 0xBEEF;
    EXPECT_EQ(Escape(c.escape, 0, nullptr, 2, &out), 1u);
    EXPECT_EQ(out, c.value);
    out = 0xBEEF;
    EXPECT_EQ(Escape(c.escape, 0, nullptr, 1, &out), 0u);
    EXPECT_EQ(out, 0xBEEF);
    // Without an output these reads still answer 1, while the fixed texts answer 0 in the same
    // situation.
    EXPECT_EQ(Escape(c.escape, 0, nullptr, 0, nullptr), 1u);
  }
}

TEST_F(EscapeTest, SettingsIniPathIsTakenOnlyInsideTheDataFolders) {
  WCHAR folder[kEnvPathChars] = {};
  ASSERT_GT(EnvGetDataFolder(folder, kEnvPathChars, pdev_->context), 0u);
  std::u16string data(folder);
  // The assertion above guarantees a non-empty folder, which back() requires. The separator is
  // added only when missing, so the joined path has exactly one.
  if (data.back() != u'\\') data += u'\\';
  std::u16string inside = data + u"mine.ini";
  std::u16string too_long = data + std::u16string(300, u'a') + u".ini";
  struct Case {
    const char* name;
    std::u16string path;
    bool cut;           // size ends before the terminator
    ULONG result;
  };
  const Case cases[] = {
      {"inside the data folder", inside, false, 1},
      {"climbing out", data + u"..\\..\\other\\x.ini", false, 0},
      {"another folder", u"C:\\elsewhere\\x.ini", false, 0},
      {"relative", u"x.ini", false, 0},
      {"unterminated within the size", inside, true, 0},
      {"longer than a path", too_long, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The context's own path buffer, seeded with a known path so that a refusal can be seen to
    // leave it unchanged.
    WCHAR* buffer = pdev_->context->work->settingsIniPath;
    const std::u16string before = u"X:\\previous.ini";
    std::memcpy(buffer, before.c_str(), (before.size() + 1) * sizeof(WCHAR));
    ULONG size = static_cast<ULONG>((c.path.size() + 1) * sizeof(WCHAR));
    // Sizes are in bytes, so this drops the two bytes of the terminator. The characters are all
    // there, but no zero lies within the size.
    if (c.cut) size -= sizeof(WCHAR);
    SetLastError(0);
    EXPECT_EQ(Escape(121, size, c.path.c_str()), c.result);
    if (c.result == 1) {
      EXPECT_TRUE(std::u16string(buffer) == inside);
    } else {
      EXPECT_TRUE(std::u16string(buffer) == before);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
  }
}

TEST_F(EscapeTest, OverrideTextsAreCopiedByPositionForTheTablesRows) {
  // Each row holds a key, a string id and a text. The row with key 0 ends the table, so the fourth
  // input text has no row to go to.
  EscTextEntry table[4] = {{731, 15000, {}}, {733, 15001, {}}, {735, 15002, {}}, {0, 0, {}}};
  table[3].text[0] = u'!';  // the terminator row is never written
  EscTextEntry input[4] = {};
  const std::u16string texts[] = {u"first", u"second", u"third", u"fourth"};
  for (int i = 0; i < 4; ++i) {
    input[i].key = static_cast<uint16_t>(900 + i);  // keys are not compared
    std::memcpy(input[i].text, texts[i].c_str(), (texts[i].size() + 1) * sizeof(WCHAR));
  }
  // A text without its terminator ends within the row.
  for (WCHAR& unit : input[2].text) unit = u'z';
  GrStoreOverrideTexts(table, input);
  EXPECT_TRUE(std::u16string(table[0].text) == u"first");
  EXPECT_TRUE(std::u16string(table[1].text) == u"second");
  // All units of the third input are z, so the copy has to put a zero in the last unit, leaving
  // one character fewer than the row holds.
  EXPECT_EQ(std::u16string(table[2].text), std::u16string(kEscTextChars - 1, u'z'));
  EXPECT_EQ(table[0].key, 731);
  EXPECT_EQ(table[3].text[0], u'!');
}

TEST_F(EscapeTest, OverrideEscapeNeedsThreeRows) {
  std::vector<uint8_t> rows(4 * sizeof(EscTextEntry), 0);
  SetLastError(0);
  // A row takes 526 bytes, so three need 1578; 1577 is refused. The terminator row need not be
  // sent.
  EXPECT_EQ(Escape(122, 3 * 526 - 1, rows.data()), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(Escape(122, 3 * 526, rows.data()), 1u);
  // As the user interface sends it, at an odd address.
  std::vector<uint8_t> shifted(4 * 526 + 1, 0);
  // Rows at an odd address must be accepted, so the escape cannot rely on the alignment of their
  // 16-bit units.
  EXPECT_EQ(Escape(122, 4 * 526, shifted.data() + 1), 1u);
}

TEST_F(EscapeTest, OverrideTextIsReloadedFromItsStringWhenUsed) {
  EscTextEntry rows[4] = {{731, 15000, {}}, {733, 15001, {}}, {735, 15002, {}}, {0, 0, {}}};
  for (EscTextEntry& row : rows) std::memcpy(row.text, u"sent", 5 * sizeof(WCHAR));
  ASSERT_EQ(Escape(122, sizeof rows, rows), 1u);
  WCHAR expected[kEscTextChars] = {};
  // The expected text is what string 15001, the id in the row with key 733, gives when loaded
  // directly. The "sent" text passed in the escape must not come back.
  UiLoadString(pdev_->context, 15001, expected, kEscTextChars, 0);
  WCHAR text[kEscTextChars];
  std::memset(text, 0x55, sizeof text);
  EXPECT_EQ(GrGetOverrideText(pdev_->context, 733, text, kEscTextChars), 1);
  EXPECT_TRUE(std::u16string(text) == std::u16string(expected));
  // A short buffer gets a terminated prefix.
  WCHAR small[3];
  // Three units hold two characters and the terminator, and the cut still counts as success.
  EXPECT_EQ(GrGetOverrideText(pdev_->context, 733, small, 3), 1);
  EXPECT_TRUE(std::u16string(small) == std::u16string(expected).substr(0, 2));
  WCHAR untouched[4] = {u'a', 0};
  // 732 lies between two keys of the table: the lookup needs an exact match, answers 0 and leaves
  // the buffer alone.
  EXPECT_EQ(GrGetOverrideText(pdev_->context, 732, untouched, 4), 0);
  EXPECT_EQ(untouched[0], u'a');
}

}  // namespace
}  // namespace vrax_render_test
