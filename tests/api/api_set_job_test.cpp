// The set handlers of job type, watermark, identity and security, called in-process on the
// sample printer with a handle of their own. The sample model is extended with the features
// these handlers validate (print method, the anti-copy pattern, the bindery), capability
// answers come from a table each test sets, and the installed fonts from a list: the stand-in
// machine has no device fonts. Secrets are compared without printing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/items/dm_layout.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_image.h"
#include "common/model/mdl_parse.h"
#include "common/store/env_paths.h"
#include "common/store/stg_device.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_settings_file.h"
#include "common/store/stg_stamps.h"
#include "exclude/api_composite.h"
#include "exclude/api_set_handlers.h"
#include "exclude/api_set_job.h"
#include "exclude/api_support.h"
#include "tests/api/api_fixture.h"
#include "tests/api/api_set_fixture.h"
#include "tests/fakes/fake_script.h"
#include "tests/plugins/plugin_fixture.h"
#include "ui64/engine/common/ui_services.h"
#include "vxp/machine.h"
#include "vxp/profile.h"
#include "vxp/spool.h"

namespace api_test {
namespace {

// Capability answers: the value without a buffer and the list given with one.
struct CapsAnswer {
  int32_t answer;
  std::vector<uint32_t> list;
};
// Capability answers keyed by capability id. The table is global to the process, so the fixtures'
// SetUp empties or replaces it before a test adds its own rows; an id without a row counts as not
// answered.
std::map<uint32_t, CapsAnswer> g_caps;
// Faces taken as installed, matched exactly and with case. SetJobTest resets the set to "Gothic"
// alone, the face that the record builders below put in by default.
std::set<std::string> g_fonts;

// Follows the two-call form: without a buffer it returns the answer, with one it copies the list
// and returns the number of entries. With g_caps[32] = {2, {256, 4}} the first call gives 2, the
// second writes 256 and 4 and gives 2. Nothing tells it the buffer's size, so a test must keep the
// answer and the length of the list in agreement. A row such as {8, {}} serves only queries for a
// single value.
int32_t FakeCaps(DriverContext*, uint32_t id, void* buffer) {
  auto it = g_caps.find(id);
  if (it == g_caps.end()) return 0;
  if (!buffer) return it->second.answer;
  std::memcpy(buffer, it->second.list.data(), it->second.list.size() * sizeof(uint32_t));
  return static_cast<int32_t>(it->second.list.size());
}

int32_t FakeFonts(DriverContext*, const char* face) { return g_fonts.count(face) ? 1 : 0; }

// What the sample model lacks of the features these handlers validate.
constexpr const char* kExtraFeatures[] = {
    "*OpenUI *QLX_IDC_PRESET_CHOICE_PRNMETHOD: PickOne",
    "*QLX_IDC_PRESET_CHOICE_PRNMETHOD IDS_PRNMETHOD_NORMAL: \"NORMAL\"",
    "*QLX_IDC_PRESET_CHOICE_PRNMETHOD IDS_PRNMETHOD_PROOF: \"PROOF\"",
    "*QLX_IDC_PRESET_CHOICE_PRNMETHOD IDS_PRNMETHOD_SECURE: \"SECURE\"",
    "*QLX_IDC_PRESET_CHOICE_PRNMETHOD IDS_PRNMETHOD_STORED: \"STORED\"",
    "*QLX_IDC_PRESET_CHOICE_PRNMETHOD IDS_PRNMETHOD_STORED_PRINT: \"STOREDPRINT\"",
    "*QLX_IDC_PRESET_CHOICE_PRNMETHOD IDS_PRNMETHOD_MERGE: \"MERGE\"",
    "*QLX_IDC_PRESET_CHOICE_PRNMETHOD IDS_PRNMETHOD_REMOTE: \"REMOTE\"",
    "*QLX_IDC_PRESET_CHOICE_PRNMETHOD IDS_PRNMETHOD_FORM_OVERLAY: \"OVERLAY\"",
    "*QLX_IDC_PRESET_CHOICE_PRNMETHOD IDS_PRNMETHOD_PAUSE: \"PAUSE\"",
    "*QLX_IDC_PRESET_CHOICE_PRNMETHOD IDS_PRNMETHOD_SAVE: \"SAVE\"",
    "*QLX_IDC_PRESET_CHOICE_PRNMETHOD IDS_PRNMETHOD_PRINT_AND_SAVE: \"PRINTSAVE\"",
    "*DefaultQLX_IDC_PRESET_CHOICE_PRNMETHOD: IDS_PRNMETHOD_NORMAL",
    "*CloseUI: *QLX_IDC_PRESET_CHOICE_PRNMETHOD",
    "*OpenUI *QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COLOR: PickOne",
    "*QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COLOR IDS_COPYPROTECTCOLOR_BLACK: \"BLACK\"",
    "*QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COLOR IDS_COPYPROTECTCOLOR_RED: \"RED\"",
    "*DefaultQLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COLOR: IDS_COPYPROTECTCOLOR_BLACK",
    "*CloseUI: *QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COLOR",
    "*OpenUI *QLX_IDC_ILLEGALCOPY_PROTECT_EDIT_COPYPROTECTDENSITY: Numeric",
    "*NumericValue: 0 \"3 50 10 90 1 10\"",
    "*CloseUI: *QLX_IDC_ILLEGALCOPY_PROTECT_EDIT_COPYPROTECTDENSITY",
    "*OpenUI *QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTTILEMASK: PickOne",
    "*QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTTILEMASK IDB_E_TILEMASK_0: \"M0\"",
    "*QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTTILEMASK IDB_E_TILEMASK_1: \"M1\"",
    "*DefaultQLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTTILEMASK: IDB_E_TILEMASK_0",
    "*CloseUI: *QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTTILEMASK",
    "*OpenUI *QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTPOSI: PickOne",
    "*QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTPOSI IDS_COPYPROTECTPOSI_0: \"P0\"",
    "*QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTPOSI IDS_COPYPROTECTPOSI_1: \"P1\"",
    "*DefaultQLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTPOSI: IDS_COPYPROTECTPOSI_0",
    "*CloseUI: *QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTPOSI",
    "*OpenUI *QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTFONTSTYLE: PickOne",
    "*QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTFONTSTYLE IDS_COPYPROTECTFONTSTYLE_REGULAR: "
    "\"REGULAR\"",
    "*QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTFONTSTYLE IDS_COPYPROTECTFONTSTYLE_BOLD: "
    "\"BOLD\"",
    "*DefaultQLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTFONTSTYLE: "
    "IDS_COPYPROTECTFONTSTYLE_REGULAR",
    "*CloseUI: *QLX_IDC_ILLEGALCOPY_PROTECT_CHOICE_COPYPROTECTFONTSTYLE",
    "*OpenUI *QLX_IDC_ILLEGALCOPY_PROTECT_EDIT_COPYPROTECTFONTPOINT: Numeric",
    "*NumericValue: 0 \"3 36 8 72 1 10\"",
    "*CloseUI: *QLX_IDC_ILLEGALCOPY_PROTECT_EDIT_COPYPROTECTFONTPOINT",
    "*OpenUI *QLX_IDC_ILLEGALCOPY_PROTECT_EDIT_COPYPROTECTANGLE: Numeric",
    "*NumericValue: 0 \"3 0 0 90 1 10\"",
    "*CloseUI: *QLX_IDC_ILLEGALCOPY_PROTECT_EDIT_COPYPROTECTANGLE",
    "*OpenUI *QLX_IDC_ILLEGALCOPY_PROTECT_EDIT_COPYPROTECTLINEPITCH: Numeric",
    "*NumericValue: 0 \"3 20 10 40 1 10\"",
    "*CloseUI: *QLX_IDC_ILLEGALCOPY_PROTECT_EDIT_COPYPROTECTLINEPITCH",
    "*OpenUI *QLX_vdmBindery: Numeric",
    "*NumericValue: 0 \"1 0 0 3 1 1\"",
    "*CloseUI: *QLX_vdmBindery",
};

// Laid over a record before it is read back, so that a field the getter does not write shows up as
// 0xEE bytes and not as a plausible zero.
constexpr uint8_t kFill = 0xEE;

// A macro, because a failed ASSERT inside SetLevel returns from SetLevel only. The check here then
// leaves the calling function too, so that no test goes on at the wrong level. It fits only
// functions that return void, and an earlier fatal failure in the same test also makes it return.
#define SET_LEVEL(level)           \
  do {                             \
    SetLevel(level);               \
    if (HasFatalFailure()) return; \
  } while (0)

// Calls single set handlers on a context that carries its own ApiState, without the SetStatus core
// around them. A test sets up items with Put and PutText, runs Set, then compares the result, the
// recorded code and the stored items. The fixture owns the state and the extended model image; the
// context only points at them while the test runs.
class SetJobTest : public ApiModelContext {
 protected:
  void SetUp() override {
    ApiModelContext::SetUp();
    if (HasFatalFailure()) return;
    // Zeroed memory from the C heap, released with free in TearDown. It is hung on the context
    // before the handle is registered, and the handle is then written back into it.
    state_ = static_cast<ApiState*>(std::calloc(1, sizeof(ApiState)));
    ctx_->work->apiHandleState = state_;
    handle_ = ApiRegisterHandle(ctx_);
    ASSERT_NE(handle_, 0u);
    state_->handle = handle_;
    // Both tables survive from one test to the next, so they are reset before the probes that read
    // them are put in place.
    g_caps.clear();
    g_fonts = {"Gothic"};
    // The job handlers and the composite code each have a capability probe of their own; both are
    // pointed at the same table so that they cannot give different answers.
    ApiSetJobCapsProbeForTest(FakeCaps);
    ApiSetCompositeCapsProbeForTest(FakeCaps);
    ApiSetJobFontProbeForTest(FakeFonts);
    ExtendModel();
    MakeSettingsFolder();
    SET_LEVEL(16);
    // Comes last, so that a code recorded by the model swap or the level change above is not taken
    // for one from the handler under test.
    state_->lastError = kUntouched;
  }
  // Runs after a SetUp that stopped halfway as well, hence the tests for null. The probes go back
  // first, since they are process-wide and would answer for later tests.
  void TearDown() override {
    ApiSetJobCapsProbeForTest(nullptr);
    ApiSetCompositeCapsProbeForTest(nullptr);
    ApiSetJobFontProbeForTest(nullptr);
    if (ctx_ && image_) {
      // The context gets its own image back before the extended one is freed, so the base class
      // never meets a pointer to freed memory. image_ is set only shortly before the swap, so a
      // null image_ means there is nothing to undo.
      ctx_->modelImage = sampleImage_;
      MdlFreeImage(image_);
    }
    if (handle_) ApiUnregisterHandle(handle_);
    // The context's pointer is dropped before the state is freed, because the base TearDown still
    // works with the context.
    if (ctx_ && ctx_->work) ctx_->work->apiHandleState = nullptr;
    std::free(state_);
    ApiModelContext::TearDown();
  }

  // The sample model with the extra features, in place of the context's own image.
  void ExtendModel() {
    std::ifstream in(std::string(VRAX_SOURCE_DIR) + "/data/QX19M170.VMD", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    // The features go after the model's own text, each line closed with CR LF as in the file.
    for (const char* line : kExtraFeatures) text += std::string(line) + "\r\n";
    ModelParseState* state =
        MdlParseModelBuffer(text.data(), static_cast<uint32_t>(text.size()));
    ASSERT_NE(state, nullptr);
    image_ = MdlRelocateImage(MdlBuildImage(state));
    ASSERT_NE(image_, nullptr);
    // Kept so that TearDown can put it back; the context's image is replaced only once the new one
    // has been built.
    sampleImage_ = ctx_->modelImage;
    ctx_->modelImage = image_;
  }

  // The version in the ini is 16 whatever level is asked for; the level itself travels in the init
  // record. ApiInit's effect is read back, so a level that was not accepted fails here and not
  // later as a puzzling handler result. Call it through SET_LEVEL.
  void SetLevel(int32_t level) {
    WCHAR ini[260] = {};
    ASSERT_NE(ApiGetDriverIniPath(printer_, ini, 260), 0u);
    WritePrivateProfileStringW(u"VRAXAPI", u"VRAXAPIVer", u"16", ini);
    ApiCheckApiVersion("Sample");
    VRAXAPI_INIT init = {0, level};
    ApiInit(ctx_, &init);
    ASSERT_EQ(ApiGetLevel(), level);
  }

  // The handler the status table takes for id, called as the core calls it.
  int32_t Set(uint32_t id, void* record) {
    // The table is asked each time, so a test also covers the entry that leads to the handler. The
    // check cannot be an ASSERT in a function that returns a value; instead 0 comes back, which is
    // neither the 1 nor the -1 that the tests expect.
    const ApiSetHandler handler = ApiSetHandlerOf(id, nullptr);
    EXPECT_NE(handler, nullptr) << "no set handler for " << id;
    return handler ? handler(ctx_, id, record, nullptr, 0) : 0;
  }

  // Get and Put go straight to the item store, past the handlers and their checks. Tests use them
  // to create a starting state and to see what a handler really stored.
  uint64_t Get(uint32_t item) const { return ItmGetValue(ctx_, item, nullptr); }
  void Put(uint32_t item, uint64_t value) { ItmSetValue(ctx_, item, value); }
  std::string Text(uint32_t item) const {
    // Starts zeroed, so an item that yields no text reads as an empty string. The 600 bytes leave
    // ample room for the longest text stored here, 192 characters.
    char out[600] = {};
    ApiReadItemAnsi(ctx_, item, out, sizeof out);
    return out;
  }
  void PutText(uint32_t item, const char16_t* text) {
    SettingItem* row = ItmFindById(ctx_, item);
    // Ends only this helper when the item is not found; the test is marked as failed but runs on.
    ASSERT_NE(row, nullptr);
    ItmSetItemText(ctx_, row, text);
  }
  int32_t LastError() const { return state_->lastError; }
  std::vector<uint8_t> Settings() const {
    // A copy of the first kDmSettingsSize bytes of the settings, for before and after comparisons.
    // A change kept elsewhere in the context does not show in it.
    return std::vector<uint8_t>(ctx_->settings, ctx_->settings + kDmSettingsSize);
  }

  // Every file of the machine that holds text, as ANSI or as UTF-16.
  std::vector<std::string> FilesHolding(const std::string& text) const {
    // Widening each char by itself gives proper UTF-16 only for ASCII, so the texts searched for
    // must be ASCII. They should also be unusual enough not to occur in the sample driver's files
    // by chance.
    std::u16string wide(text.begin(), text.end());
    const std::string wide_bytes(reinterpret_cast<const char*>(wide.data()),
                                 wide.size() * sizeof(char16_t));
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(machine_.root())) {
      if (!entry.is_regular_file()) continue;
      const std::string bytes = vrax_test::TestMachine::ReadFile(entry.path().string());
      if (bytes.find(text) != std::string::npos || bytes.find(wide_bytes) != std::string::npos)
        found.push_back(entry.path().string());
    }
    return found;
  }

  // Put into lastError before a call. If it is still there afterwards, the handler recorded
  // nothing, which for many refusals is the expected outcome.
  static constexpr int32_t kUntouched = -5;  // a code no handler records
  ApiState* state_ = nullptr;
  uint32_t handle_ = 0;
  // Owned by the fixture and freed in TearDown, unlike sampleImage_, which is only borrowed from
  // the context.
  ModelImage* image_ = nullptr;
  ModelImage* sampleImage_ = nullptr;
};

template <size_t N>
void Fill(char (&field)[N], const char* text) {
  // Clears the field first, then copies at most N - 1 characters, so the result always ends in a
  // zero. A text that is too long is cut without notice; tests that need a full field without a
  // terminator use memset or memcpy instead. The array reference supplies N, so a plain pointer
  // does not compile.
  std::memset(field, 0, N);
  std::memcpy(field, text, strnlen(text, N - 1));
}

// ---- Item 10: print method ----

VRAXAPI_JOB_TYPE_RECORD JobType(uint32_t version, uint32_t method, uint32_t flags) {
  VRAXAPI_JOB_TYPE_RECORD r;
  // Clears padding and all text fields too: whatever a test does not fill in is an empty string.
  std::memset(&r, 0, sizeof r);
  r.version = version;
  r.printMethod = method;
  r.flags = flags;
  return r;
}

// Job type 1 with a valid user id and a valid four-digit password, so only the version can cause a
// refusal. With capability 83 at 8, version 1 gives -1 while versions 0 and 2 give 1; with 4, or
// no answer, version 1 passes as well. The rule is thus about version 1 exactly, not about
// everything below 2.
TEST_F(SetJobTest, JobTypeVersion1IsRefusedWhereEightDigitPasswordsAreTaken) {
  struct Case {
    int32_t longest;  // capability 83 (0: not answered)
    uint32_t version;
    int32_t result;
  } cases[] = {{8, 1, -1}, {8, 0, 1}, {8, 2, 1}, {4, 1, 1}, {0, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "longest " << c.longest << " version " << c.version);
    g_caps[83] = {c.longest, {}};
    // Reset for each case, so that the 0 expected after a refusal cannot be left from the case
    // before.
    Put(kItmId_vdmPrnMethod, 0);
    auto r = JobType(c.version, 1, VRAXAPI_JOB_USER_ID | VRAXAPI_JOB_PASSWORD4);
    Fill(r.userId, "user1");
    Fill(r.jobPassword4, "1234");
    EXPECT_EQ(Set(10, &r), c.result);
    EXPECT_EQ(Get(kItmId_vdmPrnMethod), c.result == 1 ? 1u : 0u);
  }
}

// Runs one record per row through item 10 and checks the result, the recorded code, the stored
// method and, where a row names one, the stored text. The refusals differ in their codes:
// forbidden characters record 11 under methods 8 and 9, while the same kind of fault under methods
// 0 and 1 records nothing, as do wrong lengths and empty user ids.
TEST_F(SetJobTest, JobTypeChecksTheTextsOfEachMethod) {
  struct Case {
    const char* name;
    uint32_t version, method, flags;
    int32_t longest;
    const char *userId, *short_password, *long_password;
    int32_t result, code;
    uint32_t item;         // the item that must then hold `holds` (0: none)
    const char* holds;
  };
  const uint32_t uid = VRAXAPI_JOB_USER_ID;
  const Case cases[] = {
      {"normal, any user id", 1, 0, uid, 4, "ab12", "", "", 1, kUntouched, kItmId_vdmUserID,
       "ab12"},
      {"normal, user id with a blank", 1, 0, uid, 4, "ab 12", "", "", -1, kUntouched, 0, ""},
      {"security, 4 digits", 1, 1, uid | VRAXAPI_JOB_PASSWORD4, 4, "u1", "1234", "", 1,
       kUntouched, kItmId_vdmJOBPassword, "1234"},
      {"security, 3 digits", 1, 1, uid | VRAXAPI_JOB_PASSWORD4, 4, "u1", "123", "", -1,
       kUntouched, 0, ""},
      {"security, letters", 1, 1, uid | VRAXAPI_JOB_PASSWORD4, 4, "u1", "12a4", "", -1,
       kUntouched, 0, ""},
      {"security, empty user id", 1, 1, uid | VRAXAPI_JOB_PASSWORD4, 4, "", "1234", "", -1,
       kUntouched, 0, ""},
      {"security, 5-digit long password on a 4-digit printer", 2, 1,
       uid | VRAXAPI_JOB_PASSWORD8, 4, "u1", "", "12345", -1, kUntouched, 0, ""},
      {"security, 5-digit long password on an 8-digit printer", 2, 1,
       uid | VRAXAPI_JOB_PASSWORD8, 8, "u1", "", "12345", 1, kUntouched, kItmId_vdmJOBPassword,
       "12345"},
      {"security, long password bit in version 1 means nothing: the stored one counts", 1, 1,
       uid | VRAXAPI_JOB_PASSWORD8, 4, "u1", "", "1234", 1, kUntouched, kItmId_vdmJOBPassword,
       "9999"},
      {"security, both given: only the checked short one is stored", 2, 1,
       uid | VRAXAPI_JOB_PASSWORD4 | VRAXAPI_JOB_PASSWORD8, 8, "u1", "1234", "x", 1,
       kUntouched, kItmId_vdmJOBPassword, "1234"},
      {"proof needs a user id", 1, 2, uid, 4, "", "", "", -1, kUntouched, 0, ""},
      {"stored, empty stored password", 1, 3, uid | VRAXAPI_JOB_STORED_PASSWORD4, 4, "u1", "",
       "", 1, kUntouched, kItmId_vdmStoredPassword, ""},
      {"stored, 5-digit long stored password on a 4-digit printer", 2, 3,
       VRAXAPI_JOB_STORED_PASSWORD8, 4, "", "", "12345", -1, kUntouched, 0, ""},
      {"pause, user id with a blank", 3, 8, uid, 4, "a b", "", "", -1, 11, 0, ""},
      {"pause, empty user id", 3, 8, uid, 4, "", "", "", -1, kUntouched, 0, ""},
      {"save, 8-digit stored password", 3, 9, uid | VRAXAPI_JOB_STORED_PASSWORD_M9, 8, "u1", "",
       "12345678", 1, kUntouched, kItmId_vdmStoredPassword, "12345678"},
      {"save, 3-digit stored password", 3, 9, uid | VRAXAPI_JOB_STORED_PASSWORD_M9, 8, "u1", "",
       "123", -1, kUntouched, 0, ""},
      {"save, stored password with letters", 3, 9, uid | VRAXAPI_JOB_STORED_PASSWORD_M9, 8,
       "u1", "", "12ab", -1, 11, 0, ""},
      {"print and save, 4-digit stored password", 3, 10,
       uid | VRAXAPI_JOB_STORED_PASSWORD_M10, 4, "u1", "", "1234", 1, kUntouched,
       kItmId_vdmStoredPassword, "1234"},
      {"method 4", 1, 4, 0, 4, "", "", "", -1, kUntouched, 0, ""},
      {"method 6", 1, 6, 0, 4, "", "", "", -1, kUntouched, 0, ""},
      {"method 11", 1, 11, 0, 4, "", "", "", -1, kUntouched, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_caps[83] = {c.longest, {}};
    Put(kItmId_vdmPrnMethod, 0);
    // A recognisable old value in both password items. A row that expects "9999" therefore proves
    // that the handler left the stored password alone, and one that expects an empty text proves
    // that it was overwritten.
    PutText(kItmId_vdmJOBPassword, u"9999");
    PutText(kItmId_vdmStoredPassword, u"9999");
    PutText(kItmId_vdmUserID, u"");
    state_->lastError = kUntouched;
    auto r = JobType(c.version, c.method, c.flags);
    Fill(r.userId, c.userId);
    // Each password goes into both the job and the stored field of its length, so the flags and
    // the method alone decide which field counts. A handler that read the wrong one would still
    // find text there, so it is the named item that shows where the text went.
    Fill(r.jobPassword4, c.short_password);
    Fill(r.storedPassword4, c.short_password);
    Fill(r.jobPassword8, c.long_password);
    Fill(r.storedPassword8, c.long_password);
    EXPECT_EQ(Set(10, &r), c.result);
    EXPECT_EQ(LastError(), c.code);
    // A refusal must leave the method at the 0 set above. For the method 0 rows this holds either
    // way, and the result is what tells.
    EXPECT_EQ(Get(kItmId_vdmPrnMethod), c.result == 1 ? c.method : 0u);
    if (c.item) {
      // EXPECT_EQ would print both strings on failure, and some of them are passwords; here only
      // the item number appears.
      EXPECT_TRUE(Text(c.item) == c.holds) << "item " << c.item;
    }
  }
}

TEST_F(SetJobTest, JobTypeOverlayIsRefusedWhileTheWatermarkIsOn) {
  Put(kItmId_vdmFuncSelectWaterMark, 1);
  // The record carries no overlay flag, so the path stored here stays in use. The same record is
  // sent twice, and only the watermark switch changes between the refusal and the success.
  PutText(kItmId_wdmOvlPath, u"C:\\forms\\a.vpo");
  auto r = JobType(1, 7, 0);
  EXPECT_EQ(Set(10, &r), -1);
  Put(kItmId_vdmFuncSelectWaterMark, 0);
  EXPECT_EQ(Set(10, &r), 1);
  EXPECT_EQ(Get(kItmId_vdmPrnMethod), 7u);
}

TEST_F(SetJobTest, JobTypeOverlayFileIsCheckedAndItsFullPathKept) {
  // The folder has to exist for the good case, while the overlay file itself is never created by
  // the test: a path to a file that is not there yet is accepted.
  CreateDirectoryW(u"C:\\forms", nullptr);
  struct Case {
    // An upper-case extension passes and is kept as written. Another extension, a name without a
    // folder and an empty path are refused, and the old path then remains.
    const char* path;
    int32_t result;
  } cases[] = {{"C:\\forms\\a.VPO", 1}, {"C:\\forms\\a.txt", -1}, {"a.vpo", -1}, {"", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PutText(kItmId_wdmOvlPath, u"C:\\old.vpo");
    auto r = JobType(1, 7, VRAXAPI_JOB_OVERLAY);
    Fill(r.overlayPath, c.path);
    EXPECT_EQ(Set(10, &r), c.result);
    EXPECT_EQ(Text(kItmId_wdmOvlPath), c.result == 1 ? c.path : "C:\\old.vpo");
  }
  // The handler may try out the path by making a file, but must not leave it behind.
  EXPECT_FALSE(std::filesystem::exists(machine_.Map(u"C:\\forms\\a.VPO")))
      << "the probe file of the path test is gone";
}

TEST_F(SetJobTest, JobTypeOtherFieldsQuotesAndMergeNames) {
  // Both names are filled in each time and the flag says which one is meant: method 3 with the
  // owner, method 5 with the merge file. A double quote in the owner name and a slash or an
  // asterisk in the merge name are refused.
  struct Case {
    uint32_t method, flags;
    const char *owner, *merge;
    int32_t result;
  } cases[] = {
      {3, VRAXAPI_JOB_OWNER, "Ann", "", 1},
      {3, VRAXAPI_JOB_OWNER, "A\"nn", "", -1},
      {5, VRAXAPI_JOB_MERGE_FILE, "", "merge1", 1},
      {5, VRAXAPI_JOB_MERGE_FILE, "", "a/b", -1},
      {5, VRAXAPI_JOB_MERGE_FILE, "", "a*b", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.owner << c.merge);
    auto r = JobType(1, c.method, c.flags);
    Fill(r.ownerName, c.owner);
    Fill(r.mergeFileName, c.merge);
    EXPECT_EQ(Set(10, &r), c.result);
    if (c.result == 1) {
      EXPECT_EQ(Text(c.method == 3 ? kItmId_vdmOwnerName : kItmId_vdmMergeFileName),
                c.method == 3 ? c.owner : c.merge);
    }
  }
}

TEST_F(SetJobTest, UnterminatedTextsAreRefusedNotCut) {
  // A user id that fills its field: cutting it would set another user.
  auto r = JobType(1, 0, VRAXAPI_JOB_USER_ID);
  // Overwrites the terminator as well, so the text has no end inside its field.
  std::memset(r.userId, 'A', sizeof r.userId);
  PutText(kItmId_vdmUserID, u"before");
  EXPECT_EQ(Set(10, &r), -1);
  // Item 26 takes the same record type as item 10, so the one record tests both handlers.
  EXPECT_EQ(Set(26, &r), -1);
  EXPECT_EQ(Text(kItmId_vdmUserID), "before");
  // A field the method does not read may hold anything.
  auto merge = JobType(1, 0, VRAXAPI_JOB_MERGE_FILE);
  std::memset(merge.mergeFileName, 'A', sizeof merge.mergeFileName);
  EXPECT_EQ(Set(10, &merge), 1);
}

TEST_F(SetJobTest, JobPasswordsReachNoFile) {
  g_caps[83] = {8, {}};
  auto r = JobType(2, 1, VRAXAPI_JOB_USER_ID | VRAXAPI_JOB_PASSWORD8);
  Fill(r.userId, "u1");
  Fill(r.jobPassword8, "48151623");
  ASSERT_EQ(Set(10, &r), 1);
  // Shows first that the password did arrive in memory. Without this, finding it in no file would
  // prove nothing.
  EXPECT_EQ(Text(kItmId_vdmJOBPassword), "48151623");
  // The settings as the store keeps them: device mode, work items and a settings file.
  StgSaveDevmodeAndWorkItems(ctx_->printer, ctx_);
  // Read back as files afterwards, so the save must succeed; a failed save would also leave no
  // password behind and hide a leak.
  ASSERT_EQ(StgSaveSettingsFile(ctx_->printer, u"C:\\saved.vst", 0x8000, ctx_), 1);
  EXPECT_TRUE(FilesHolding("48151623").empty());
}

// ---- Item 16: the application stamp ----

VRAXAPI_STAMP_RECORD TextStamp(uint32_t version, uint32_t position, uint32_t angle) {
  VRAXAPI_STAMP_RECORD r;
  // A complete stamp that passes the checks at suitable positions and angles, so that a test can
  // spoil one field and know what caused the refusal. Position 0 is the centre and 64 means
  // repeated.
  std::memset(&r, 0, sizeof r);
  r.version = version;
  r.kind = VRAXAPI_STAMP_TEXT;
  r.position = position;
  r.color = 1;
  r.density = 50;
  r.size = 36;
  r.angle = angle;
  Fill(r.text, "DRAFT");
  Fill(r.fontName, "Gothic");
  return r;
}

TEST_F(SetJobTest, StampAngleOnlyAtTheCentreOrRepeated) {
  // An angle of 45 passes at positions 0 and 64 but not at 1, where only angle 0 is taken. An
  // angle of 360 is refused even at the centre, and position 3 is refused even without an angle.
  struct Case {
    uint32_t position, angle;
    int32_t result;
  } cases[] = {{1, 45, -1}, {64, 45, 1}, {0, 45, 1}, {1, 0, 1}, {0, 360, -1}, {3, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " angle " << c.angle);
    auto r = TextStamp(1, c.position, c.angle);
    EXPECT_EQ(Set(16, &r), c.result);
  }
}

TEST_F(SetJobTest, StampRewritesEntry256AndLeavesTheHandleAlone) {
  // The handle's own watermark gets a text and a position different from the record's "DRAFT" and
  // 64, so a handler that wrote to the handle would change something.
  PutText(kItmId_wdmWmChar, u"MINE");
  Put(kItmId_wdmWmPosi, 2);
  const std::vector<uint8_t> before = Settings();
  auto r = TextStamp(1, 64, 30);
  ASSERT_EQ(Set(16, &r), 1);
  EXPECT_TRUE(Settings() == before) << "the handle's settings changed";
  ASSERT_EQ(ApiHasAppStamp(ctx_), 1);

  // Read back as an application would: the stamp entry holds what was set.
  VRAXAPI_STAMP_RECORD back;
  // Every field compared below must have been written by the getter, since 0xEE bytes match none
  // of the expected values.
  std::memset(&back, kFill, sizeof back);
  ASSERT_EQ(ApiGetAppStamp(ctx_, 16, &back, 1), 372);
  EXPECT_EQ(back.kind, VRAXAPI_STAMP_TEXT);
  EXPECT_EQ(back.position, 64u);
  EXPECT_EQ(back.angle, 30u);
  EXPECT_EQ(back.color, 1u);
  EXPECT_STREQ(back.text, "DRAFT");
  EXPECT_STREQ(back.fontName, "Gothic");
}

TEST_F(SetJobTest, StampFontAndTextChecks) {
  auto missing = TextStamp(1, 0, 0);
  Fill(missing.fontName, "Nowhere");
  EXPECT_EQ(Set(16, &missing), -1);
  // A face that is not installed records 8, unlike the two refusals that follow in this test.
  EXPECT_EQ(LastError(), 8);

  state_->lastError = kUntouched;
  auto unterminated = TextStamp(1, 0, 0);
  std::memset(unterminated.fontName, 'G', sizeof unterminated.fontName);
  // Registers exactly the name that cutting the full field to its last terminated length would
  // give. A handler that cut the name would find this face and accept the stamp, so the refusal
  // shows that the missing terminator itself is noticed.
  g_fonts.insert(std::string(sizeof unterminated.fontName - 1, 'G'));
  EXPECT_EQ(Set(16, &unterminated), -1) << "a face name cut to its field is another face";
  EXPECT_EQ(LastError(), kUntouched);

  auto no_text = TextStamp(1, 0, 0);
  Fill(no_text.text, "");
  EXPECT_EQ(Set(16, &no_text), -1);
  // Looked at after all three refusals, so it also covers the two font cases.
  EXPECT_EQ(ApiHasAppStamp(ctx_), 0) << "nothing was saved";
}

TEST_F(SetJobTest, StampTwoPlaneTextGetsColourZeroInTheCallersRecord) {
  // Makes the printer capable of two-plane print. The handler then turns colour 3 into 0 in the
  // record passed in, so a caller that uses its record again sees the changed value. A
  // twoPlanePrint of 2 is refused.
  g_caps[77] = {1, {1}};
  auto r = TextStamp(3, 0, 0);
  r.color = 3;
  r.twoPlanePrint = 1;
  ASSERT_EQ(Set(16, &r), 1);
  EXPECT_EQ(r.color, 0u);
  auto bad = TextStamp(3, 0, 0);
  bad.twoPlanePrint = 2;
  EXPECT_EQ(Set(16, &bad), -1);
  // Not two-plane capable: the colour is checked and kept.
  g_caps.erase(77);
  auto plain = TextStamp(3, 0, 0);
  plain.color = 3;
  ASSERT_EQ(Set(16, &plain), 1);
  EXPECT_EQ(plain.color, 3u);
}

TEST_F(SetJobTest, StampPatternKindNeedsVersion2AndLevel3) {
  // The pattern kind is refused in a version 1 record. Raising the version to 2 does not open the
  // field to other numbers: kind 9 is still refused.
  auto r = TextStamp(1, 0, 0);
  r.kind = VRAXAPI_STAMP_PATTERN;
  r.color = 4;
  EXPECT_EQ(Set(16, &r), -1) << "version 1";
  r.kind = 9;
  r.version = 2;
  EXPECT_EQ(Set(16, &r), -1) << "kind outside the list";
}

// ---- Item 17: selecting a stamp ----

TEST_F(SetJobTest, StampSelection) {
  // The steps build on one another. Stamp 256 can be selected only after item 16 has stored it,
  // and each later check relies on the selection left by the step before.
  VRAXAPI_STATUS_RECORD r = {};
  r.value = 256;
  r.switchValue = 1;
  EXPECT_EQ(Set(17, &r), -1) << "no application stamp stored yet";
  auto stamp = TextStamp(1, 0, 0);
  ASSERT_EQ(Set(16, &stamp), 1);
  ASSERT_EQ(Set(17, &r), 1);
  EXPECT_EQ(Get(kItmId_vdmWmID), 256u);
  EXPECT_EQ(Get(kItmId_vdmFuncSelectWaterMark), 1u);

  // Offers stamps 256 and 4. The caller's number 4 is stored as 3, one lower, whereas 256 above is
  // stored unchanged. Number 5 is not in the list, so it is refused and the stored 3 stays.
  g_caps[32] = {2, {256, 4}};
  r.value = 4;
  ASSERT_EQ(Set(17, &r), 1);
  EXPECT_EQ(Get(kItmId_vdmWmID), 3u);
  r.value = 5;
  EXPECT_EQ(Set(17, &r), -1);
  EXPECT_EQ(Get(kItmId_vdmWmID), 3u);

  // The value is still the refused 5. With the switch at 0 it is not looked at: the call succeeds,
  // turns the watermark off and keeps stamp 3 for later.
  r.switchValue = 0;
  ASSERT_EQ(Set(17, &r), 1) << "switching off reads nothing else";
  EXPECT_EQ(Get(kItmId_vdmFuncSelectWaterMark), 0u);
  EXPECT_EQ(Get(kItmId_vdmWmID), 3u);
}

// ---- Item 26: user id ----

TEST_F(SetJobTest, UserIdByPrintMethod) {
  // An empty id is fine under method 0 but refused under methods 1 and 2. The dot in "a.b" is
  // refused even under method 0.
  struct Case {
    uint32_t method;
    const char* id;
    int32_t result;
  } cases[] = {{0, "abc1", 1}, {0, "", 1}, {1, "", -1}, {2, "", -1}, {2, "x9", 1}, {0, "a.b", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.method << " '" << c.id << "'");
    Put(kItmId_vdmPrnMethod, c.method);
    PutText(kItmId_vdmUserID, u"old");
    // The record's own method is 0 in every case; the rule follows the method already stored in
    // the settings, which is why Put sets that one.
    auto r = JobType(1, 0, 0);
    Fill(r.userId, c.id);
    EXPECT_EQ(Set(26, &r), c.result);
    EXPECT_EQ(Text(kItmId_vdmUserID), c.result == 1 ? c.id : "old");
  }
}

// ---- Item 50: commands ----

VRAXAPI_DRIVER_INFO_RECORD Command(uint32_t selector, uint32_t value, const char* text) {
  VRAXAPI_DRIVER_INFO_RECORD r;
  // The selector names the command, the number goes into the v member of the union, and the text
  // is cut to its field by Fill. The rest of the record is zero.
  std::memset(&r, 0, sizeof r);
  r.selector = selector;
  r.u.v.value = value;
  Fill(r.text, text);
  return r;
}

TEST_F(SetJobTest, RetiredCommandsByLevel) {
  // Up to level 11 these commands report success and change no setting; from level 12 they are
  // refused with code 12. Each command is tried at 11 and at 12 to pin down both sides of the
  // border.
  for (uint32_t command = 248; command <= 253; ++command) {
    SCOPED_TRACE(command);
    auto r = Command(command, 1, "");
    SET_LEVEL(11);
    const std::vector<uint8_t> before = Settings();
    EXPECT_EQ(Set(50, &r), 1);
    EXPECT_TRUE(Settings() == before);
    SET_LEVEL(12);
    state_->lastError = kUntouched;
    EXPECT_EQ(Set(50, &r), -1);
    EXPECT_EQ(LastError(), 12);
  }
  // The loop leaves the level at 12, so this shows that command 255 is still accepted at the level
  // where its neighbours are refused.
  auto other = Command(255, 0, "");
  EXPECT_EQ(Set(50, &other), 1);
}

TEST_F(SetJobTest, TagTraceTakesTwentyCharactersOfAFullField) {
  // An exact-size block whose text field runs to the end without a terminator.
  auto block = std::make_unique<uint8_t[]>(sizeof(VRAXAPI_DRIVER_INFO_RECORD));
  auto r = Command(256, 0, "");
  // Unlike the other unterminated texts in these tests, this one is accepted: the handler takes
  // the first 20 characters. It must therefore stop by count and not search for a terminator, and
  // the exact-size block lets a memory checker see a read beyond the record.
  std::memset(r.text, 'T', sizeof r.text);
  std::memcpy(block.get(), &r, sizeof r);
  SET_LEVEL(9);
  PutText(kItmId_vdmTagTrace, u"old");
  EXPECT_EQ(Set(50, block.get()), 1);
  EXPECT_EQ(Text(kItmId_vdmTagTrace), "old") << "below level 10 nothing happens";
  SET_LEVEL(10);
  EXPECT_EQ(Set(50, block.get()), 1);
  EXPECT_EQ(Text(kItmId_vdmTagTrace), std::string(20, 'T'));
}

TEST_F(SetJobTest, BinderyIsValidatedByTheModel) {
  // The allowed numbers come from the bindery feature that ExtendModel adds: 2 passes, 9 does not
  // and leaves the stored 2 in place.
  auto ok = Command(254, 2, "");
  ASSERT_EQ(Set(50, &ok), 1);
  EXPECT_EQ(Get(kItmId_vdmBindery), 2u);
  auto bad = Command(254, 9, "");
  EXPECT_EQ(Set(50, &bad), -1);
  EXPECT_EQ(Get(kItmId_vdmBindery), 2u);
}

TEST_F(SetJobTest, StampCopyRefusesTheApplicationStamp) {
  auto r = Command(247, 256, "");
  EXPECT_EQ(Set(50, &r), -1);
  // Now the capability offers a list, but it holds only the application stamp, so stamp 3 is
  // refused as not offered.
  g_caps[32] = {1, {256}};
  auto missing = Command(247, 3, "");
  EXPECT_EQ(Set(50, &missing), -1);
}

TEST_F(SetJobTest, UserCodeNeedsItsButtonAndLevel13) {
  PutText(kItmId_vdmUserCode, u"old");
  auto r = Command(246, 0, "1234");
  SET_LEVEL(12);
  // Success at level 12 means only that the command was passed over; the "old" checked at the end
  // proves that neither call stored the code.
  EXPECT_EQ(Set(50, &r), 1) << "below level 13 the command does nothing";
  SET_LEVEL(13);
  EXPECT_EQ(Set(50, &r), -1) << "the sample printer's pages have no usable user-code button";
  EXPECT_EQ(Text(kItmId_vdmUserCode), "old");
}

// The user code: the initial-settings page with its user-code button, bound to an item whose
// Exclusive record never greys it.
class UserCodeTest : public SetJobTest {
 protected:
  // Puts in a page table with a single page and a single button, in place of the context's own.
  // The structures are members of the fixture and point at each other, so they stay valid for the
  // test; TearDown hands the old table back before the base class cleans up.
  void SetUp() override {
    SetJobTest::SetUp();
    if (HasFatalFailure()) return;
    saved_ = ctx_->pageTable;
    const SettingItem* staple = ItmFindById(ctx_, kItmId_vdmStapleType);
    ASSERT_NE(staple, nullptr);
    // Binds the button to the staple item by its number in the user interface. A greyed button
    // would make the handler refuse the code, so the item has to be one that is not greyed.
    button_.uiNumber = static_cast<int16_t>(staple->uiNumber);
    button_.controlId = 2570;
    page_.dialogId = 1010;
    page_.controls = &button_;
    page_.controlCount = 1;
    table_ = {1, &page_};
    ctx_->pageTable = &table_;
    // If the page cannot be found, the refusals expected below would come about for the wrong
    // reason, so the test stops here.
    if (!UiFindPage(ctx_, 1010)) FAIL() << "needs the page tables (UiFindPage)";
  }
  void TearDown() override {
    if (ctx_) ctx_->pageTable = saved_;
    SetJobTest::TearDown();
  }
  PageTable* saved_ = nullptr;
  PageTable table_ = {};
  PageDesc page_ = {};
  ControlDesc button_ = {};
};

TEST_F(UserCodeTest, DigitsOnlyAndForAnAdministrator) {
  // One to eight digits are accepted. Nine digits and an empty code are refused without a code, a
  // letter among the digits with code 11.
  struct Case {
    const char* code;
    int32_t result, code_recorded;
  } cases[] = {{"12345678", 1, kUntouched}, {"123456789", -1, kUntouched}, {"", -1, kUntouched},
               {"12a4", -1, 11}, {"1", 1, kUntouched}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    state_->lastError = kUntouched;
    PutText(kItmId_vdmUserCode, u"old");
    auto r = Command(246, 0, c.code);
    EXPECT_EQ(Set(50, &r), c.result);
    EXPECT_EQ(LastError(), c.code_recorded);
    EXPECT_EQ(Text(kItmId_vdmUserCode), c.result == 1 ? c.code : "old");
  }
  ASSERT_TRUE(VxpSetMachineValue("Administrator", "0"));
  state_->lastError = kUntouched;
  auto r = Command(246, 0, "1234");
  EXPECT_EQ(Set(50, &r), -1);
  EXPECT_EQ(LastError(), 14);
  // The user is still no administrator, yet the call succeeds: the level is looked at before the
  // rights.
  SET_LEVEL(12);
  EXPECT_EQ(Set(50, &r), 1) << "below level 13 the command does nothing";
  // The code from the last accepted row; neither the refusal nor the skipped command has replaced
  // it.
  EXPECT_EQ(Text(kItmId_vdmUserCode), "1");
}

TEST_F(UserCodeTest, TheCodeReachesNoFileAndAnOldClearCopyGoes) {
  const WCHAR* name = u"JCUserCode";
  char16_t old_code[] = u"31415926";
  // Plants a readable code in the printer data, as an older setting would have left it. The size
  // covers the terminator too: nine characters of two bytes, 18 in all. Setting a new code has to
  // get rid of it.
  ASSERT_EQ(SetPrinterDataW(printer_, const_cast<LPWSTR>(name), REG_SZ,
                            reinterpret_cast<BYTE*>(old_code), sizeof old_code),
            static_cast<DWORD>(ERROR_SUCCESS));
  auto r = Command(246, 0, "27182818");
  ASSERT_EQ(Set(50, &r), 1);
  EXPECT_EQ(Text(kItmId_vdmUserCode), "27182818");
  StgSaveDevmodeAndWorkItems(ctx_->printer, ctx_);
  EXPECT_TRUE(FilesHolding("27182818").empty());
  // The search finds UTF-16 text too, the form in which the old code was planted.
  EXPECT_TRUE(FilesHolding("31415926").empty());
}

// ---- Item 55: anti-copy pattern ----

VRAXAPI_COPY_PROTECT_RECORD Pattern(uint32_t mode, uint32_t position) {
  VRAXAPI_COPY_PROTECT_RECORD r;
  // Holds acceptable values for modes 2 and 3, so a test needs to change only the field it is
  // about. An angle, a pitch and an outline are always given, which lets the tests see when a mode
  // or position ignores them.
  std::memset(&r, 0, sizeof r);
  r.mode = mode;
  r.color = 1;
  r.density = 50;
  Fill(r.text, "COPY");
  Fill(r.fontName, "Gothic");
  r.fontPoint = 36;
  r.fontStyle = 1;
  r.angle = 45;
  r.position = position;
  r.linePitch = 20;
  r.reversed = 1;
  r.outline = 3;
  return r;
}

// The four modes run one after the other on the same settings, so each step also shows that it
// clears what the previous one left behind.
TEST_F(SetJobTest, CopyProtectModes) {
  PutText(kItmId_vdmCopyProtectChar, u"old");
  // Mode 1 empties the stored text: neither the earlier "old" nor the record's "COPY" remains.
  auto guard = Pattern(1, 0);
  ASSERT_EQ(Set(55, &guard), 1);
  EXPECT_EQ(Get(kItmId_vdmFuncSelectCopyProtect), 1u);
  EXPECT_EQ(Get(kItmId_vdmCopyProtectFuncSelectCopyGuard), 1u);
  EXPECT_EQ(Text(kItmId_vdmCopyProtectChar), "");

  // Position 64 turns the repeat switch on instead of being stored as a placement, and only then
  // is the pitch of 20 asserted. Outline 3 sets the outline switch.
  auto repeated = Pattern(3, 64);
  ASSERT_EQ(Set(55, &repeated), 1);
  EXPECT_EQ(Get(kItmId_vdmCopyProtectFuncSelectRepeat), 1u);
  EXPECT_EQ(Get(kItmId_vdmCopyProtectFuncSelectReverse), 1u);
  EXPECT_EQ(Get(kItmId_vdmCopyProtectLinePitch), 20u);
  EXPECT_EQ(Get(kItmId_vdmCopyProtectAngle), 45u);
  EXPECT_EQ(Get(kItmId_vdmCopyProtectFuncSelectOutline), 1u);
  EXPECT_EQ(Text(kItmId_vdmCopyProtectChar), "COPY");
  EXPECT_EQ(Text(kItmId_vdmCopyProtectFontName), "Gothic");

  // Follows the repeated pattern, so the repeat switch has to go back from 1 to 0. At position 1
  // the record's angle of 45 is stored as 0, outline 255 selects the white background and a tile
  // mask of 1 turns the mask pattern on.
  auto placed = Pattern(2, 1);
  placed.outline = 255;
  placed.tileMask = 1;
  ASSERT_EQ(Set(55, &placed), 1);
  EXPECT_EQ(Get(kItmId_vdmCopyProtectFuncSelectCopyGuard), 0u);
  EXPECT_EQ(Get(kItmId_vdmCopyProtectFuncSelectRepeat), 0u);
  EXPECT_EQ(Get(kItmId_vdmCopyProtectPosi), 1u);
  EXPECT_EQ(Get(kItmId_vdmCopyProtectAngle), 0u) << "an angle only at the centre or repeated";
  EXPECT_EQ(Get(kItmId_vdmCopyProtectFuncSelectWhiteBackground), 1u);
  EXPECT_EQ(Get(kItmId_vdmCopyProtectFuncSelectMaskPattern), 1u);

  auto off = Pattern(0, 0);
  ASSERT_EQ(Set(55, &off), 1);
  EXPECT_EQ(Get(kItmId_vdmFuncSelectCopyProtect), 0u);
}

TEST_F(SetJobTest, CopyProtectRefusals) {
  struct Case {
    const char* name;
    // Changes one aspect of an otherwise good record. The lambdas capture nothing, so they convert
    // to plain function pointers.
    void (*change)(VRAXAPI_COPY_PROTECT_RECORD*);
    int32_t code;
  } cases[] = {
      {"mode 4", [](VRAXAPI_COPY_PROTECT_RECORD* r) { r->mode = 4; }, kUntouched},
      {"colour the model lacks", [](VRAXAPI_COPY_PROTECT_RECORD* r) { r->color = 8; }, kUntouched},
      {"density out of range", [](VRAXAPI_COPY_PROTECT_RECORD* r) { r->density = 95; },
       kUntouched},
      {"switch pattern 2", [](VRAXAPI_COPY_PROTECT_RECORD* r) { r->switchPattern = 2; },
       kUntouched},
      {"font point above the feature", [](VRAXAPI_COPY_PROTECT_RECORD* r) { r->fontPoint = 73; },
       kUntouched},
      {"font not installed", [](VRAXAPI_COPY_PROTECT_RECORD* r) { Fill(r->fontName, "None"); }, 8},
      {"empty font name", [](VRAXAPI_COPY_PROTECT_RECORD* r) { Fill(r->fontName, ""); },
       kUntouched},
      {"text fills its field", [](VRAXAPI_COPY_PROTECT_RECORD* r) {
         // Fills the field to its last byte, so the text has no terminator and must be refused,
         // not cut.
         std::memset(r->text, 'C', sizeof r->text);
       },
       kUntouched},
      {"position the model lacks", [](VRAXAPI_COPY_PROTECT_RECORD* r) { r->position = 65; },
       kUntouched},
      {"repeated with a pitch out of range", [](VRAXAPI_COPY_PROTECT_RECORD* r) {
         // The record starts out at position 1, where the pitch plays no part; it must be moved to
         // 64 before a pitch of 5 can be refused.
         r->position = 64;
         r->linePitch = 5;
       },
       kUntouched},
      {"centre angle out of range", [](VRAXAPI_COPY_PROTECT_RECORD* r) {
         // At position 1 the angle would simply be dropped, so the case moves to the centre, where
         // 91 is checked.
         r->position = 0;
         r->angle = 91;
       },
       kUntouched},
      {"outline 4", [](VRAXAPI_COPY_PROTECT_RECORD* r) { r->outline = 4; }, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_->lastError = kUntouched;
    // Rebuilt for each case, so that no change carries over into the next one.
    auto r = Pattern(2, 1);
    c.change(&r);
    EXPECT_EQ(Set(55, &r), -1);
    EXPECT_EQ(LastError(), c.code);
  }
}

// ---- Item 56: stored presets ----

TEST_F(SetJobTest, StoredPresetNumbersAndVersions) {
  WCHAR folder[MAX_PATH] = {};
  ASSERT_NE(EnvGetDataFolder(folder, MAX_PATH, ctx_), 0u);
  std::u16string dir = folder;
  // The folder may come with a trailing backslash; removing it keeps the paths built below from
  // getting two.
  if (dir.back() == u'\\') dir.pop_back();
  CreateDirectoryW(dir.c_str(), nullptr);
  const std::u16string file = dir + u"\\p0.vst", gone = dir + u"\\gone.vst";
  const WCHAR* ini = EnvGetSettingsIniPath(ctx_);
  const WCHAR* section = EnvGetPrinterSectionName(ctx_);
  // The ini counts its entries from 0, the callers count from 1: PresetList0 is preset 1 and
  // PresetList1 is preset 2. The second entry names a file that is never made.
  ASSERT_TRUE(WritePrivateProfileStringW(section, u"Count", u"2", ini));
  WritePrivateProfileStringW(section, u"PresetList0", file.c_str(), ini);
  WritePrivateProfileStringW(section, u"PresetList1", gone.c_str(), ini);
  // Sorting is on while the preset is saved and off again afterwards. The 1 found at the end can
  // therefore only come from applying the preset.
  ItmSetValue(ctx_, kItmId_vdmFuncSelectSort, 1);
  ASSERT_EQ(StgSavePresetEntry(ctx_, 0), 1);
  ItmSetValue(ctx_, kItmId_vdmFuncSelectSort, 0);
  Put(kItmId_vdmPresetNo, 255);
  // Compares the low byte alone. The starting 255 differs from the 0 that preset 1 stores, so a
  // number that was not written is noticed.
  auto preset_no = [this] { return Get(kItmId_vdmPresetNo) & 0xFF; };

  VRAXAPI_PRESET_RECORD r;
  std::memset(&r, 0, sizeof r);
  struct Case {
    uint32_t version;
    int32_t number;
  } refused[] = {{1, 1}, {0, 1}, {2, 0}, {2, 3}, {2, -1}};
  // Versions 0 and 1 are refused even with the good number 1. Version 2 is refused for 0, 3 and
  // -1, which lie outside the two presets listed.
  for (const Case& c : refused) {
    SCOPED_TRACE(testing::Message() << c.version << " " << c.number);
    r.version = c.version;
    r.presetNumber = c.number;
    EXPECT_EQ(Set(56, &r), -1);
    EXPECT_EQ(preset_no(), 255u);
  }
  r.version = 2;
  r.presetNumber = 2;
  EXPECT_EQ(Set(56, &r), -1) << "an entry whose file is gone applies nothing";
  r.presetNumber = 1;
  ASSERT_EQ(Set(56, &r), 1);
  EXPECT_EQ(preset_no(), 0u);
  EXPECT_EQ(Get(kItmId_vdmFuncSelectSort), 1u) << "the preset was applied";
}

// ---- Item 1: a settings file ----

TEST_F(SetJobTest, SettingsFilePathRuleAndPrintMethod) {
  // Saved with 4 copies and then set back to 1, so the number of copies tells whether the file was
  // applied.
  ItmSetValue(ctx_, kItmId_dmCopies, 4);
  ASSERT_EQ(StgSaveSettingsFile(ctx_->printer, u"C:\\mine.vst", 0, ctx_), 1);
  ItmSetValue(ctx_, kItmId_dmCopies, 1);
  VRAXAPI_PRESET_RECORD r;
  std::memset(&r, 0, sizeof r);
  Fill(r.fileName, "mine.vst");

  // The file name has no folder and would itself be refused with a code. That the code stays
  // untouched shows that print method 3 stops the call first.
  Put(kItmId_vdmPrnMethod, 3);
  EXPECT_EQ(Set(1, &r), -1);
  EXPECT_EQ(LastError(), kUntouched) << "refused before the path is looked at";
  Put(kItmId_vdmPrnMethod, 0);

  struct Case {
    const char* name;
    bool fill;  // the name fills its field without a terminator
  } bad[] = {{"mine.vst", false}, {"C:\\none.vst", false}, {"", false}, {"", true}};
  // A bare name is refused although a file of that name exists in the root of C:. A file that is
  // not there, an empty name and a name without a terminator end in the same code, and the copies
  // stay at 1.
  for (const Case& c : bad) {
    SCOPED_TRACE(c.name);
    state_->lastError = kUntouched;
    Fill(r.fileName, c.name);
    if (c.fill) std::memset(r.fileName, 'A', sizeof r.fileName);
    EXPECT_EQ(Set(1, &r), -1);
    EXPECT_EQ(LastError(), VRAXAPI_ERR_BAD_FILE);
    EXPECT_EQ(Get(kItmId_dmCopies), 1u);
  }
  Fill(r.fileName, "C:\\mine.vst");
  ASSERT_EQ(Set(1, &r), 1);
  EXPECT_EQ(Get(kItmId_dmCopies), 4u);
}

TEST_F(SetJobTest, SettingsFileOfAnotherDriverIsRefused) {
  std::u16string path = u"C:\\other.vst";
  ASSERT_EQ(StgSaveSettingsFile(ctx_->printer, path.c_str(), 0, ctx_), 1);
  // Changes one value in a file this driver has just written, so only the machine entry can be the
  // reason for the refusal. The code differs from the one for a bad path.
  WritePrivateProfileStringW(EnvGetDriverName(ctx_), u"VstMachine", u"143", path.c_str());
  VRAXAPI_PRESET_RECORD r;
  std::memset(&r, 0, sizeof r);
  Fill(r.fileName, "C:\\other.vst");
  EXPECT_EQ(Set(1, &r), -1);
  EXPECT_EQ(LastError(), VRAXAPI_ERR_FILE_MISMATCH);
}

// ---- Items 59 and 60: authentication ----

VRAXAPI_AUTH_RECORD Credentials(const std::string& name, const std::string& password) {
  // Takes strings so that tests can generate names of an exact length. Fill cuts a text its field
  // cannot hold, so the length tests depend on fields longer than the limits they try.
  VRAXAPI_AUTH_RECORD r;
  std::memset(&r, 0, sizeof r);
  Fill(r.userName, name.c_str());
  Fill(r.password, password.c_str());
  return r;
}

// Adds the answers the credential handlers ask for. Capability 82 at 2 allows the network key with
// mode 2, 90 limits the user name to 8 characters and 91 the password to 6. Tests overwrite a row
// where they need another limit.
class AuthTest : public SetJobTest {
 protected:
  void SetUp() override {
    SetJobTest::SetUp();
    if (HasFatalFailure()) return;
    g_caps[82] = {2, {}};
    g_caps[89] = {1, {}};
    g_caps[90] = {8, {}};
    g_caps[91] = {6, {}};
  }
};

TEST_F(AuthTest, UserNameAndPasswordLengthsAndCharacters) {
  // Eight characters pass as a name and nine do not; seven are too many for a password, while none
  // at all is allowed. Lengths are refused without a code, control characters and the double quote
  // with 11.
  struct Case {
    std::string name, password;
    int32_t result, code;
  } cases[] = {
      {"abcdefgh", "pw", 1, kUntouched},   {"abcdefghi", "pw", -1, kUntouched},
      {"", "pw", -1, kUntouched},          {"ab\tc", "pw", -1, 11},
      {"abc", "", 1, kUntouched},          {"abc", "1234567", -1, kUntouched},
      {"ab\"c", "pw", -1, 11},             {"abc", "p\x01", -1, 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state_->lastError = kUntouched;
    PutText(kItmId_wdmAuthenticationUserName, u"old");
    auto r = Credentials(c.name, c.password);
    EXPECT_EQ(Set(59, &r), c.result);
    EXPECT_EQ(LastError(), c.code);
    EXPECT_EQ(Text(kItmId_wdmAuthenticationUserName), c.result == 1 ? c.name : "old");
  }
}

// The authentication mode stays on throughout. First the level and then the secure switch is
// changed, so the one refusal needs both level 12 and the secure mode.
TEST_F(AuthTest, AtLevel12TheSecureModeNeedsAPassword) {
  Put(kItmId_vdmPrnFuncAuthenticationMode, 1);
  Put(kItmId_vdmPrnFuncAuthenticationSecureMode, 1);
  auto r = Credentials("abc", "");
  SET_LEVEL(12);
  EXPECT_EQ(Set(59, &r), -1);
  SET_LEVEL(13);
  EXPECT_EQ(Set(59, &r), 1);
  Put(kItmId_vdmPrnFuncAuthenticationSecureMode, 0);
  SET_LEVEL(12);
  EXPECT_EQ(Set(59, &r), 1) << "without the secure mode an empty password is fine";
}

TEST_F(AuthTest, NamesLongerThanTheirSettingAreRefusedWhateverTheModelSays) {
  // The model now claims far more than the settings can hold. The handler's own limits still
  // apply: 128 characters for the name and 192 for the password pass, one more of either is
  // refused.
  g_caps[90] = {300, {}};
  g_caps[91] = {300, {}};
  auto r = Credentials(std::string(129, 'n'), "pw");
  EXPECT_EQ(Set(59, &r), -1);
  auto fits = Credentials(std::string(128, 'n'), std::string(192, 'p'));
  EXPECT_EQ(Set(59, &fits), 1);
  auto long_password = Credentials("n", std::string(193, 'p'));
  EXPECT_EQ(Set(59, &long_password), -1);
}

TEST_F(AuthTest, CredentialsNeedAnAdministrator) {
  ASSERT_TRUE(VxpSetMachineValue("Administrator", "0"));
  auto r = Credentials("abc", "pw");
  EXPECT_EQ(Set(59, &r), -1);
  EXPECT_EQ(LastError(), 14);
  // Even mode 0, which switches authentication off, needs an administrator.
  for (uint32_t mode : {0u, 1u, 2u}) {
    SCOPED_TRACE(mode);
    state_->lastError = kUntouched;
    VRAXAPI_NETWORK_KEY_RECORD key = {};
    key.mode = mode;
    EXPECT_EQ(Set(60, &key), -1);
    EXPECT_EQ(LastError(), 14);
  }
}

TEST_F(AuthTest, UnterminatedPasswordAtTheEndOfItsRecordIsRefused) {
  // The password is the record's last field: an exact-size block shows a read past it.
  auto block = std::make_unique<uint8_t[]>(sizeof(VRAXAPI_AUTH_RECORD));
  auto r = Credentials("abc", "");
  std::memset(r.password, 'p', sizeof r.password);
  std::memcpy(block.get(), &r, sizeof r);
  // Raises the model's limit well above 6, so that this limit is not what refuses the long
  // password.
  g_caps[91] = {300, {}};
  EXPECT_EQ(Set(59, block.get()), -1);
}

TEST_F(AuthTest, NetworkKeyModes) {
  // Mode 0 turns both switches off, mode 1 only the first on, mode 2 both. Mode 2 needs capability
  // 82 at 2 and a key of at most 32 characters; a key of 33 is refused without a code, one
  // containing the bytes 0x7F or 0x81 with code 11. A refusal leaves both switches at the 0 set
  // before the call.
  struct Case {
    uint32_t mode;
    std::string key;
    int32_t offered;  // capability 82
    int32_t result, code;
    uint64_t on, secure;
  } cases[] = {
      {1, "", 2, 1, kUntouched, 1, 0},
      {0, "", 2, 1, kUntouched, 0, 0},
      {2, "k3y", 2, 1, kUntouched, 1, 1},
      {2, "k3y", 1, -1, kUntouched, 0, 0},
      {3, "", 2, -1, kUntouched, 0, 0},
      {2, std::string(32, 'k'), 2, 1, kUntouched, 1, 1},
      {2, std::string(33, 'k'), 2, -1, kUntouched, 0, 0},
      {2, "k\x7F", 2, -1, 11, 0, 0},
      {2, "k\x81@", 2, -1, 11, 0, 0},
  };
  for (const Case& c : cases) {
    // Only the length of the key goes into the trace, not the key itself.
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.key.size());
    g_caps[82] = {c.offered, {}};
    Put(kItmId_vdmPrnFuncAuthenticationMode, 0);
    Put(kItmId_vdmPrnFuncAuthenticationSecureMode, 0);
    state_->lastError = kUntouched;
    auto block = std::make_unique<uint8_t[]>(sizeof(VRAXAPI_NETWORK_KEY_RECORD));
    VRAXAPI_NETWORK_KEY_RECORD r = {};
    r.mode = c.mode;
    // Copied without Fill, which would force a terminator at the end of the field. The handler
    // must meet the key just as long as the row gives it, up to a completely full field.
    std::memcpy(r.networkKey, c.key.data(), std::min(c.key.size(), sizeof r.networkKey));
    std::memcpy(block.get(), &r, sizeof r);
    EXPECT_EQ(Set(60, block.get()), c.result);
    EXPECT_EQ(LastError(), c.code);
    EXPECT_EQ(Get(kItmId_vdmPrnFuncAuthenticationMode), c.on);
    EXPECT_EQ(Get(kItmId_vdmPrnFuncAuthenticationSecureMode), c.secure);
    if (c.result == 1 && c.mode == 2) {
      EXPECT_TRUE(Text(kItmId_wdmAuthenticationNetworkKey) == c.key);
    }
  }
}

TEST_F(AuthTest, SecretsReachNoFile) {
  VRAXAPI_NETWORK_KEY_RECORD key = {};
  key.mode = 2;
  Fill(key.networkKey, "Nk7Secret");
  ASSERT_EQ(Set(60, &key), 1);
  // The password has nine characters and would fail against the limit of 6 from SetUp.
  g_caps[91] = {16, {}};
  auto r = Credentials("Alice9", "Pw7Secret");
  ASSERT_EQ(Set(59, &r), 1);
  auto code = Command(246, 0, "27182818");
  Set(50, &code);  // whatever the page allows, the code must not land in a file

  StgSaveDevmodeAndWorkItems(ctx_->printer, ctx_);
  ASSERT_EQ(StgSaveSettingsFile(ctx_->printer, u"C:\\saved.vst", 0x8000, ctx_), 1);
  EXPECT_TRUE(FilesHolding("Nk7Secret").empty());
  EXPECT_TRUE(FilesHolding("Pw7Secret").empty());
  EXPECT_TRUE(FilesHolding("27182818").empty());
}


TEST_F(AuthTest, SecretsGoToTheJobInformationPlugIn) {
  plugin_test::FakeLibrary jc;
  // Placed in the driver directory under the plug-in's own file name before any value is set, so
  // that the handlers find it there.
  ASSERT_TRUE(jc.Install(machine_, vrax_test::SampleDriverDirectory() + u"\\NRVJC64.DLL",
                         "NRVJC64.so"));
  auto get_value = jc.Get<FakeJcGetValueFn>(kFakeJcGetValueName);
  ASSERT_NE(get_value, nullptr);
  VRAXAPI_NETWORK_KEY_RECORD key = {};
  key.mode = 2;
  Fill(key.networkKey, "key1");
  ASSERT_EQ(Set(60, &key), 1);
  auto r = Credentials("carol", "pw1");
  ASSERT_EQ(Set(59, &r), 1);
  // Capability 83 has no row here, so a version 1 record with a four-digit password is accepted.
  auto job = JobType(1, 1, VRAXAPI_JOB_USER_ID | VRAXAPI_JOB_PASSWORD4);
  Fill(job.userId, "carol1");
  Fill(job.jobPassword4, "2468");
  ASSERT_EQ(Set(10, &job), 1);
  // Each value is asked for by its kind under the printer's name: 9 to 11 are the user name,
  // password and network key, 3 and 4 the job password and user id. Five different values make a
  // mix-up between kinds visible.
  const struct {
    uint32_t kind;
    const char16_t* value;
  } held[] = {{9, u"carol"}, {10, u"pw1"}, {11, u"key1"}, {3, u"2468"}, {4, u"carol1"}};
  for (const auto& h : held) {
    SCOPED_TRACE(h.kind);
    WCHAR value[64] = {};
    ASSERT_EQ(get_value(u"Sample", h.kind, value, 64, nullptr, nullptr), 1);
    EXPECT_TRUE(std::u16string(value) == h.value);
  }
  jc.Release();
}

// ---- Through the SetStatus core, on a handle opened as an application opens one ----

class JobThroughCoreTest : public ApiSetHandleTest {
 protected:
  // Uses the handle ApiEnable gives, with the plain sample model: neither the extra features nor
  // the font probe are present. The table is replaced as a whole, so no row from an earlier test
  // remains, and both limits are 16 here.
  void SetUp() override {
    ApiSetHandleTest::SetUp();
    if (HasFatalFailure()) return;
    g_caps = {{82, {2, {}}}, {89, {1, {}}}, {90, {16, {}}}, {91, {16, {}}}};
    ApiSetJobCapsProbeForTest(FakeCaps);
    ApiSetCompositeCapsProbeForTest(FakeCaps);
  }
  void TearDown() override {
    // Both probes are taken out before the handle is closed, so that later tests in the process do
    // not get this table's answers.
    ApiSetJobCapsProbeForTest(nullptr);
    ApiSetCompositeCapsProbeForTest(nullptr);
    ApiSetHandleTest::TearDown();
  }
  bool AnyFileHolds(const std::string& text) const {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(machine_.root())) {
      if (!entry.is_regular_file()) continue;
      if (vrax_test::TestMachine::ReadFile(entry.path().string()).find(text) != std::string::npos)
        return true;
    }
    return false;
  }
};

TEST_F(JobThroughCoreTest, NetworkKeyWithoutAdministratorRecords14AndChangesNothing) {
  ASSERT_TRUE(VxpSetMachineValue("Administrator", "0"));
  const std::vector<uint8_t> before = Devmode();
  VRAXAPI_NETWORK_KEY_RECORD key = {};
  // Mode 1 would turn authentication on, so an unchanged device mode shows that the call was
  // stopped in time. The handler's code 14 must come through the core unchanged.
  key.mode = 1;
  EXPECT_EQ(ApiSetStatus(ctx_, 60, &key, nullptr, 0), -1);
  EXPECT_EQ(LastError(), 14);
  EXPECT_TRUE(Devmode() == before);
}

TEST_F(JobThroughCoreTest, RefusedJobTypeLeavesTheDeviceModeAsItWas) {
  const std::vector<uint8_t> before = Devmode();
  auto r = JobType(1, 4, 0);
  EXPECT_EQ(ApiSetStatus(ctx_, 10, &r, nullptr, 0), -1);
  // Method 4 is refused by the handler without a code of its own; seen through the core, the
  // refusal then has this general code.
  EXPECT_EQ(LastError(), VRAXAPI_ERR_REFUSED);
  EXPECT_TRUE(Devmode() == before);
}

TEST_F(JobThroughCoreTest, SecretsSetThroughTheCoreReachNoFile) {
  VRAXAPI_NETWORK_KEY_RECORD key = {};
  key.mode = 2;
  Fill(key.networkKey, "Qk4Network");
  // The core is asked only for a result that is not negative, unlike the direct handler calls,
  // which are compared with 1.
  ASSERT_GE(ApiSetStatus(ctx_, 60, &key, nullptr, 0), 0);
  auto r = Credentials("Bob7", "Qp4Password");
  ASSERT_GE(ApiSetStatus(ctx_, 59, &r, nullptr, 0), 0);
  // Confirms that the key in mode 2 took effect, so that its absence from the files means
  // something.
  EXPECT_EQ(Stored(kItmId_vdmPrnFuncAuthenticationSecureMode), 1u);
  EXPECT_FALSE(AnyFileHolds("Qk4Network"));
  EXPECT_FALSE(AnyFileHolds("Qp4Password"));
}

}  // namespace
}  // namespace api_test
