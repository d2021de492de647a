// The GET handlers of the larger status records, called in-process on the sample printer with
// a handle and per-handle state of their own. Capability answers come from a table the test
// sets (the capability lists are not all built), so each case shows its own gate.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/items/itm_ids.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/items/itm_units.h"
#include "common/store/env_paths.h"
#include "common/store/stg_settings_file.h"
#include "exclude/api_composite.h"
#include "exclude/api_support.h"
#include "tests/api/api_fixture.h"
#include "vxp/profile.h"

namespace api_test {
namespace {

// Capability answers: the value without a buffer and the list given with one.
struct CapsAnswer {
  // Returned unchanged for a query without a buffer, so a negative value can play a failing
  // capability, as {-1, {}} does below. A query with a buffer returns the length of the list
  // instead, so the two must agree where a handler asks both ways.
  int32_t answer;
  std::vector<int32_t> list;
};
// Shared by FakeCaps and the tests, and emptied in SetUp so no answer leaks from one test into the
// next. An id that is absent answers 0.
std::map<uint32_t, CapsAnswer> g_caps;

// Stands in for the driver's capability query through the probe set in SetUp. It follows the
// two-step form: a null buffer asks for the answer, a buffer receives the list. The context is
// ignored, so the answers depend on the table alone.
int32_t FakeCaps(DriverContext*, uint32_t id, void* buffer) {
  auto it = g_caps.find(id);
  if (it == g_caps.end()) return 0;
  if (!buffer) return it->second.answer;
  // The signature carries no buffer length, so this copy is bounded by the list alone. A test must
  // keep its list within what the calling handler has room for.
  std::memcpy(buffer, it->second.list.data(), it->second.list.size() * sizeof(int32_t));
  return static_cast<int32_t>(it->second.list.size());
}

// A non-zero pattern laid over records before a call. It tells a byte the handler left alone from
// one it set to zero, which a zeroed record could not show.
constexpr uint8_t kFill = 0xEE;

// Sets the level in use; ends the test when that fails.
#define SET_LEVEL(level)            \
  do {                              \
    SetLevel(level);                \
    if (HasFatalFailure()) return;  \
  } while (0)

// Gives each test its own handle and ApiState, attached to the context of ApiModelContext, and
// routes capability queries to g_caps. The fixture owns the state; the context just borrows the
// pointer between SetUp and TearDown.
class ApiCompositeTest : public ApiModelContext {
 protected:
  void SetUp() override {
    ApiModelContext::SetUp();
    if (HasFatalFailure()) return;
    // calloc makes each field start at zero, and TearDown releases the block with free, so the two
    // must stay a pair.
    state_ = static_cast<ApiState*>(std::calloc(1, sizeof(ApiState)));
    ctx_->work->apiHandleState = state_;
    handle_ = ApiRegisterHandle(ctx_);
    ASSERT_NE(handle_, 0u);
    state_->handle = handle_;
    state_->lastError = -5;  // a value no handler records
    g_caps.clear();
    ApiSetCompositeCapsProbeForTest(FakeCaps);
  }
  // gtest runs this even after a fatal failure in SetUp, so the handle and the context are tested
  // before use, and free accepts a null state. The borrowed pointer is cleared before the state is
  // freed, and the base class goes last because ctx_ is still needed here.
  void TearDown() override {
    ApiSetCompositeCapsProbeForTest(nullptr);
    if (handle_) ApiUnregisterHandle(handle_);
    if (ctx_ && ctx_->work) ctx_->work->apiHandleState = nullptr;
    std::free(state_);
    ApiModelContext::TearDown();
  }

  // The level in use, through the printer's defaults ini and Init as an application sets it.
  void SetLevel(int32_t level) {
    WCHAR ini[260] = {};
    ASSERT_NE(ApiGetDriverIniPath(printer_, ini, 260), 0u);
    // The ini gets the same value, 16, for each level a test asks for; the level wanted goes in
    // through VRAXAPI_INIT. The ini is written before the version check and Init run.
    WritePrivateProfileStringW(u"VRAXAPI", u"VRAXAPIVer", u"16", ini);
    ApiCheckApiVersion("Sample");
    VRAXAPI_INIT init = {0, level};
    ApiInit(ctx_, &init);
    // Results of the calls above are not looked at one by one; this check catches a failure in any
    // of them that leaves another level in use. ASSERT returns from SetLevel only, which is why
    // tests go through SET_LEVEL.
    ASSERT_EQ(ApiGetLevel(), level);
  }

  // A missing item marks the test as failed but returns only from this helper, so the test body
  // carries on after it.
  void SetText(uint32_t item, const char16_t* text) {
    SettingItem* row = ItmFindById(ctx_, item);
    ASSERT_NE(row, nullptr);
    ItmSetItemText(ctx_, row, text);
  }

  int32_t LastError() const { return state_->lastError; }

  ApiState* state_ = nullptr;
  uint32_t handle_ = 0;
};

// Reads a 32-bit field by its byte offset, for tests that keep the record in a plain byte array
// because its size depends on the version.
uint32_t At32(const void* record, size_t offset) { return ApiGet32(record, static_cast<uint32_t>(offset)); }

// Checks the half-open range from..to: 21 to 31 covers bytes 21 through 30. An empty range counts
// as a match.
bool AllBytes(const void* record, size_t from, size_t to, uint8_t value) {
  const uint8_t* p = static_cast<const uint8_t*>(record);
  for (size_t i = from; i < to; ++i) {
    if (p[i] != value) return false;
  }
  return true;
}

// ---- Item 1: a preset file named by the caller ----

TEST_F(ApiCompositeTest, PresetFileRefusesNamesThatAreNotAbsoluteOrMissing) {
  // In order: a relative path with a folder, a bare name, an empty name, and an absolute path to a
  // file that does not exist.
  const char* names[] = {"presets\\office.vst", "office.vst", "", "C:\\no\\such.vst"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    VRAXAPI_PRESET_RECORD record = {};
    // The record starts zeroed and the copy stops one byte short of the field, so the name stays
    // terminated whatever its length.
    std::strncpy(record.fileName, name, sizeof record.fileName - 1);
    EXPECT_EQ(ApiGetPresetFile(ctx_, 1, &record, 1), -1);
    // This test sets no level of its own, so the error code is checked only if the level in use is
    // one that records it.
    if (ApiGetLevel() >= VRAXAPI_LEVEL_LAST_ERROR) {
      EXPECT_EQ(LastError(), VRAXAPI_ERR_BAD_FILE);
    }
    EXPECT_EQ(record.presetName[0], 0);
  }
  // A null record asks for the size, so it succeeds although no file name is given.
  EXPECT_EQ(ApiGetPresetFile(ctx_, 1, nullptr, 1), 824);
}

TEST_F(ApiCompositeTest, PresetFileGivesNameAndCommentWithCrLfAndKeepsTheSettings) {
  const WCHAR path[] = u"C:\\office.vst";
  // The file is saved with 5 copies and the live setting then goes to 2. Reading 2 after the call
  // shows that the values in the file did not stay in the context.
  ItmSetValue(ctx_, kItmId_dmCopies, 5);
  ASSERT_EQ(StgSaveSettingsFile(ctx_->printer, path, 0x8000, ctx_), 1);
  const WCHAR* section = EnvGetPrinterName(ctx_);
  WritePrivateProfileStringW(section, u"wdmPresetName", u"Office", path);
  // The ini holds a backslash and the letter n as two characters, not a line break. The handler
  // turns each pair into CR LF, so a\nb\n comes back as two lines.
  WritePrivateProfileStringW(section, u"wdmPresetComment", u"a\\nb\\n", path);
  ItmSetValue(ctx_, kItmId_dmCopies, 2);

  VRAXAPI_PRESET_RECORD record;
  std::memset(&record, kFill, sizeof record);
  std::strcpy(record.fileName, "C:\\office.vst");
  ASSERT_EQ(ApiGetPresetFile(ctx_, 1, &record, 1), 824);
  EXPECT_STREQ(record.presetName, "Office");
  EXPECT_STREQ(record.comment, "a\r\nb\r\n");
  // The number is an input for stored presets; here it must still hold the fill pattern, which
  // shows the handler does not write it.
  EXPECT_EQ(record.presetNumber, static_cast<int32_t>(0xEEEEEEEE));
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_dmCopies, nullptr), 2u) << "the file was only tried";
}

// ---- Item 56: the stored presets ----

class StoredPresetTest : public ApiCompositeTest {
 protected:
  void SetUp() override {
    ApiCompositeTest::SetUp();
    if (HasFatalFailure()) return;
    // Opens the gate for stored presets. WithoutStoredPresetsEvenTheSizeIsRefused closes it again
    // by removing or replacing this entry.
    g_caps[85] = {1, {1}};
    const WCHAR* ini = EnvGetSettingsIniPath(ctx_);
    const WCHAR* section = EnvGetPrinterSectionName(ctx_);
    // The folder has to exist before the first write to the ini. That write is asserted, so a
    // missing folder stops the set-up here rather than showing up as odd results later.
    MakeSettingsFolder();
    ASSERT_TRUE(WritePrivateProfileStringW(section, u"Count", u"2", ini));
    WritePrivateProfileStringW(section, u"PresetList0Name", u"First", ini);
    WritePrivateProfileStringW(section, u"PresetList0Comment", u"a\\nb", ini);
    WritePrivateProfileStringW(section, u"PresetList1Name", u"Second", ini);
    // Positions in the ini count from 0, so this makes PresetList0, "First", the current preset.
    // Numbers in the record count from 1, with 0 left for the current one.
    ItmSetValue(ctx_, kItmId_vdmPresetNo, 0);
  }
  // Zeroes the record before each call, so a refused number shows an empty name and not the text
  // of the call before.
  int32_t Get(int32_t number, VRAXAPI_PRESET_RECORD* record) {
    std::memset(record, 0, sizeof *record);
    record->presetNumber = number;
    return ApiGetStoredPreset(ctx_, 56, record, 2);
  }
};

TEST_F(StoredPresetTest, NumberZeroIsTheCurrentPresetFromLevel14Only) {
  VRAXAPI_PRESET_RECORD record;
  SET_LEVEL(14);
  ASSERT_EQ(Get(0, &record), 824);
  EXPECT_STREQ(record.presetName, "First");
  EXPECT_STREQ(record.comment, "a\r\nb");

  SET_LEVEL(13);
  EXPECT_EQ(Get(0, &record), -1);
  EXPECT_EQ(LastError(), VRAXAPI_ERR_REFUSED);
  EXPECT_EQ(record.presetName[0], 0);
}

// With Count at 2, number 1 reads PresetList0 and number 2 reads PresetList1. Number 3 is the
// first past the end, and -1 lies below the special value 0.
TEST_F(StoredPresetTest, NumbersOutsideTheListAreRefused) {
  SET_LEVEL(14);
  const struct {
    int32_t number;
    int32_t result;
    const char* name;
  } cases[] = {{1, 824, "First"}, {2, 824, "Second"}, {3, -1, ""}, {-1, -1, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    VRAXAPI_PRESET_RECORD record;
    // Reset for each case, so a refusal has to record its error anew and cannot pass on the code
    // left by the previous one.
    state_->lastError = -5;
    EXPECT_EQ(Get(c.number, &record), c.result);
    EXPECT_STREQ(record.presetName, c.name);
    if (c.result < 0) {
      EXPECT_EQ(LastError(), VRAXAPI_ERR_REFUSED);
    }
  }
}

// Covers both closed answers: an id missing from the table gives 0, and the second entry gives -1.
// The handler must treat a negative answer as no presets, not as true.
TEST_F(StoredPresetTest, WithoutStoredPresetsEvenTheSizeIsRefused) {
  g_caps.erase(85);
  EXPECT_EQ(ApiGetStoredPreset(ctx_, 56, nullptr, 1), -1);
  g_caps[85] = {-1, {}};
  EXPECT_EQ(ApiGetStoredPreset(ctx_, 56, nullptr, 1), -1);
}

// ---- Item 10: job type; passwords never leave the driver ----

TEST_F(ApiCompositeTest, JobTypeSizeByVersionAndLevel) {
  // At this level each version has its own size. One level lower, version 3 is refused even for a
  // size query, so a caller learns of it before allocating.
  SET_LEVEL(14);
  EXPECT_EQ(ApiGetJobType(ctx_, 10, nullptr, 3), 484);
  EXPECT_EQ(ApiGetJobType(ctx_, 10, nullptr, 2), 408);
  EXPECT_EQ(ApiGetJobType(ctx_, 10, nullptr, 1), 392);
  SET_LEVEL(13);
  EXPECT_EQ(ApiGetJobType(ctx_, 10, nullptr, 3), -1);
  EXPECT_EQ(LastError(), VRAXAPI_ERR_VERSION);
  EXPECT_EQ(ApiGetJobType(ctx_, 10, nullptr, 4), -1);
}

TEST_F(ApiCompositeTest, JobTypePasswordsAreZeroWithASetFlagAndNothingPastTheVersion) {
  SET_LEVEL(14);
  SetText(kItmId_vdmUserID, u"user1");
  struct Case {
    const char16_t* password;
    int32_t version;
    uint32_t setFlag;  // the flag that says a password is stored
    size_t size;
  };
  // Version 1 flags a password of four characters, and one of six gets no flag there. Versions 2
  // and 3 report through the PASSWORD8 flag, also for the four characters of the last case.
  const Case cases[] = {
      {u"abcdef", 1, 0, 392},
      {u"abcd", 1, VRAXAPI_JOB_PASSWORD4, 392},
      {u"abcdefgh", 2, VRAXAPI_JOB_PASSWORD8, 408},
      {u"abcd", 3, VRAXAPI_JOB_PASSWORD8, 484},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " size " << c.size);
    SetText(kItmId_vdmJOBPassword, c.password);
    SetText(kItmId_vdmStoredPassword, c.password);
    // Longer than the largest record, 484 bytes, so that a write past the end lands in filled
    // bytes the test can inspect.
    uint8_t record[600];
    std::memset(record, kFill, sizeof record);
    ASSERT_EQ(ApiGetJobType(ctx_, 10, record, c.version), static_cast<int32_t>(c.size));
    const uint32_t flags = At32(record, 8);
    EXPECT_EQ(flags & (VRAXAPI_JOB_PASSWORD4 | VRAXAPI_JOB_PASSWORD8), c.setFlag);
    // The fields must be written as zeros, not just skipped: the fill would otherwise remain, and
    // a caller would read it as a password.
    EXPECT_TRUE(AllBytes(record, 21, 31, 0)) << "short password fields";
    if (c.version >= 2) {
      EXPECT_TRUE(AllBytes(record, 390, 408, 0)) << "long password fields";
    }
    if (c.version >= 3) {
      EXPECT_TRUE(AllBytes(record, 442, 451, 0));
      EXPECT_TRUE(AllBytes(record, 468, 477, 0));
    }
    EXPECT_STREQ(reinterpret_cast<const char*>(record + 12), "user1");
    EXPECT_TRUE(AllBytes(record, c.size, sizeof record, kFill)) << "written past the record";
    // Version 1 reports 392 bytes but its fields end at 390. The last two bytes must stay
    // untouched, while in version 2 the long password fields start at that same offset.
    if (c.version == 1) {
      EXPECT_TRUE(AllBytes(record, 390, 392, kFill)) << "padding of version 1";
    }
  }
}

TEST_F(ApiCompositeTest, JobTypeLongPasswordsNeedVersion2) {
  SET_LEVEL(14);
  // With this capability at 8, version 1 is refused outright and the record is left as it was,
  // instead of being filled without the long fields. Version 2 then succeeds with the same
  // settings.
  g_caps[83] = {8, {}};
  uint8_t record[484];
  std::memset(record, kFill, sizeof record);
  EXPECT_EQ(ApiGetJobType(ctx_, 10, record, 1), -1);
  EXPECT_EQ(LastError(), VRAXAPI_ERR_VERSION);
  EXPECT_TRUE(AllBytes(record, 0, sizeof record, kFill));
  EXPECT_EQ(ApiGetJobType(ctx_, 10, record, 2), 408);
}

TEST_F(ApiCompositeTest, UserIdCopiedOnlyWhenItFits) {
  // Eight characters is the longest id tried and must come back whole and terminated. An empty id
  // succeeds too, with no flag and an empty string.
  const struct {
    const char16_t* id;
    uint32_t flags;
    const char* text;
  } cases[] = {{u"user1", VRAXAPI_JOB_USER_ID, "user1"},
               {u"12345678", VRAXAPI_JOB_USER_ID, "12345678"},
               {u"", 0, ""}};
  for (const auto& c : cases) {
    SetText(kItmId_vdmUserID, c.id);
    VRAXAPI_JOB_TYPE_RECORD record;
    std::memset(&record, kFill, sizeof record);
    ASSERT_EQ(ApiGetUserId(ctx_, 26, &record, 1), 392);
    EXPECT_EQ(record.flags, c.flags);
    EXPECT_STREQ(record.userId, c.text);
    EXPECT_EQ(static_cast<uint8_t>(record.jobPassword4[0]), kFill) << "only the user id is written";
  }
  // The size query succeeds even with version 0.
  EXPECT_EQ(ApiGetUserId(ctx_, 26, nullptr, 0), 392);
}

// ---- Items 59 and 60: the mode only ----

TEST_F(ApiCompositeTest, AuthenticationGivesTheModeAndNeverTheSecrets) {
  // The secure switch counts only when authentication is on: 0 and 1 give mode 0, while 1 and 1
  // give mode 2. Both records must report the same mode for the same pair.
  const struct {
    uint32_t on, secure, mode;
  } cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 2}};
  for (const auto& c : cases) {
    ItmSetValue(ctx_, kItmId_vdmPrnFuncAuthenticationMode, c.on);
    ItmSetValue(ctx_, kItmId_vdmPrnFuncAuthenticationSecureMode, c.secure);
    VRAXAPI_AUTH_RECORD auth;
    std::memset(&auth, kFill, sizeof auth);
    ASSERT_EQ(ApiGetAuthentication(ctx_, 59, &auth, 1), 524);
    EXPECT_EQ(auth.mode, c.mode);
    // Bytes from offset 8 on must keep the fill, so the fields behind the mode are not even
    // cleared. A caller must not read them as empty strings.
    EXPECT_TRUE(AllBytes(&auth, 8, sizeof auth, kFill));
    VRAXAPI_NETWORK_KEY_RECORD key;
    std::memset(&key, kFill, sizeof key);
    ASSERT_EQ(ApiGetAuthentication(ctx_, 60, &key, 1), 44);
    EXPECT_EQ(key.mode, c.mode);
    EXPECT_TRUE(AllBytes(&key, 8, sizeof key, kFill));
  }
  EXPECT_EQ(ApiGetAuthentication(ctx_, 59, nullptr, 1), 524);
  EXPECT_EQ(ApiGetAuthentication(ctx_, 60, nullptr, 1), 44);
}

// ---- Item 50: driver information ----

TEST_F(ApiCompositeTest, DriverInfoSelectorZeroGivesBothVersions) {
  VRAXAPI_DRIVER_INFO_RECORD record;
  std::memset(&record, kFill, sizeof record);
  record.selector = 0;
  ASSERT_EQ(ApiGetDriverInfo(ctx_, 50, &record, 1), 300);
  // Pinned as a literal, so it has to be changed together with the driver's version text. The
  // model version below is taken from the model record instead.
  EXPECT_STREQ(record.text, "6.637ra");
  std::string expected;
  // Narrows the wide string one character at a time, which suits plain ASCII. A null version gives
  // an empty expected string.
  for (const WCHAR* p = ctx_->modelRecord->modelFileVersion; p && *p; ++p) {
    expected += static_cast<char>(*p);
  }
  EXPECT_STREQ(record.u.modelVersion, expected.c_str());
  EXPECT_EQ(ApiGetDriverInfo(ctx_, 50, nullptr, 1), 300);
}

// A selector above the level in use succeeds silently and leaves the record alone from offset 8.
// Selector 247 shows the difference: at level 11 it returns 300 and changes nothing, at level 12
// it is recognised and fails with its own error.
TEST_F(ApiCompositeTest, DriverInfoSelectorsBelowTheirLevelChangeNothing) {
  SET_LEVEL(11);
  for (uint32_t selector : {246u, 247u, 248u, 249u, 254u, 255u, 300u}) {
    SCOPED_TRACE(selector);
    VRAXAPI_DRIVER_INFO_RECORD record;
    std::memset(&record, kFill, sizeof record);
    record.selector = selector;
    EXPECT_EQ(ApiGetDriverInfo(ctx_, 50, &record, 1), 300);
    EXPECT_TRUE(AllBytes(&record, 8, sizeof record, kFill));
  }
  SET_LEVEL(12);
  VRAXAPI_DRIVER_INFO_RECORD record = {};
  record.selector = 247;
  EXPECT_EQ(ApiGetDriverInfo(ctx_, 50, &record, 1), -1);
  EXPECT_EQ(LastError(), VRAXAPI_ERR_NOT_AVAILABLE);
}

TEST_F(ApiCompositeTest, DriverInfoPunchListModes) {
  SET_LEVEL(12);
  // Mode 0 is the one accepted here, even with size 0. Modes 1 and 2 with size 0 and mode 7 with
  // size 100 are refused, so a non-zero size does not rescue an unknown mode.
  const struct {
    uint32_t mode, size;
    int32_t result;
  } cases[] = {{2, 0, -1}, {7, 100, -1}, {1, 0, -1}, {0, 0, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " size " << c.size);
    VRAXAPI_DRIVER_INFO_RECORD record;
    std::memset(&record, kFill, sizeof record);
    record.selector = 248;
    record.u.v.value = c.mode;
    record.u.v.size = c.size;
    state_->lastError = -5;
    EXPECT_EQ(ApiGetDriverInfo(ctx_, 50, &record, 1), c.result);
    if (c.result < 0) {
      EXPECT_EQ(LastError(), VRAXAPI_ERR_REFUSED);
    }
    // Checked for the accepted mode 0 as well, which likewise writes nothing from offset 40 on.
    EXPECT_TRUE(AllBytes(&record, 40, sizeof record, kFill)) << "no list for a refused mode";
  }
}

TEST_F(ApiCompositeTest, DriverInfoTagTraceIsTerminatedInsideTheField) {
  SET_LEVEL(10);
  const struct {
    const char16_t* tag;
    const char* text;
  } cases[] = {{u"abcde", "abcde"},
               {u"abcdefghijklmnopqrst", "abcdefghijklmnopqrst"}};
  for (const auto& c : cases) {
    SetText(kItmId_vdmTagTrace, c.tag);
    VRAXAPI_DRIVER_INFO_RECORD record;
    std::memset(&record, kFill, sizeof record);
    record.selector = 256;
    ASSERT_EQ(ApiGetDriverInfo(ctx_, 50, &record, 1), 300);
    EXPECT_STREQ(record.text, c.text);
    // The longest tag has 20 characters at 0 to 19 and its NUL at 20, so index 21 is the first
    // that must still hold the fill.
    EXPECT_EQ(static_cast<uint8_t>(record.text[21]), kFill) << "nothing past the tag and its NUL";
  }
}

TEST_F(ApiCompositeTest, DriverInfoUserCodeOfEightCharactersEndsWithItsNul) {
  SET_LEVEL(13);
  const struct {
    const char16_t* code;
    const char* text;
  } cases[] = {{u"12345678", "12345678"}, {u"1234", "1234"}, {u"", ""}};
  for (const auto& c : cases) {
    SetText(kItmId_vdmUserCode, c.code);
    VRAXAPI_DRIVER_INFO_RECORD record;
    std::memset(&record, kFill, sizeof record);
    record.selector = 246;
    ASSERT_EQ(ApiGetDriverInfo(ctx_, 50, &record, 1), 300);
    EXPECT_STREQ(record.text, c.text);
    // Holds for the short and the empty code too, although their own NUL comes earlier: the byte
    // at 8 is always written. Index 9 is beyond the field's use and keeps the fill.
    EXPECT_EQ(record.text[8], 0);
    EXPECT_EQ(static_cast<uint8_t>(record.text[9]), kFill);
    // The field held the fill pattern before the call, so a value of 0 or 1 also proves that the
    // handler wrote it.
    EXPECT_LE(record.u.v.value, 1u);
  }
}

// ---- Item 63: trays ----

TEST_F(ApiCompositeTest, TrayInfoRefusesATrayTheCapabilityDoesNotList) {
  // The list, not a numeric range, decides which trays exist. Tray 0 is absent from it and is
  // refused with the record unchanged from offset 8.
  g_caps[2] = {3, {1, 3, 2}};
  VRAXAPI_TRAY_INFO_RECORD record;
  std::memset(&record, kFill, sizeof record);
  record.tray = 0;
  EXPECT_EQ(ApiGetTrayInfo(ctx_, 63, &record, 1), -1);
  if (ApiGetLevel() >= VRAXAPI_LEVEL_LAST_ERROR) {
    EXPECT_EQ(LastError(), VRAXAPI_ERR_REFUSED);
  }
  EXPECT_TRUE(AllBytes(&record, 8, sizeof record, kFill));
  EXPECT_EQ(ApiGetTrayInfo(ctx_, 63, nullptr, 1), 56);
}

TEST_F(ApiCompositeTest, TrayInfoReportsTheTraySettingsAndTheDefaultLimits) {
  g_caps[2] = {3, {1, 3, 2}};
  // Settings are found by the tray's position in the capability list, not by its number. In {1, 3,
  // 2} tray 3 has index 1, hence the offset of 1 on the paper and orientation items.
  ItmSetValue(ctx_, kItmId_vdmTray1Paper + 1, 9);  // tray 3 stands at position 1
  VRAXAPI_TRAY_INFO_RECORD record;
  std::memset(&record, kFill, sizeof record);
  record.tray = 3;
  ASSERT_EQ(ApiGetTrayInfo(ctx_, 63, &record, 1), 56);
  EXPECT_EQ(record.version, 1u);
  EXPECT_EQ(record.paper, static_cast<uint32_t>(ItmGetValue(ctx_, kItmId_vdmTray1Paper + 1, nullptr)));
  EXPECT_EQ(record.orientation,
            static_cast<uint32_t>(ItmGetValue(ctx_, kItmId_vdmTrayOrient0 + 1, nullptr)));
  // Default limits before conversion to display units. The two groups differ only in the first
  // value, 21636 against 14408, so swapping them would be noticed.
  const int32_t portrait[4] = {21636, 6600, 14408, 6600};
  const int32_t landscape[4] = {14408, 6600, 14408, 6600};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(record.limits1[i], static_cast<uint32_t>(ItmGetDisplayLength(ctx_, 0, portrait[i])));
    EXPECT_EQ(record.limits2[i], static_cast<uint32_t>(ItmGetDisplayLength(ctx_, 0, landscape[i])));
  }
  // The record is reused and still holds the limits of tray 3, so the zeros must be written by
  // this call. Bytes 24 to 55 are the two groups of four 32-bit values.
  record.tray = 1;  // listed, no limit rows: both groups zero
  ASSERT_EQ(ApiGetTrayInfo(ctx_, 63, &record, 1), 56);
  EXPECT_TRUE(AllBytes(&record, 24, 56, 0));
}

// ---- Item 67: chapters ----

TEST_F(ApiCompositeTest, ChapterIndexZeroGivesOnlySwitchAndCount) {
  SET_LEVEL(13);
  VRAXAPI_CHAPTER_RECORD record;
  std::memset(&record, kFill, sizeof record);
  record.index = 0;
  ASSERT_EQ(ApiGetChapter(ctx_, 67, &record, 1), 36);
  EXPECT_EQ(record.count, static_cast<uint32_t>(ItmGetValue(ctx_, kItmId_wdmChapterNum, nullptr)));
  // Index 0 names no chapter, so the action and the fields from offset 20 on are left as the
  // caller had them.
  EXPECT_EQ(static_cast<uint8_t>(record.action & 0xFF), kFill);
  EXPECT_TRUE(AllBytes(&record, 20, sizeof record, kFill));

  // One past the last chapter, whatever the count is, so the test does not depend on how many the
  // sample printer has.
  record.index = record.count + 1;
  EXPECT_EQ(ApiGetChapter(ctx_, 67, &record, 1), -1);
  EXPECT_EQ(LastError(), VRAXAPI_ERR_REFUSED);
  EXPECT_EQ(ApiGetChapter(ctx_, 67, nullptr, 2), -1) << "version 2 needs level 15";
}

// ---- Items 16, 47, 55 ----

TEST_F(ApiCompositeTest, AppStampNeedsTheStoredStamp) {
  SET_LEVEL(10);
  // With a stamp present the refusal below could not be reached, so the test stops with a clear
  // message instead of failing on the wrong result.
  if (ApiHasAppStamp(ctx_)) FAIL() << "the sample printer has an application stamp";
  const uint32_t stamp_id = static_cast<uint32_t>(ItmGetValue(ctx_, kItmId_vdmWmID, nullptr));
  VRAXAPI_STAMP_RECORD record;
  std::memset(&record, kFill, sizeof record);
  EXPECT_EQ(ApiGetAppStamp(ctx_, 16, &record, 3), -1);
  EXPECT_EQ(LastError(), VRAXAPI_ERR_NO_APP_STAMP);
  // The refused call must leave the selected id as it was before.
  EXPECT_EQ(ItmGetValue(ctx_, kItmId_vdmWmID, nullptr), stamp_id);
  // The size is given even without a stamp; it is the read that needs one.
  EXPECT_EQ(ApiGetAppStamp(ctx_, 16, nullptr, 3), 420);
}

TEST_F(ApiCompositeTest, HeaderFooterByVersion) {
  SET_LEVEL(10);
  SetText(kItmId_vdmHFString, u"Draft");
  ItmSetValue(ctx_, kItmId_vdmHFFuncSelectString, 1);
  ItmSetValue(ctx_, kItmId_vdmHFFuncSelectDate, 0);
  ItmSetValue(ctx_, kItmId_vdmHFFuncSelectPage, 0);
  uint8_t record[120];
  std::memset(record, kFill, sizeof record);
  ASSERT_EQ(ApiGetHeaderFooter(ctx_, 47, record, 1), 104);
  EXPECT_EQ(At32(record, 4), VRAXAPI_HF_TEXT);
  EXPECT_STREQ(reinterpret_cast<const char*>(record + 68), "Draft");
  EXPECT_TRUE(AllBytes(record, 104, sizeof record, kFill));
  // Version 2 appends one 32-bit field at offset 104, taking the size from 104 to 108. Those bytes
  // still hold the fill after the first call, so reading 0 shows they were written.
  ASSERT_EQ(ApiGetHeaderFooter(ctx_, 47, record, 2), 108);
  EXPECT_EQ(At32(record, 104), 0u) << "no order without capability 79";
  SET_LEVEL(9);
  EXPECT_EQ(ApiGetHeaderFooter(ctx_, 47, nullptr, 2), -1);
  EXPECT_EQ(LastError(), VRAXAPI_ERR_VERSION);
}

TEST_F(ApiCompositeTest, CopyProtectModeFromGuardAndText) {
  // The table is still empty, so capability 84 answers 0 and even the size query fails.
  EXPECT_EQ(ApiGetCopyProtect(ctx_, 55, nullptr, 1), -1) << "gate closed";
  g_caps[84] = {1, {}};
  EXPECT_EQ(ApiGetCopyProtect(ctx_, 55, nullptr, 1), 172);
  // With the switch on, the guard adds 1 and a non-empty text adds 2: guard with "COPY" gives 3.
  // With the switch off the mode is 0 whatever the other two hold.
  const struct {
    uint32_t on, guard;
    const char16_t* text;
    uint32_t mode;
  } cases[] = {{0, 1, u"X", 0}, {1, 0, u"", 0}, {1, 1, u"", 1}, {1, 0, u"COPY", 2},
               {1, 1, u"COPY", 3}};
  for (const auto& c : cases) {
    ItmSetValue(ctx_, kItmId_vdmFuncSelectCopyProtect, c.on);
    ItmSetValue(ctx_, kItmId_vdmCopyProtectFuncSelectCopyGuard, c.guard);
    SetText(kItmId_vdmCopyProtectChar, c.text);
    VRAXAPI_COPY_PROTECT_RECORD record;
    std::memset(&record, kFill, sizeof record);
    ASSERT_EQ(ApiGetCopyProtect(ctx_, 55, &record, 1), 172);
    EXPECT_EQ(record.mode, c.mode);
    // The last 20 bytes belong to the reported size of 172 but are left unwritten, so a caller
    // must not rely on their contents.
    EXPECT_TRUE(AllBytes(&record, 152, 172, kFill));
  }
}

}  // namespace
}  // namespace api_test
