// One item to and from printer data and ini: the encodings by type and size (REG_DWORD for
// vdmLogging), the key-less items, a refused printer, a shorter stored value, bit items marked
// on read, the field-name forms, decimal ini text, blankable items, the image forms and the
// routing by class and store kind.
#include "common/store/stg_item_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/stg_ini_image.h"
#include "tests/store/context_fixture.h"
#include "tests/support/test_machine.h"
#include "ui64/setup/common/xfer_transfer.h"
#include "vxp/errors.h"
#include "vxp/registry.h"
#include "vxp/spool.h"

namespace {

using vrax_test::TestMachine;

// Drives single setting items through the printer data, a settings ini file and an in-memory ini
// image, and checks both what is stored and what comes back. The usual path is: find the row, set
// it, write it, compare the stored bytes or text, clear the item's storage, then read it again, so
// that a read which does nothing cannot pass. The fixture's context holds the item values, while
// the printer and the mapped disk come from its base class. The failure tests look at the item as
// well as the return value, since a refused call must leave the old value in place.
constexpr WCHAR kIni[] = u"C:\\data\\s.ini";

// Cuts each UTF-16 unit to one char, so it suits only ASCII text such as item keys and section
// names. Null gives an empty string.
std::string Narrow(const WCHAR* text) {
  std::string out;
  while (text && *text) out.push_back(static_cast<char>(*text++));
  return out;
}

class StgItemIoTest : public env_test::ContextTest {
 protected:
  void SetUp() override {
    env_test::ContextTest::SetUp();
    ctx_ = EnvCreateContext(printer_, printer_, kEnvFlagUi);
    ASSERT_NE(ctx_, nullptr);
    // Starts from an empty ini, so that a test can prove nothing was written by comparing the file
    // with "".
    TestMachine::WriteFile(machine_.Map(kIni), "");
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped at a failed ASSERT, so the context can still be null
    // here.
    if (ctx_) EnvReleaseContextWithType(ctx_, kEnvReleaseDestroy);
    // The refusal is set by printer name, not on the context. The tests that switch it on leave it
    // on, so it is lifted here, also after a failed ASSERT.
    VxpSetPrinterDataRefused(kPrinter, FALSE);
    env_test::ContextTest::TearDown();
  }
  SettingItem* Row(uint32_t id) {
    SettingItem* row = ItmFindById(ctx_, id);
    // EXPECT, because ASSERT cannot be used in a function that returns a value. A missing id is
    // recorded and null is still returned.
    EXPECT_NE(row, nullptr) << id;
    return row;
  }
  // The stored value as the spooler keeps it; empty when missing.
  std::vector<uint8_t> Raw(const WCHAR* name, DWORD* type = nullptr) {
    DWORD needed = 0, t = 0;
    // The first call passes no buffer and only asks for the size; the second fetches the bytes. A
    // size of 0 or a failed fetch both end as an empty vector.
    GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &t, nullptr, 0, &needed);
    std::vector<uint8_t> data(needed);
    if (!needed || GetPrinterDataW(printer_, const_cast<LPWSTR>(name), &t, data.data(), needed,
                                   &needed) != ERROR_SUCCESS)
      data.clear();
    if (type) *type = t;
    return data;
  }
  // Zeroes the item's storage and clears its change marks.
  void Clear(SettingItem* row) {
    uint8_t* address = ItmGetItemAddress(ctx_, row);
    // ASSERT in a helper leaves only the helper: the calling test goes on.
    ASSERT_NE(address, nullptr);
    const uint32_t type = ItmDescType(row->descriptor);
    // A bit item's word holds other bits: clear the word.
    std::memset(address, 0, type >= kItmTypeBit0 ? 4 : ItmDescSize(row->descriptor));
    // With the marks gone, a mark seen after a read was set by that read and not by an earlier
    // setter call.
    row->stateBits &= ~kItmStateChangedMask;
  }
  std::u16string Text(SettingItem* row) {
    WCHAR buffer[600] = {};
    ItmGetItemText(ctx_, row, buffer, 600);
    return buffer;
  }
  std::string Ini() { return TestMachine::ReadFile(machine_.Map(kIni)); }

  // Owned by the fixture: made in SetUp and released in TearDown, so tests only borrow it.
  DriverContext* ctx_ = nullptr;
};

// The stored length follows the item's size, low byte first: 0x0109 in two bytes is 09 01, and 256
// in four bytes is 00 01 00 00. A bit item is stored as a four-byte number 1, whatever its place
// in the word.
TEST_F(StgItemIoTest, PrinterDataEncodingsByTypeAndSize) {
  struct Case {
    uint32_t id;
    uint64_t value;  // a number, or for text items the text below
    const WCHAR* text;
    DWORD type;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {kItmId_vdmMemoryType, 2, nullptr, REG_BINARY, {0x02}},
      {kItmId_vdmTray1Paper, 0x0109, nullptr, REG_BINARY, {0x09, 0x01}},
      {kItmId_vdmCoverDefTray, static_cast<uint64_t>(-2), nullptr, REG_BINARY, {0xFE, 0xFF}},
      {kItmId_vdmPrinterMemory, 256, nullptr, REG_BINARY, {0x00, 0x01, 0x00, 0x00}},
      {kItmId_vdmSourceOptionTypeDuplex, 1, nullptr, REG_BINARY, {0x01, 0, 0, 0}},
      {kItmId_vdmSourceOptionType31, 1, nullptr, REG_BINARY, {0x01, 0, 0, 0}},
      {kItmId_vdmLogging, 5, nullptr, REG_DWORD, {0x05, 0, 0, 0}},
      {kItmId_vdmOther, 0, u"ABC", REG_BINARY, {}},
  };
  // The text item is stored at its full 33 bytes, "ABC" followed by zeros, not as three
  // characters. The index must stay that of the vdmOther row when cases are added.
  cases[7].bytes.assign(33, 0);
  std::memcpy(cases[7].bytes.data(), "ABC", 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SettingItem* row = Row(c.id);
    ASSERT_NE(row, nullptr);
    Clear(row);
    if (c.text)
      ItmSetItemText(ctx_, row, c.text);
    else
      ItmSetItemValue(ctx_, row, c.value);
    // The round trip is compared with what the getter gives after the set, not with c.value: a
    // 64-bit -2 put into a two-byte item need not come back with all 64 bits.
    const uint64_t written = ItmGetItemValue(ctx_, row);
    ASSERT_EQ(StgWriteItemToPrinterData(printer_, ctx_, row), 1);
    DWORD type = 0;
    EXPECT_EQ(Raw(row->key, &type), c.bytes);
    EXPECT_EQ(type, c.type);

    Clear(row);
    ASSERT_EQ(StgReadItemFromPrinterData(printer_, ctx_, row, 0, nullptr), 1);
    if (c.text)
      EXPECT_EQ(Text(row), c.text);
    else
      EXPECT_EQ(ItmGetItemValue(ctx_, row), written);
  }
  // The bit-31 item sits in the word's top bit though its value is stored as 1.
  SettingItem* tray7 = Row(kItmId_vdmSourceOptionType31);
  // The whole word can be compared because the loop cleared it before reading this item back, so
  // only the item's own bit is set.
  uint32_t word = 0;
  std::memcpy(&word, ItmGetItemAddress(ctx_, tray7), 4);
  EXPECT_EQ(word, 0x80000000u);
}

TEST_F(StgItemIoTest, PrinterDataReadsRawValuesUnmarkedAndBitsThroughTheSetter) {
  SettingItem* duplex = Row(kItmId_vdmSourceOptionTypeDuplex);
  // 7 is no value a single bit can hold. Reading it through the setter gives 1 and leaves a change
  // mark, while the one-byte item below takes its stored 3 as it is and stays unmarked.
  const uint8_t seven[4] = {7, 0, 0, 0};
  ASSERT_EQ(EnvSetPrinterDataBinary(printer_, seven, 4, u"Duplex"), 1);
  Clear(duplex);
  ASSERT_EQ(StgReadItemFromPrinterData(printer_, ctx_, duplex, 0, nullptr), 1);
  EXPECT_EQ(ItmGetItemValue(ctx_, duplex), 1u);
  EXPECT_NE(duplex->stateBits & kItmStateChangedMask, 0u);

  SettingItem* ram = Row(kItmId_vdmMemoryType);
  const uint8_t three = 3;
  ASSERT_EQ(EnvSetPrinterDataBinary(printer_, &three, 1, u"RAMType"), 1);
  Clear(ram);
  ASSERT_EQ(StgReadItemFromPrinterData(printer_, ctx_, ram, 0, nullptr), 1);
  EXPECT_EQ(ItmGetItemValue(ctx_, ram), 3u);
  EXPECT_EQ(ram->stateBits & kItmStateChangedMask, 0u);
}

TEST_F(StgItemIoTest, ShorterStoredValueLeavesZerosNotAnOlderValue) {
  SettingItem* other = Row(kItmId_vdmOther);
  ASSERT_EQ(EnvSetPrinterDataBinary(printer_, "AB", 2, u"Other"), 1);
  // Fills the shared scratch buffer with a pattern, so that bytes left there by an earlier read
  // would show up in the item.
  std::memset(ctx_->work->printerDataScratch, 0xEE, sizeof ctx_->work->printerDataScratch);
  ItmSetItemText(ctx_, other, u"XYZXYZXYZXYZXYZXYZXYZXYZXYZXYZXY");
  ASSERT_EQ(StgReadItemFromPrinterData(printer_, ctx_, other, 0, nullptr), 1);
  // Two stored bytes must give A, B and 31 zeros: neither 0xEE from the scratch buffer nor the X,
  // Y, Z the item held before.
  std::vector<uint8_t> expected(33, 0);
  expected[0] = 'A';
  expected[1] = 'B';
  const uint8_t* address = ItmGetItemAddress(ctx_, other);
  EXPECT_EQ(std::vector<uint8_t>(address, address + 33), expected);

  // Missing, larger than the item, or asked of the print server through a session that is
  // not connected (nothing answers): 0 and the item as it was.
  std::vector<uint8_t> large(40, 'L');
  ItmSetItemText(ctx_, other, u"keep");
  // 40 bytes do not fit the 33-byte item. The value is refused as a whole, not cut to size.
  ASSERT_EQ(EnvSetPrinterDataBinary(printer_, large.data(), 40, u"Other"), 1);
  EXPECT_EQ(StgReadItemFromPrinterData(printer_, ctx_, other, 0, nullptr), 0);
  XferServiceSession unconnected{};
  EXPECT_EQ(StgReadItemFromPrinterData(printer_, ctx_, other, kStgReadRemote, &unconnected), 0);
  EXPECT_EQ(Text(other), u"keep");
  SettingItem* ram = Row(kItmId_vdmMemoryType);
  ItmSetItemValue(ctx_, ram, 9);
  EXPECT_EQ(StgReadItemFromPrinterData(printer_, ctx_, ram, 0, nullptr), 0);  // never written
  EXPECT_EQ(ItmGetItemValue(ctx_, ram), 9u);
}

// An item without a key has nothing to be stored under. All four calls count that as done and
// return 1, and neither store gets an entry.
TEST_F(StgItemIoTest, KeylessItemsAndRefusedPrinters) {
  SettingItem* logCode = Row(kItmId_vdmLogCode);
  ASSERT_EQ(logCode->key, nullptr);
  EXPECT_EQ(StgWriteItemToPrinterData(printer_, ctx_, logCode), 1);
  EXPECT_EQ(StgReadItemFromPrinterData(printer_, ctx_, logCode, 0, nullptr), 1);
  EXPECT_EQ(StgWriteItemToIni(printer_, ctx_, logCode, kIni, nullptr, nullptr, 0), 1);
  EXPECT_EQ(StgReadItemFromIni(ctx_, logCode, kIni, nullptr, nullptr), 1);
  EXPECT_TRUE(Raw(u"vdmLogCode").empty());
  EXPECT_EQ(Ini(), "");

  SettingItem* ram = Row(kItmId_vdmPrinterMemory);
  ItmSetItemValue(ctx_, ram, 64);
  ASSERT_EQ(StgWriteItemToPrinterData(printer_, ctx_, ram), 1);
  ASSERT_TRUE(VxpSetPrinterDataRefused(kPrinter, TRUE));
  ItmSetItemValue(ctx_, ram, 128);
  EXPECT_EQ(StgWriteItemToPrinterData(printer_, ctx_, ram), 0);
  // A refused write does not roll the item back: it keeps 128 while the printer still has 64. Raw
  // can read that 64 because the refusal does not stop GetPrinterDataW.
  EXPECT_EQ(ItmGetItemValue(ctx_, ram), 128u);
  EXPECT_EQ(Raw(u"RAM"), (std::vector<uint8_t>{64, 0, 0, 0}));

  // A null row or context gives 0, unlike a row that merely has no key.
  EXPECT_EQ(StgWriteItemToPrinterData(printer_, ctx_, nullptr), 0);
  EXPECT_EQ(StgReadItemFromPrinterData(printer_, nullptr, ram, 0, nullptr), 0);
}

TEST_F(StgItemIoTest, FieldNameFormsUseTheNameAndGiveTheKeyBack) {
  SettingItem* ram = Row(kItmId_vdmPrinterMemory);
  // Kept to compare addresses, not text: after a by-name call the row must point at the very same
  // key string.
  const WCHAR* key = ram->key;
  ItmSetItemValue(ctx_, ram, 512);
  ASSERT_EQ(StgWriteItemToPrinterDataByName(printer_, ctx_, ram), 1);
  EXPECT_EQ(ram->key, key);
  // 512 is 0x200, so the bytes are 00 02 00 00. They sit under the field name, and the usual key
  // RAM stays unused.
  EXPECT_EQ(Raw(u"vdmPrinterMemory"), (std::vector<uint8_t>{0, 2, 0, 0}));
  EXPECT_TRUE(Raw(u"RAM").empty());
  Clear(ram);
  ASSERT_EQ(StgReadItemFromPrinterDataByName(printer_, ctx_, ram), 1);
  EXPECT_EQ(ItmGetItemValue(ctx_, ram), 512u);
  EXPECT_EQ(ram->key, key);
  // A failed read gives the key back too.
  ASSERT_TRUE(VxpSetPrinterDataRefused(kPrinter, TRUE));
  EXPECT_EQ(StgWriteItemToPrinterDataByName(printer_, ctx_, ram), 0);
  EXPECT_EQ(ram->key, key);

  SettingItem* bindery = Row(kItmId_vdmBindery);  // named by its symbol only
  // Without a field name the by-name forms have nothing to look up and return 0, where the plain
  // forms return 1 for a missing key.
  ASSERT_TRUE(!bindery->refs || !bindery->refs->fieldName);
  EXPECT_EQ(StgReadItemFromPrinterDataByName(printer_, ctx_, bindery), 0);
  EXPECT_EQ(StgWriteItemToPrinterDataByName(printer_, ctx_, bindery), 0);
  EXPECT_EQ(StgReadItemFromPrinterDataByName(printer_, ctx_, nullptr), 0);
}

TEST_F(StgItemIoTest, IniEncodingsAsDecimalAndText) {
  struct Case {
    uint32_t id;
    uint64_t value;
    const WCHAR* text;
    const char* section;
    const char* line;
    // Differs from value where the decimal text goes through a 32-bit conversion: -2 is written as
    // "-2" and comes back as 0xFFFFFFFE. Text cases do not use it.
    uint64_t read_back;
  } cases[] = {
      {kItmId_vdmPrnMethod, 7, nullptr, "Sample", "PrnMethod=7", 7},
      {kItmId_wdmChapterMax, 65535, nullptr, "Sample", "ChapterMax=65535", 65535},
      {kItmId_wdmChapterUseTray1, static_cast<uint64_t>(-3), nullptr, "Sample",
       "wdmChapterUseTray1=-3", 0xFFFFFFFDu},  // the reader's 32-bit sign extension
      // Read through a saturating 32-bit conversion, as peers read it.
      {kItmId_vdmFrontFunc, 4294967295u, nullptr, "Sample", "FrontFunc=4294967295", 0x7FFFFFFF},
      {kItmId_vdmCoverDefTray, static_cast<uint64_t>(-2), nullptr, "COVER_MARK", "CoverTray=-2",
       0xFFFFFFFEu},
      {kItmId_vdmSourceOptionTypeDuplex, 1, nullptr, "OPTION", "Duplex=1", 1},
      {kItmId_vdmMemoryType, 200, nullptr, "OPTION", "RAMType=200", 200},
      {kItmId_wdmOvlPath, 0, u"C:\\ovl", "Sample", "OverlayDataPath=C:\\ovl", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SettingItem* row = Row(c.id);
    // Emptied for each case, so that the whole file can be compared: one section header and one
    // line, both ending in CR LF.
    TestMachine::WriteFile(machine_.Map(kIni), "");
    if (c.text)
      ItmSetItemText(ctx_, row, c.text);
    else
      ItmSetItemValue(ctx_, row, c.value);
    ASSERT_EQ(StgWriteItemToIni(printer_, ctx_, row, kIni, nullptr, nullptr, 0), 1);
    EXPECT_EQ(Ini(), std::string("[") + c.section + "]\r\n" + c.line + "\r\n");
    Clear(row);
    ASSERT_EQ(StgReadItemFromIni(ctx_, row, kIni, nullptr, nullptr), 1);
    if (c.text)
      EXPECT_EQ(Text(row), c.text);
    else
      EXPECT_EQ(ItmGetItemValue(ctx_, row), c.read_back);
    // An ini read marks the item as changed for every type in the table, unlike the raw printer
    // data read above.
    EXPECT_NE(row->stateBits & kItmStateChangedMask, 0u);
  }
}

// The first case has 16 digits: the first fifteen end in 4 and the final 2 is lost, so 4 is read,
// not 42. 257 is 0x101 and leaves 1 in a byte; 65535 is 0xFFFF, which is -1 in a signed 16-bit
// item.
TEST_F(StgItemIoTest, IniNumbersAreReadFromFifteenCharacters) {
  struct Case {
    uint32_t id;
    const char* text;
    uint64_t expected;
  } cases[] = {
      {kItmId_wdmChapterMax, "0000000000000042", 4},
      {kItmId_vdmMemoryType, "257", 1},       // cut to the byte
      {kItmId_wdmChapterUseTray1, "65535", 0xFFFFFFFFu},  // cut to a signed 16-bit -1
      {kItmId_vdmSourceOptionTypeDuplex, "2", 1},
      {kItmId_vdmPrnMethod, "x", 0},          // not a number: the conversion's 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SettingItem* row = Row(c.id);
    // A shortcut that holds for the rows of this table only. Other rows with a section of their
    // own use another name, such as COVER_MARK for vdmCoverDefTray.
    const std::string section = row->section ? "OPTION" : "Sample";
    TestMachine::WriteFile(machine_.Map(kIni),
                           "[" + section + "]\r\n" + Narrow(row->key) + "=" + c.text + "\r\n");
    // A value other than the expected one where the item can hold it, so that the 0 read from "x"
    // is seen to come from the conversion.
    ItmSetItemValue(ctx_, row, 99);
    ASSERT_EQ(StgReadItemFromIni(ctx_, row, kIni, nullptr, nullptr), 1);
    EXPECT_EQ(ItmGetItemValue(ctx_, row), c.expected);
  }
}

TEST_F(StgItemIoTest, EmptyOrMissingIniValuesTakeNothingExceptForBlankableItems) {
  SettingItem* path = Row(kItmId_wdmOvlPath);
  SettingItem* protect = Row(kItmId_vdmCopyProtectChar);
  // The store reads this item under its field name.
  const WCHAR* key = protect->key;
  // Changes the live row, so the key has to be put back after the loop. The loop uses EXPECT,
  // which lets a failed case still reach that line.
  protect->key = u"vdmCopyProtectChar";
  struct Case {
    SettingItem* row;
    const char* file;
    // For the blankable item an empty value counts as a value: it returns 1 and clears the text. A
    // missing key returns 0 and keeps it. The path item treats both as nothing to take.
    int taken;
    const char16_t* after;
  } cases[] = {
      {protect, "[Sample]\r\nvdmCopyProtectChar=\r\n", 1, u""},
      {protect, "[Sample]\r\n", 0, u"before"},
      {protect, "[Sample]\r\nvdmCopyProtectChar=abc\r\n", 1, u"abc"},
      {path, "[Sample]\r\nOverlayDataPath=\r\n", 0, u"before"},
      {path, "[Sample]\r\n", 0, u"before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TestMachine::WriteFile(machine_.Map(kIni), c.file);
    ItmSetItemText(ctx_, c.row, u"before");
    EXPECT_EQ(StgReadItemFromIni(ctx_, c.row, kIni, nullptr, nullptr), c.taken);
    EXPECT_EQ(Text(c.row), c.after);
  }
  protect->key = key;

  // Paths without a drive letter are not read or written.
  ItmSetItemText(ctx_, path, u"before");
  // The cast gives the list one element type, which a bare nullptr would not allow. Each of these
  // paths returns 1, as if done, and the item is left alone.
  for (const WCHAR* bad : {static_cast<const WCHAR*>(nullptr), u"", u"s.ini", u"\\\\srv\\s.ini"}) {
    EXPECT_EQ(StgReadItemFromIni(ctx_, path, bad, nullptr, nullptr), 1);
    EXPECT_EQ(StgWriteItemToIni(printer_, ctx_, path, bad, nullptr, nullptr, 0), 1);
  }
  EXPECT_EQ(Text(path), u"before");
}

TEST_F(StgItemIoTest, ImageFormsReadAViewAndAppendToABlock) {
  SettingItem* method = Row(kItmId_vdmPrnMethod);
  SettingItem* chapters = Row(kItmId_wdmChapterMax);
  ItmSetItemValue(ctx_, method, 7);
  ItmSetItemValue(ctx_, chapters, 12);
  // Sized so that one item fits and the next does not: the header takes 10 bytes and "PrnMethod=7"
  // with its line end 13, which makes 23. "ChapterMax=12" needs 15 more, and 38 is over 32.
  char block[32];
  std::memset(block, '#', sizeof block);
  uint32_t pos = 0;
  // The section header has to be appended first: in the block form the item writer adds only its
  // own line.
  ASSERT_EQ(StgAppendIniImageSection(&pos, u"Sample", block, sizeof block), 1);
  ASSERT_EQ(StgWriteItemToIni(printer_, ctx_, method, nullptr, block, &pos, sizeof block), 1);
  // Building a string from the block relies on the terminating zero after the last line. The
  // position does not count that zero.
  EXPECT_EQ(std::string(block), "[Sample]\r\nPrnMethod=7\r\n");
  EXPECT_EQ(pos, 23u);
  // No room for the next one: 0, the block and position as they were.
  EXPECT_EQ(StgWriteItemToIni(printer_, ctx_, chapters, nullptr, block, &pos, sizeof block), 0);
  EXPECT_EQ(pos, 23u);
  EXPECT_EQ(block[sizeof block - 1], '#');

  const char image[] = "[Sample]\r\nChapterMax=12\r\nPrnMethod=3\r\n";
  const char* view = StgFindIniImageSection(u"Sample", image);
  uint32_t cursor = 0;
  ASSERT_EQ(StgReadItemFromIni(ctx_, method, nullptr, view, &cursor), 1);
  EXPECT_EQ(ItmGetItemValue(ctx_, method), 3u);
  // ChapterMax stands before the line just read and is still found, so items need not be read in
  // the order of the image.
  ASSERT_EQ(StgReadItemFromIni(ctx_, chapters, nullptr, view, &cursor), 1);
  EXPECT_EQ(ItmGetItemValue(ctx_, chapters), 12u);
  // "ChapterMax=12" with its line end is 15 characters, so the cursor rests just past the line
  // that was read.
  EXPECT_EQ(cursor, 15u);
}

// Both stores are checked for each item, so one written to the wrong place, or to both, fails. The
// writer returns 1 even for the item that goes to neither.
TEST_F(StgItemIoTest, StoreWriterRoutesByClassAndStoreKind) {
  struct Case {
    uint32_t id;
    bool printer_data;  // else the settings ini
    const char* ini_line;  // else no line of its key
  } cases[] = {
      {kItmId_vdmPrinterMemory, true, nullptr},      // class 2, printer data
      {kItmId_vdmPrnMethod, false, "PrnMethod=1"},   // class 1, ini
      {kItmId_wdmChapterMax, false, "ChapterMax=1"}, // class 3, ini
      {kItmId_vdmUserCode, false, nullptr},          // class 1 with its device mode: nothing
  };
  const WCHAR* settings = EnvGetSettingsIniPath(ctx_);
  ASSERT_NE(settings, nullptr);
  TestMachine::WriteFile(machine_.Map(settings), "");  // makes the data folder
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    SettingItem* row = Row(c.id);
    if (ItmDescType(row->descriptor) == kItmTypeBytes)
      ItmSetItemText(ctx_, row, u"1");
    else
      ItmSetItemValue(ctx_, row, 1);
    ASSERT_EQ(StgWriteItemToStore(printer_, ctx_, row, nullptr), 1);
    EXPECT_EQ(!Raw(row->key).empty(), c.printer_data);
    // The file is not emptied between cases and still holds earlier lines, so the test searches
    // for the item's own line or key and does not compare the whole text.
    const std::string ini = TestMachine::ReadFile(machine_.Map(settings));
    if (c.ini_line)
      EXPECT_NE(ini.find(c.ini_line), std::string::npos) << ini;
    else
      EXPECT_EQ(ini.find(Narrow(row->key) + "="), std::string::npos) << ini;
  }
}

}  // namespace
