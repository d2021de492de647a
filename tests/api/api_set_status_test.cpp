// The SetStatus transaction: the version query, the refusals, the rollback of everything a
// failing set wrote (device mode, areas 2 and 3, chapters, the settings ini and printer data),
// the change list kept within the bytes of the level in use, the marks of the dependent-change
// step, the preset reset and the one rule for custom sizes too large for the public fields.
// Most cases run the core on a scripted SET handler, so they hold whatever handlers exist.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/base/api_state.h"
#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_paths.h"
#include "common/store/stg_item_io.h"
#include "exclude/api_caps.h"
#include "exclude/api_checks.h"
#include "exclude/api_internal.h"
#include "exclude/api_set_common.h"
#include "exclude/api_set_layout.h"
#include "exclude/api_support.h"
#include "tests/api/api_fixture.h"
#include "tests/api/api_set_fixture.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/file.h"
#include "vxp/memory.h"
#include "vxp/spool.h"

namespace {

using api_test::SetRecord;

// What the scripted handlers do, and what they saw.
struct Script {
  // Each test takes 1 as the handler's success answer. The rollback cases use -1 and 0, and the
  // transaction treats both as a failed set.
  int32_t setResult = 1;
  int32_t ownCode = 0;         // recorded by the SET handler when not 0
  // Anything written by a successful SET must still be undone when this is -1, which the "verify
  // fails" case relies on.
  int32_t verifyResult = 1;
  bool writeEverything = false;  // every kind of write a real handler may make
  uint64_t nupTypeWritten = 0;   // written into vdmNUPType when not 0
  bool customOver = false;       // a custom size over the public fields' range
  uint32_t extraItem = 0;        // written := extraValue when not 0
  uint64_t extraValue = 0;
  int setCalls = 0;
  int verifyCalls = 0;
  // Kept so that a test can look at the handle after the transaction has returned, first comparing
  // it with the context's own handle and then probing whether it is closed.
  HANDLE printerAtSet = nullptr;
};
// The handlers are plain function pointers without a user argument, so the script has to be a
// global. SetUp resets it, and loops over cases reset it again, because counters and switches
// would otherwise carry over from one case to the next.
Script g_script;

// Names the printer data value written by the handler with 1. The rollback test stores 2 under the
// same name beforehand, or removes the value, so both restoring and deleting are exercised.
constexpr WCHAR kProbeValue[] = u"TransactionProbe";

// All writes happen before the result is returned, so a script that answers -1 still leaves a
// fully changed context behind for the transaction to put back.
int32_t ScriptedSet(DriverContext* ctx, uint32_t, void*, uint8_t*, int32_t) {
  ++g_script.setCalls;
  g_script.printerAtSet = ctx->printer;
  if (g_script.writeEverything) {
    ItmSetValue(ctx, kItmId_dmCopies, 7);
    // Flipping all eight bits guarantees that the byte differs from what it held, whatever that
    // was, so a missing restore of this area shows in the byte comparison.
    DmGetArea2(ctx)[100] ^= 0xFF;
    DmGetArea3(ctx)[200] ^= 0xFF;
    // The chapter block may be absent. Chapters() then returns an empty vector before and after
    // the call, and the comparison still holds.
    if (ctx->work->chapters) ctx->work->chapters[0].page = 77;
    const WCHAR* ini = EnvGetSettingsIniPath(ctx);
    // Two separate routes lead into the settings ini, the action writer and the item store, and a
    // plain private-profile write follows for a section neither of them is asked to write.
    ItmSetValue(ctx, kItmId_vdmActionProof, 1);
    ApiWriteActionItem(nullptr, ctx, kItmId_vdmActionProof, ini);
    ItmSetValue(ctx, kItmId_vdmPreviewPrint, 1);
    StgWriteItemToStore(ctx->printer, ctx, ItmFindById(ctx, kItmId_vdmPreviewPrint), ini);
    WritePrivateProfileStringW(u"TransactionProbe", u"Key", u"written", ini);
    DWORD one = 1;
    // The write goes through the handle the context holds during the set, while the test reads the
    // data back through printer_, so the rollback must work on the printer itself and not on one
    // handle.
    SetPrinterDataW(ctx->printer, const_cast<WCHAR*>(kProbeValue), REG_DWORD,
                    reinterpret_cast<BYTE*>(&one), sizeof one);
  }
  if (g_script.nupTypeWritten) ItmSetValue(ctx, kItmId_vdmNUPType, g_script.nupTypeWritten);
  if (g_script.customOver) {
    // Leaves a state that contradicts itself on purpose: the flag says the size is over the public
    // range, yet the public fields carry 3000 x 4000 and the paper-number bit is off. The
    // transaction has to settle it one way or the other.
    ItmSetValue(ctx, kItmId_dmPaperSize, 256);
    ItmSetValue(ctx, kItmId_vdmFuncSelectFreeShortOver, 1);
    DEVMODEW* dm = DmGetDevmode(ctx);
    dm->dmPaperWidth = 3000;
    dm->dmPaperLength = 4000;
    dm->dmFields = (dm->dmFields | DM_PAPERLENGTH | DM_PAPERWIDTH) & ~DM_PAPERSIZE;
  }
  if (g_script.extraItem) ItmSetValue(ctx, g_script.extraItem, g_script.extraValue);
  // Recorded after all the writes. When the set then fails, this code must reach the caller in
  // place of the general refusal code, as the case with 15 checks.
  if (g_script.ownCode) ApiSetContextLastError(ctx, g_script.ownCode);
  return g_script.setResult;
}

int32_t ScriptedVerify(DriverContext*, uint32_t, void*, uint8_t*, int32_t) {
  ++g_script.verifyCalls;
  return g_script.verifyResult;
}

// Builds a row that passes every check before the handler, so a test can spoil one field and know
// that the outcome comes from it. With the default version 1, a record of version 2 already counts
// as higher than the item knows.
ApiItemRecord Row(uint32_t id, int32_t version = 1) {
  ApiItemRecord row{};
  row.id = static_cast<int32_t>(id);
  row.enabled = 1;
  row.version = version;
  row.set = ScriptedSet;
  row.verify = ScriptedVerify;
  return row;
}

// A change list in a heap block of exactly its size, so a write past it is caught.
struct ChangeList {
  // The default fill has every bit set, so a list found all zero afterwards was cleared by the
  // transaction and did not merely start out that way.
  explicit ChangeList(size_t size, uint8_t fill = 0xFF) : size(size), bytes(new uint8_t[size]) {
    std::memset(bytes.get(), fill, size);
  }
  // Ids count from 1 and the highest bit of a byte comes first. Id 14 gives byte 13 / 8 = 1 and
  // mask 0x80 >> 5 = 0x04; id 257 gives byte 32, which a 32-byte list does not have, so it reads
  // as unmarked instead of reading past the block.
  bool Marked(uint32_t id) const {
    const size_t byte = (id - 1) / 8;
    return byte < size && (bytes[byte] & (0x80u >> ((id - 1) % 8))) != 0;
  }
  bool AllZero() const {
    for (size_t i = 0; i < size; ++i)
      if (bytes[i]) return false;
    return true;
  }
  std::vector<uint32_t> MarkedIds() const {
    std::vector<uint32_t> ids;
    // The last id is size * 8, so 32 bytes cover ids 1 to 256 and 64 bytes cover 1 to 512. The ids
    // come out in ascending order.
    for (uint32_t id = 1; id <= size * 8; ++id)
      if (Marked(id)) ids.push_back(id);
    return ids;
  }
  size_t size;
  std::unique_ptr<uint8_t[]> bytes;
};

struct PrinterValue {
  std::u16string name;
  DWORD type;
  std::vector<uint8_t> data;
  // Compares name, type and bytes. Since the values are held in a vector, their order of
  // enumeration counts too.
  bool operator==(const PrinterValue&) const = default;
};

// Takes a full snapshot of the printer's data by index. The walk ends at the first answer other
// than success, so a value must fit the 512-character name and 8192-byte data buffers to be part
// of it.
std::vector<PrinterValue> PrinterData(HANDLE printer) {
  std::vector<PrinterValue> values;
  for (DWORD i = 0;; ++i) {
    WCHAR name[512] = {};
    uint8_t data[8192];
    DWORD name_bytes = 0, type = 0, data_bytes = 0;
    if (EnumPrinterDataW(printer, i, name, sizeof name, &name_bytes, &type, data, sizeof data,
                         &data_bytes) != ERROR_SUCCESS)
      break;
    values.push_back({name, type, std::vector<uint8_t>(data, data + data_bytes)});
  }
  return values;
}

class SetStatusTest : public api_test::ApiSetHandleTest {
 protected:
  void SetUp() override {
    ApiSetHandleTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this test
    // the lines below would go on to use a context that may not exist.
    if (HasFatalFailure()) return;
    g_script = Script{};
    // The settings ini's folder, which the sample printer installed without hooks lacks.
    std::u16string folder = EnvGetSettingsIniPath(ctx_);
    iniPath_ = folder;
    // Cuts the path at its last backslash, leaving the folder; the full path was saved in iniPath_
    // just before. The result of creating the folder is not tested, since it may already be there.
    folder.resize(folder.rfind(u'\\'));
    CreateDirectoryW(folder.c_str(), nullptr);
  }

  // Returns a copy of the whole settings block, not a view, because the transaction changes the
  // block in place and a view would always equal itself.
  std::vector<uint8_t> Settings() const {
    return std::vector<uint8_t>(ctx_->settings, ctx_->settings + DmGetSettingsSize());
  }
  std::vector<uint8_t> Chapters() const {
    // GlobalSize gives the size of the allocated block, so the comparison covers all chapters and
    // any slack behind them, not just the entry the handler changes.
    const auto* p = reinterpret_cast<const uint8_t*>(ctx_->work->chapters);
    return p ? std::vector<uint8_t>(p, p + GlobalSize(ctx_->work->chapters))
             : std::vector<uint8_t>{};
  }
  // The ini file's bytes, or "absent".
  std::string IniBytes() const {
    const std::string path = machine_.Map(iniPath_.c_str());
    // A missing file must be told apart from an empty one: rolling back a set that created the ini
    // has to remove the file, not just empty it.
    if (GetFileAttributesW(iniPath_.c_str()) == INVALID_FILE_ATTRIBUTES) return "absent";
    return vrax_test::TestMachine::ReadFile(path);
  }

  // The id passed on is taken from the row, so changing row.id is enough to run the same handlers
  // as another status item.
  int32_t Run(const ApiItemRecord& row, SetRecord& record, uint8_t* list, int32_t mode = 0) {
    return ApiRunSetTransaction(ctx_, &row, static_cast<uint32_t>(row.id), record.data(), list,
                                mode);
  }

  std::u16string iniPath_;
};

// ---- The record version ----

TEST(ApiCheckRecordVersion, ComparesUnsignedAgainstTheItemsHighest) {
  // The mode matters only when the version is too high: the answer is then 2 in mode 2 and 1 in
  // modes 0 and 1. Version 2 against an item version of 3 is fine and answers 0 even in mode 2.
  struct Case {
    uint32_t version;
    int32_t itemVersion;
    int32_t mode;
    int32_t expected;
  };
  const Case cases[] = {
      {0, 1, 0, 0},          {1, 1, 0, 0},          {2, 3, 2, 0},
      {2, 1, 0, 1},          {2, 1, 1, 1},          {2, 1, 2, 2},
      {0xFFFFFFFF, 3, 2, 2},  // above, not a negative version
      {0x80000000, 3, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SetRecord record(32, c.version);
    EXPECT_EQ(ApiCheckRecordVersion(7, record.data(), c.itemVersion, c.mode), c.expected);
  }
  // A null record answers 2 in mode 0 as well, so this result is not tied to the version query.
  EXPECT_EQ(ApiCheckRecordVersion(7, nullptr, 1, 0), 2);
}

TEST_F(SetStatusTest, VersionQueryAnswersTheVersionAndChangesNothing) {
  const ApiItemRecord row = Row(2, 1);
  // If the query reached the handler after all, this switch would leave traces in the settings and
  // the ini, and the comparisons below would find them.
  g_script.writeEverything = true;
  PresetLastError(42);
  SetRecord record(32, 2);
  ChangeList list(64, 0x5A);
  const std::vector<uint8_t> settings = Settings();
  const std::string ini = IniBytes();
  const HANDLE printer = ctx_->printer;

  EXPECT_EQ(Run(row, record, list.bytes.get(), 2), 1);
  EXPECT_EQ(g_script.setCalls, 0);
  EXPECT_EQ(LastError(), 42);
  // Even clearing the list would be a change here. The pattern 0x5A is neither 0 nor all ones, so
  // both zeroing and marking are noticed.
  for (size_t i = 0; i < list.size; ++i) ASSERT_EQ(list.bytes[i], 0x5A) << i;
  EXPECT_EQ(Settings(), settings);
  EXPECT_EQ(IniBytes(), ini);
  EXPECT_EQ(ctx_->printer, printer);
}

TEST_F(SetStatusTest, HigherVersionInAnotherModeSetsAndAnswersTheVersion) {
  const ApiItemRecord row = Row(2, 1);
  SetRecord record(32, 5);
  // Both 0 and 1 mean that the set was carried out. The 1 adds that the record's version 5 is
  // above the item's version 1; the second run, with version 1, gets a plain 0.
  EXPECT_EQ(Run(row, record, nullptr, 0), 1);
  EXPECT_EQ(g_script.setCalls, 1);
  SetRecord current(32, 1);
  EXPECT_EQ(Run(row, current, nullptr, 0), 0);
}

// A handler that does only the record-version level test every versioned handler starts with.
int32_t LevelCheckedSet(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  ++g_script.setCalls;
  // Turns the level test's yes or no into the handler convention, where -1 makes the transaction
  // fail and roll back.
  return ApiCheckSetLevel(ctx, id, record) ? 1 : -1;
}

TEST_F(SetStatusTest, RecordVersionAboveTheLevelOrTheItemIsRefused) {
  {
    // Checks first that a version 1 paper record passes at the fixture's own level. If the level
    // test refused everything, the -1 cases below would succeed without proving anything.
    SetRecord probe(32, 1);
    if (ApiCheckSetLevel(ctx_, 7, probe.data()) == 0)
      FAIL() << "needs the record-version level test of the set handlers";
  }
  struct Case {
    const char* what;
    uint32_t id;
    int32_t itemVersion;
    uint32_t version;
    int32_t level;
    int32_t result;
  };
  // The table brackets each limit from both sides: paper version 2 passes at level 12 and fails at
  // 11, job type version 3 passes at 14 and fails at 13. An item with one version accepts a higher
  // record and answers 1, whereas paper version 3 is refused even at level 16.
  const Case cases[] = {
      {"paper v2 at its level", 7, 2, 2, 12, 0},
      {"paper v2 below its level", 7, 2, 2, 11, -1},
      {"paper v3: above the item's highest", 7, 2, 3, 16, -1},
      {"paper far above, no table row read", 7, 2, 0xFFFFFFFFu, 16, -1},
      {"job type v3 at level 13", 10, 3, 3, 13, -1},
      {"job type v3 at level 14", 10, 3, 3, 14, 0},
      {"one-version item, higher version", 2, 1, 5, 16, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_script = Script{};
    ApiSetLevels(c.level, 16);
    PresetLastError(0);
    ApiItemRecord row = Row(c.id, c.itemVersion);
    row.set = LevelCheckedSet;
    // A row without a verify handler is valid. The transaction then goes by the SET result alone.
    row.verify = nullptr;
    SetRecord record(512, c.version);
    ChangeList list(64);
    const std::vector<uint8_t> settings = Settings();
    EXPECT_EQ(Run(row, record, list.bytes.get()), c.result);
    if (c.result == -1) {
      EXPECT_EQ(LastError(), VRAXAPI_ERR_REFUSED);
      EXPECT_EQ(Settings(), settings);
      EXPECT_TRUE(list.AllZero());
    }
  }
}

// ---- Refusals before the handler ----

TEST_F(SetStatusTest, RefusalsLeaveTheirCodeAndCallNoHandler) {
  struct Case {
    const char* what;
    ApiItemRecord row;
    bool nullRecord;
    int32_t level;
    int32_t code;
  };
  // Each spoiled row differs from a working one in a single field, so the expected code can be
  // traced to that field.
  ApiItemRecord disabled = Row(2);
  disabled.enabled = 0;
  ApiItemRecord no_set = Row(2);
  no_set.set = nullptr;
  // Items 70 and 71 are enabled here and have handlers, yet below level 15 they end with the same
  // code as a disabled item.
  const Case cases[] = {
      {"disabled", disabled, false, 16, VRAXAPI_ERR_UNSUPPORTED},
      {"null record", Row(2), true, 16, VRAXAPI_ERR_NULL_RECORD},
      {"no SET handler", no_set, false, 16, VRAXAPI_ERR_FAILED},
      {"crops below level 15", Row(70), false, 14, VRAXAPI_ERR_UNSUPPORTED},
      {"creep margins below level 15", Row(71), false, 14, VRAXAPI_ERR_UNSUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_script = Script{};
    ApiSetLevels(c.level, 16);
    PresetLastError(0);
    SetRecord record;
    ChangeList list(64, 0);
    const std::vector<uint8_t> settings = Settings();
    EXPECT_EQ(ApiRunSetTransaction(ctx_, &c.row, static_cast<uint32_t>(c.row.id),
                                   c.nullRecord ? nullptr : record.data(), list.bytes.get(), 0),
              -1);
    EXPECT_EQ(LastError(), c.code);
    EXPECT_EQ(g_script.setCalls, 0);
    EXPECT_EQ(Settings(), settings);
  }
  // The record is null too, yet the code is the general failure and not the null-record one, so
  // the missing row is noticed first.
  EXPECT_EQ(ApiRunSetTransaction(ctx_, nullptr, 2, nullptr, nullptr, 0), -1);
  EXPECT_EQ(LastError(), VRAXAPI_ERR_FAILED);
}

// ---- Rollback ----

TEST_F(SetStatusTest, FailingSetPutsEveryWriteBack) {
  struct Case {
    const char* what;
    int32_t setResult;
    int32_t ownCode;
    int32_t verifyResult;
    bool iniAbsent;
    int32_t code;
  };
  // Every case makes the same writes and differs in where the failure arises. In "verify fails"
  // the SET handler has already succeeded, so the rollback must cover a completed set as well as a
  // broken one.
  const Case cases[] = {
      {"handler fails", -1, 0, 1, false, VRAXAPI_ERR_REFUSED},
      {"handler answers 0", 0, 0, 1, false, VRAXAPI_ERR_REFUSED},
      {"handler fails with its own code", -1, 15, 1, false, 15},
      {"verify fails", 1, 0, -1, false, VRAXAPI_ERR_REFUSED},
      {"no settings ini before", -1, 0, 1, true, VRAXAPI_ERR_REFUSED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_script = Script{};
    g_script.writeEverything = true;
    g_script.setResult = c.setResult;
    g_script.ownCode = c.ownCode;
    g_script.verifyResult = c.verifyResult;
    // With an ini present, its unrelated section must survive the rollback, so deleting the file
    // would be wrong. With no ini before, the file must be gone again afterwards.
    if (c.iniAbsent) DeleteFileW(iniPath_.c_str());
    else WritePrivateProfileStringW(u"Before", u"Key", u"kept", iniPath_.c_str());
    // Differs from the 1 the handler writes, so a value that was not restored is visible.
    DWORD two = 2;
    SetPrinterDataW(printer_, const_cast<WCHAR*>(kProbeValue), REG_DWORD,
                    reinterpret_cast<BYTE*>(&two), sizeof two);
    if (c.iniAbsent)  // the probe value is new to this case
      DeletePrinterDataW(printer_, const_cast<WCHAR*>(kProbeValue));
    PresetLastError(42);

    // The snapshots have to come after all the preparation above and before the run, since they
    // define the state the rollback must reproduce.
    const std::vector<uint8_t> settings = Settings();
    const std::vector<uint8_t> chapters = Chapters();
    const std::string ini = IniBytes();
    const std::vector<PrinterValue> data = PrinterData(printer_);
    ChangeList list(64);
    const ApiItemRecord row = Row(2);
    SetRecord record;
    EXPECT_EQ(Run(row, record, list.bytes.get()), -1);
    EXPECT_EQ(LastError(), c.code);
    // The list was filled with 0xFF, so a failing set must actively clear it. A caller never sees
    // marks for changes that were undone.
    EXPECT_TRUE(list.AllZero());
    EXPECT_EQ(Settings(), settings) << "device mode, area 2 and area 3 byte for byte";
    EXPECT_EQ(Chapters(), chapters);
    EXPECT_EQ(IniBytes(), ini) << "vdmAction, item 57's store and every other ini write";
    EXPECT_EQ(PrinterData(printer_), data);
    if (c.iniAbsent) {
      // Guards the case itself: if the file had not really been deleted beforehand, the comparison
      // above would only repeat the other cases.
      EXPECT_EQ(ini, "absent");
    }
  }
}

TEST_F(SetStatusTest, ReopenedPrinterIsClosedOnEveryPath) {
  struct Case {
    const char* what;
    int32_t setResult;
    int32_t verifyResult;
  };
  const Case cases[] = {{"success", 1, 1}, {"set fails", -1, 1}, {"verify fails", 1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_script = Script{};
    g_script.setResult = c.setResult;
    g_script.verifyResult = c.verifyResult;
    // Read anew for each case, so a handle left behind by an earlier case would not be mistaken
    // for the original one.
    const HANDLE before = ctx_->printer;
    const ApiItemRecord row = Row(2);
    SetRecord record;
    Run(row, record, nullptr);
    // The result of Run is ignored because it differs between the cases; a recorded handle is the
    // proof that the handler was reached.
    ASSERT_NE(g_script.printerAtSet, nullptr);
    EXPECT_NE(g_script.printerAtSet, before) << "the handler runs on a reopened printer";
    EXPECT_EQ(ctx_->printer, before);
    // Both handle fields must end on the original printer. If one still pointed to the reopened
    // one, the next user of the context would work with a closed handle.
    EXPECT_EQ(ctx_->printer2, before);
    DWORD type = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataW(g_script.printerAtSet, const_cast<WCHAR*>(u"x"), &type, nullptr,
                              0, &needed),
              static_cast<DWORD>(ERROR_INVALID_HANDLE))
        << "closed when the call returns";
  }
}

// ---- The change list ----

TEST_F(SetStatusTest, ChangeListStaysWithinTheBytesOfTheLevel) {
  struct Case {
    int32_t level;
    size_t bytes;
    int32_t setResult;
  };
  // Ids 1 to 256 fit in 32 bytes, so item 257 has its bit in byte 32, the first one past the short
  // list. Failing sets are included because clearing the list must respect the same length as
  // marking it.
  const Case cases[] = {{5, 32, 1}, {5, 32, -1}, {6, 64, 1}, {16, 64, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " result " << c.setResult);
    g_script = Script{};
    g_script.setResult = c.setResult;
    // Fields the high ids watch change: below level 6 they still never mark.
    g_script.extraItem = kItmId_vdmAdjustObject;
    // Picks a value other than the stored one, 1 when it holds 2 and otherwise 2, because a write
    // of the same value would be no change and could not mark item 257.
    g_script.extraValue = Stored(kItmId_vdmAdjustObject) == 2 ? 1 : 2;
    ApiSetLevels(c.level, 16);
    ChangeList list(c.bytes);  // exactly the level's size: a byte more would be caught
    const ApiItemRecord row = Row(2);
    SetRecord record;
    EXPECT_EQ(Run(row, record, list.bytes.get()), c.setResult == 1 ? 0 : -1);
    if (c.level < VRAXAPI_LEVEL_LONG_LISTS) {
      for (uint32_t id : list.MarkedIds()) EXPECT_LT(id, 257u);
    } else if (c.setResult == 1) {
      EXPECT_TRUE(list.Marked(257)) << "the adjust object's item, from level 6 on";
    }
    if (c.setResult != 1) {
      EXPECT_TRUE(list.AllZero());
    }
  }
}

TEST_F(SetStatusTest, NupKindHeldByTheRulesMarksTheItemItself) {
  // The caller asks for kind 3; what stands afterwards is 1.
  g_script.nupTypeWritten = 1;
  ApiItemRecord row = Row(14);
  row.verify = nullptr;
  SetRecord record;
  // The value at byte 4 is the kind asked for. The script stores 1, so asked and standing values
  // differ, and that difference is what marks item 14.
  record.U32(4, 3).U32(28, 1);
  ChangeList list(64);
  ASSERT_EQ(Run(row, record, list.bytes.get()), 0);
  // The mark has meaning only if the scripted 1 is still there after the dependent changes. If the
  // model moved it, the second half would no longer be asking for the value that stands.
  if (Stored(kItmId_vdmNUPType) != 1) FAIL() << "the sample model moves the N-up type";
  EXPECT_TRUE(list.Marked(14));
  // Asked for what stands: no mark of its own.
  record.U32(4, 1);
  ChangeList again(64);
  ASSERT_EQ(Run(row, record, again.bytes.get()), 0);
  EXPECT_FALSE(again.Marked(14));
}

TEST_F(SetStatusTest, ChangeOfAWatchedFieldMarksItsItem) {
  // Setting the copies marks the copies item when another item's set changes them.
  g_script.extraItem = kItmId_dmCopies;
  // Chooses 4 when 3 is stored and otherwise 3, so the copies certainly change whatever the sample
  // printer starts with.
  g_script.extraValue = Stored(kItmId_dmCopies) == 3 ? 4 : 3;
  const ApiItemRecord row = Row(2);
  SetRecord record;
  ChangeList list(64);
  ASSERT_EQ(Run(row, record, list.bytes.get()), 0);
  EXPECT_EQ(Stored(kItmId_dmCopies), g_script.extraValue);
  // The set runs as item 2, and the mark for item 9 comes from comparing the field before and
  // after, not from the id that was set.
  EXPECT_TRUE(list.Marked(9));
  EXPECT_FALSE(list.Marked(3)) << "the media type did not change";

  // A set that changes nothing marks nothing.
  g_script = Script{};
  ChangeList quiet(64);
  ASSERT_EQ(Run(row, record, quiet.bytes.get()), 0);
  EXPECT_TRUE(quiet.AllZero()) << testing::PrintToString(quiet.MarkedIds());
}

TEST_F(SetStatusTest, SuccessLeavesTheCallersLastError) {
  // 34 is a colour item: the core asks a capability on the way, which presets codes of its own.
  for (uint32_t id : {2u, 34u, 19u}) {
    SCOPED_TRACE(id);
    g_script = Script{};
    // A success must leave this 42 alone, unlike a failing set, which replaces it with the code of
    // the failure.
    PresetLastError(42);
    const ApiItemRecord row = Row(id);
    SetRecord record;
    ChangeList list(64);
    ASSERT_EQ(Run(row, record, list.bytes.get()), 0) << LastError();
    EXPECT_EQ(LastError(), 42);
  }
}

// ---- The preset ----

TEST_F(SetStatusTest, PresetIsNoneAfterEverySetButThePresetAndCommandItems) {
  struct Case {
    uint32_t id;
    bool reset;
  };
  // Items 50 and 56 keep preset 3, and the others end with 255. Item 57 sits right beside 56 and
  // is still reset, so the exception is by single id and not by range.
  const Case cases[] = {{2, true}, {9, true}, {50, false}, {56, false}, {57, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    g_script = Script{};
    // Stored again for each case, because an earlier case may have reset it to 255.
    ItmSetValue(ctx_, kItmId_vdmPresetNo, 3);
    const ApiItemRecord row = Row(c.id);
    SetRecord record;
    ASSERT_EQ(Run(row, record, nullptr), 0);
    if (c.reset) {
      // A one-byte item: 255 reads back sign-extended.
      EXPECT_EQ(static_cast<uint8_t>(Stored(kItmId_vdmPresetNo)), 255u);
    } else {
      EXPECT_EQ(Stored(kItmId_vdmPresetNo), 3u);
    }
  }
  // A failed set leaves it as it was.
  ItmSetValue(ctx_, kItmId_vdmPresetNo, 3);
  g_script = Script{};
  g_script.setResult = -1;
  const ApiItemRecord row = Row(2);
  SetRecord record;
  EXPECT_EQ(Run(row, record, nullptr), -1);
  EXPECT_EQ(Stored(kItmId_vdmPresetNo), 3u);
}

// ---- Custom sizes over 32,760 dots ----

// One rule after every set: while the custom size is over the public range the public size
// fields are 0 and the paper is named by its number; otherwise they carry the size. (The
// sample model's custom limits keep every size under 32,760 dots, so its paper geometry
// clears the flag again; a model of larger limits keeps it.)
TEST_F(SetStatusTest, CustomSizeRuleHoldsAfterTheDependentChanges) {
  g_script.customOver = true;
  ApiItemRecord row = Row(7, 2);
  row.verify = nullptr;
  SetRecord record;
  record.U32(4, 256).U32(8, 2100).U32(12, 2970);
  // Runs the same contradictory write once as the paper item and once as the copies item, since
  // the rule is applied after a set of either and not just in the paper's own handler.
  for (uint32_t id : {7u, 9u}) {
    SCOPED_TRACE(id);
    row.id = static_cast<int32_t>(id);
    ASSERT_EQ(Run(row, record, nullptr), 0);
    const DEVMODEW* dm = DmGetDevmode(ctx_);
    ASSERT_EQ(dm->dmPaperSize, 256);
    // The flag is read after the run because the paper geometry may have cleared it. Either branch
    // is a valid outcome; what must not occur is a mixture of the two.
    if (Stored(kItmId_vdmFuncSelectFreeShortOver) == 1) {
      EXPECT_EQ(dm->dmPaperWidth, 0);
      EXPECT_EQ(dm->dmPaperLength, 0);
      EXPECT_TRUE(dm->dmFields & DM_PAPERSIZE);
      EXPECT_FALSE(dm->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH));
    } else {
      EXPECT_NE(dm->dmPaperWidth, 0);
      EXPECT_NE(dm->dmPaperLength, 0);
      EXPECT_EQ(dm->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH), DM_PAPERLENGTH | DM_PAPERWIDTH);
      EXPECT_FALSE(dm->dmFields & DM_PAPERSIZE);
    }
  }
}

// Calls the writer directly, without a transaction around it, so the rule is shown to hold in the
// writer itself and not only through the step that follows a set.
TEST_F(SetStatusTest, CustomPaperWriterKeepsTheRuleToo) {
  struct Case {
    uint64_t over;
    bool publicFields;
  };
  for (const Case& c : {Case{1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.over);
    ItmSetValue(ctx_, kItmId_vdmDspUnit, 0);
    ItmSetValue(ctx_, kItmId_vdmFuncSelectFreeShortOver, c.over);
    DEVMODEW* dm = DmGetDevmode(ctx_);
    // Starts with neither the paper-number bit nor the size bits, so whichever is found afterwards
    // was set by the writer.
    dm->dmFields = DM_ORIENTATION;
    SetRecord record;
    record.U32(4, 256).U32(8, 2100).U32(12, 2970);
    ApiSetCustomPaperSize(ctx_, record.data());
    EXPECT_EQ(dm->dmPaperWidth != 0, c.publicFields);
    EXPECT_EQ((dm->dmFields & DM_PAPERSIZE) != 0, !c.publicFields);
    EXPECT_EQ((dm->dmFields & (DM_PAPERLENGTH | DM_PAPERWIDTH)) != 0, c.publicFields);
  }
}

// The paper extents are the model's custom-size limits in 0.1 mm whatever the display unit
// (6600-14412 x 6600-21636 dots: 139.7-305.0 x 139.7-458.0 mm), and a custom size of status
// item 7 is checked against the same limits in the unit it is given in (5.50-12.01 x
// 5.50-18.03 inch), at both API levels.
TEST_F(SetStatusTest, PaperExtentsAndTheCustomSizeCheckInEitherUnit) {
  for (uint64_t unit : {0u, 1u}) {
    SCOPED_TRACE(unit ? "inch" : "metric");
    ItmSetValue(ctx_, kItmId_vdmDspUnit, unit);
    int32_t smallest[2] = {}, largest[2] = {};
    EXPECT_EQ(ApiCapsMinExtentLong(ctx_, kApiCapsMinExtentLong, smallest), 1);
    EXPECT_EQ(ApiCapsMaxExtentLong(ctx_, kApiCapsMaxExtentLong, largest), 1);
    EXPECT_EQ(smallest[0], 1397);
    EXPECT_EQ(smallest[1], 1397);
    EXPECT_EQ(largest[0], 3050);
    EXPECT_EQ(largest[1], 4580);
    int16_t low[2] = {}, high[2] = {};
    // The short form returns both sides in one number, length in the high word and width in the
    // low word, so the largest size is 4580 << 16 | 3050.
    EXPECT_EQ(ApiCapsMinExtent(ctx_, kApiCapsMinExtent, low), 1397 << 16 | 1397);
    EXPECT_EQ(ApiCapsMaxExtent(ctx_, kApiCapsMaxExtent, high), 4580 << 16 | 3050);

    struct Size {
      uint32_t width, length;
      int32_t in_range;
    };
    // The limits themselves are in range. Each refused entry breaks one limit on one side by a
    // single unit, for instance 1396 against 1397, so a wrong comparison or swapped sides shows
    // up.
    const Size metric[] = {{1397, 1397, 1}, {3050, 4580, 1}, {1396, 2000, 0},
                           {2000, 1396, 0}, {3051, 2000, 0}, {2000, 4581, 0}};
    // Inch sizes are given in hundredths: 550 is 5.50 inch, the same limit as 1397 in tenths of a
    // millimetre.
    const Size inch[] = {{550, 550, 1},  {1201, 1803, 1}, {549, 800, 0},
                         {800, 549, 0},  {1202, 800, 0},  {800, 1804, 0}};
    for (int32_t level : {VRAXAPI_LEVEL_DEFAULT, VRAXAPI_LEVEL_MAX}) {
      ApiSetLevels(level, VRAXAPI_LEVEL_MAX);
      // Both tables need the same number of entries. With equal array types the conditional yields
      // the array itself; with different lengths it would decay to a pointer, which a range loop
      // cannot walk.
      for (const Size& size : unit ? inch : metric) {
        EXPECT_EQ(ApiIsCustomSizeInRange(ctx_, size.width, size.length), size.in_range)
            << "level " << level << ": " << size.width << " x " << size.length;
      }
    }
  }
}

// ---- Switch fields and the margin reset ----

TEST(ApiSwitchFields, EachStatusItemFindsItsSwitch) {
  struct Case {
    uint32_t id;
    uint32_t field;
    uint32_t extra;
  };
  const Case cases[] = {
      {11, kItmId_vdmFuncSelectScale, 0},   {12, kItmId_vdmFuncSelectCover, 3},
      {13, kItmId_vdmFuncSelectMark, 2},    {14, kItmId_vdmFuncSelectNup, 0},
      {15, kItmId_vdmFuncSelectDuplex, 0},  {17, kItmId_vdmFuncSelectWaterMark, 0},
      {18, kItmId_vdmFuncSelectMargin, 0},  {19, kItmId_vdmFuncSelectSort, 0},
      {20, kItmId_vdmFuncSelectStaple, 0},  {21, kItmId_vdmFuncSelectPunch, 0},
      {262, kItmId_vdmUseUserMacro, 0},     {264, kItmId_vdmFuncSelectTonerSave, 0},
      {51, kItmId_vdmFuncSelectFold, 0},    {55, kItmId_vdmFuncSelectCopyProtect, 0},
      {58, kItmId_vdmExtOutput2OrientationManualTray, 0},
      {79, kItmId_vdmFunc2SelectFolding, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const ApiSwitchFieldRow* row = nullptr;
    EXPECT_EQ(ApiFindSwitchField(c.id, &row), c.field);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->extra, c.extra);
  }
  // Starts out pointing at a real row, so finding null afterwards proves that a failed lookup
  // clears the caller's pointer and does not leave an old one.
  const ApiSwitchFieldRow* row = &ApiSwitchFieldTable[0];
  // Ids 16 and 263 lie in gaps between listed ids, so the lookup must match exactly and not settle
  // for a neighbour.
  for (uint32_t id : {0u, 2u, 16u, 263u}) {
    EXPECT_EQ(ApiFindSwitchField(id, &row), 0) << id;
    EXPECT_EQ(row, nullptr);
  }
  EXPECT_EQ(ApiFindSwitchField(11, nullptr), kItmId_vdmFuncSelectScale);
}

TEST_F(SetStatusTest, MarginResetOnlyForNupAndDuplexWhileMarginsAreOn) {
  for (uint64_t margin : {0u, 1u}) {
    Store(kItmId_vdmFuncSelectMargin, margin);
    for (uint32_t id : {14u, 15u, 18u, 2u}) {
      SCOPED_TRACE(testing::Message() << "margin " << margin << " id " << id);
      // The condition groups as (margin && (id is 14 or 15)) ? 1 : 0. Item 18, whose switch is the
      // margin field itself, does not ask for a reset.
      EXPECT_EQ(ApiNeedsMarginReset(ctx_, id), margin && (id == 14 || id == 15) ? 1 : 0);
    }
  }
  EXPECT_EQ(ApiNeedsMarginReset(nullptr, 14), 0);
}

// ---- Through the exported call ----

class SetStatusExportTest : public api_test::ApiLibraryTest {};

TEST_F(SetStatusExportTest, VersionQueryThroughTheExportChangesNothing) {
  const VRAXAPI_HANDLE h = EnableAtLevel(16);
  ASSERT_NE(h, 0u);
  // Version 9 is above what item 9 offers, so mode 2 must answer 1, and the copies value of 5 in
  // the record must not be applied.
  SetRecord record(32, 9);
  record.U32(4, 5);
  std::unique_ptr<uint8_t[]> list(new uint8_t[64]);
  std::memset(list.get(), 0x33, 64);
  // Read through the same handle before the call, so the comparison does not depend on which code
  // enabling the library left behind.
  const int32_t before = getLastError_(h);
  EXPECT_EQ(setStatus_(h, 9, record.data(), list.get(), 2), 1);
  EXPECT_EQ(getLastError_(h), before);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(list[i], 0x33);
}

}  // namespace
