// The status set handlers of job type, watermark, identity and security: items 1 (load a
// settings file), 10 (print method and its identity texts), 16 (define the application stamp),
// 17 (select a stamp), 26 (user id), 50 (administrative commands), 55 (anti-copy pattern),
// 56 (apply a stored preset), 59 (authentication user and password) and 60 (authentication
// mode and network key).
//
// A handler may write before its last test: the core puts the settings back on any failure.
// Never reads a caller's text past its field (an unterminated text is refused, never cut),
// never stores a text longer than its setting item can hold, and never writes a password, the
// network key or the user code anywhere but into the settings and the job-information
// plug-in: the settings files and printer data never carry them (the store's secret rule).
#include "exclude/api_set_job.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

#include "common/base/context.h"
#include "common/items/dm_values.h"
#include "common/items/itm_chars.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/model/mdl_parse.h"
#include "common/model/mdl_query.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_device.h"
#include "common/store/stg_item_io.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_settings_file.h"
#include "common/store/stg_stamps.h"
#include "exclude/api_caps.h"
#include "exclude/api_checks.h"
#include "exclude/api_devmode.h"
#include "exclude/api_set_common.h"
#include "exclude/api_status_records.h"
#include "exclude/api_support.h"
#include "ui64/setup/common/inst_services.h"
#include "vraxapi.h"
#include "vxp/spool.h"
#include "vxp/text.h"

namespace {

using JobType = VRAXAPI_JOB_TYPE_RECORD;
using Stamp = VRAXAPI_STAMP_RECORD;
using Info = VRAXAPI_DRIVER_INFO_RECORD;
using CopyProtect = VRAXAPI_COPY_PROTECT_RECORD;
using Auth = VRAXAPI_AUTH_RECORD;
using NetworkKey = VRAXAPI_NETWORK_KEY_RECORD;

constexpr int32_t kDone = 1;
constexpr int32_t kRefused = -1;

constexpr int32_t kErrFontMissing = kApiErrFontMissing;
constexpr int32_t kErrBadChar = kApiErrBadChar;
constexpr int32_t kErrRetired = kApiErrLevelCommand;
constexpr int32_t kErrNotAdmin = kApiErrNotAdmin;
constexpr int32_t kErrNoMemory = kApiErrInternal;

// Kind masks of the job-information plug-in.
constexpr uint32_t kJcUserCode = kPlgJcMaskUserCode;
constexpr uint32_t kJcOwner = 0x2;
constexpr uint32_t kJcJobPassword = 0x4;
constexpr uint32_t kJcUserId = 0x8;
constexpr uint32_t kJcDocument = 0x10;
constexpr uint32_t kJcStoredPassword = 0x80;
constexpr uint32_t kJcAuthUser = kPlgJcMaskAuthUserName;
constexpr uint32_t kJcAuthPassword = kPlgJcMaskAuthPassword;
constexpr uint32_t kJcNetworkKey = kPlgJcMaskNetworkKey;

// Capabilities the handlers ask.
constexpr uint32_t kCapsWatermarkIds = 32;
constexpr uint32_t kCapsTwoPlaneKinds = 77;
constexpr uint32_t kCapsStampOrder = 78;
constexpr uint32_t kCapsAuthentication = 82;
constexpr uint32_t kCapsJobPasswordLength = 83;
constexpr uint32_t kCapsAuthMode = 89;
constexpr uint32_t kCapsUserNameLength = 90;
constexpr uint32_t kCapsPasswordLength = 91;

// Print methods (vdmPrnMethod).
enum : uint32_t {
  kMethodNormal = 0,
  kMethodSecurity = 1,
  kMethodProof = 2,
  kMethodStored = 3,
  kMethodMerge = 5,
  kMethodOverlay = 7,
  kMethodPause = 8,
  kMethodSave = 9,
  kMethodPrintAndSave = 10,
};

// The stamp entry the interface defines and the stamp kinds.
constexpr int32_t kAppStamp = kStgStampOutsideList;
constexpr uint32_t kStampText = VRAXAPI_STAMP_TEXT;
constexpr uint32_t kStampImage = 2;
constexpr uint32_t kStampOverlay = 3;
constexpr uint32_t kStampPattern = VRAXAPI_STAMP_PATTERN;

// Item 1 is refused while the print method keeps a job or its form in the printer.
constexpr WCHAR kUserCodeValueName[] = u"JCUserCode";

// Longest text an item of these handlers holds (wdmWmImage and wdmOvlPath: 521 bytes).
constexpr size_t kItemTextBytes = 528;
// Longest caller field these handlers read (the stamp's image path: 263 bytes).
constexpr size_t kFieldBytes = 264;

std::atomic<ApiCompositeCapsProbe> g_capsProbe{nullptr};
std::atomic<ApiJobFontProbe> g_fontProbe{nullptr};

void Wipe(void* p, size_t n) {
  volatile auto* b = static_cast<volatile unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) b[i] = 0;
}

int32_t Fail(DriverContext* ctx, int32_t code) {
  ApiSetContextLastError(ctx, code);
  return kRefused;
}

int32_t AskCaps(DriverContext* ctx, uint32_t id, void* buffer) {
  if (ApiCompositeCapsProbe probe = g_capsProbe.load()) return probe(ctx, id, buffer);
  // The stamp ids are asked of their handler directly: the list, not the dispatcher's view.
  if (id == kCapsWatermarkIds) return ApiCapsWatermarkIds(ctx, id, buffer);
  return ApiCompositeAskCaps(ctx, id, buffer);
}

bool Answers(int32_t caps) { return caps != 0 && caps != -1; }
bool Present(DriverContext* ctx, uint32_t id) { return Answers(AskCaps(ctx, id, nullptr)); }

enum class ListAnswer { kHolds, kLacks, kFailed, kNoMemory };

// Whether the list of a capability holds value; the list is read with a block of its own size.
ListAnswer CapsListHolds(DriverContext* ctx, uint32_t id, uint32_t value) {
  const int32_t count = AskCaps(ctx, id, nullptr);
  if (count < 0) return ListAnswer::kFailed;
  if (count == 0) return ListAnswer::kLacks;
  std::unique_ptr<uint32_t[]> list(new (std::nothrow) uint32_t[static_cast<size_t>(count)]());
  if (!list) return ListAnswer::kNoMemory;
  const int32_t filled = AskCaps(ctx, id, list.get());
  if (filled < 0) return ListAnswer::kFailed;
  for (int32_t i = 0; i < filled && i < count; ++i) {
    if (list[static_cast<size_t>(i)] == value) return ListAnswer::kHolds;
  }
  return ListAnswer::kLacks;
}

bool FontInstalled(DriverContext* ctx, const char* face) {
  if (ApiJobFontProbe probe = g_fontProbe.load()) return probe(ctx, face) != 0;
  return ApiIsDeviceFontInstalled(ctx, face) != 0;
}

uint32_t U32(const void* record, size_t offset) { return ApiRecordU32(record, offset); }

bool Valid(DriverContext* ctx, uint32_t item, uint32_t value) {
  return ApiIsValueAccepted(ctx, static_cast<uint16_t>(item), value) == 1;
}

uint32_t Stored(DriverContext* ctx, uint32_t item) {
  return static_cast<uint32_t>(ItmGetValue(ctx, item, nullptr));
}

// A caller's text, copied out of its field; wiped when it goes (it may be a password).
struct Text {
  char s[kFieldBytes] = {};
  size_t length = 0;
  ~Text() { Wipe(s, sizeof s); }
  bool empty() const { return length == 0; }
};

// The text of the field (size bytes at offset). False when the field holds no terminator: a
// text cut to its field would name another file, user or password.
bool ReadText(const void* record, size_t offset, size_t size, Text* out) {
  static_assert(kFieldBytes >= sizeof(Stamp::imageFile));
  if (size > sizeof out->s) return false;
  const char* field = static_cast<const char*>(record) + offset;
  const void* end = std::memchr(field, 0, size);
  if (!end) return false;
  out->length = static_cast<size_t>(static_cast<const char*>(end) - field);
  std::memcpy(out->s, field, out->length);
  out->s[out->length] = '\0';
  return true;
}

// The number of bytes (terminator included) the text item holds; 0 for an unknown item.
size_t ItemCapacity(DriverContext* ctx, uint32_t item) {
  SettingItem* row = ItmFindById(ctx, item);
  return row ? ItmDescSize(row->descriptor) : 0;
}

// Stores ANSI text into a text item through a zero-filled buffer of the item's size, wiped
// afterwards (the text may be a password). A text that does not fit is never stored cut:
// false and nothing written.
bool SetText(DriverContext* ctx, uint32_t item, const char* text) {
  SettingItem* row = ItmFindById(ctx, item);
  if (!row) return false;
  const size_t size = ItmDescSize(row->descriptor);
  const size_t length = std::strlen(text);
  if (size == 0 || size > kItemTextBytes || length >= size) return false;
  char buffer[kItemTextBytes] = {};
  std::memcpy(buffer, text, length);
  const int written = ItmSetItemValue(ctx, row, reinterpret_cast<uintptr_t>(buffer));
  Wipe(buffer, sizeof buffer);
  return written == 1;
}

// Length of a setting's text (ANSI bytes).
size_t ItemTextLength(DriverContext* ctx, uint32_t item) {
  char text[kItemTextBytes * 2];
  const size_t length = ApiReadItemAnsi(ctx, item, text, sizeof text);
  Wipe(text, sizeof text);
  return length;
}

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(char c) {
  return IsAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool AllOf(const Text& t, bool (*pred)(char)) {
  for (size_t i = 0; i < t.length; ++i) {
    if (!pred(t.s[i])) return false;
  }
  return true;
}

bool IsAlnum(const Text& t) { return AllOf(t, IsAsciiAlnum); }
bool IsDigits(const Text& t) { return AllOf(t, IsAsciiDigit); }
bool HasQuote(const Text& t) { return ApiHasDbcsFreeChar(t.s, '"') != 0; }

// 1 when every character of the text is a single-byte character of the machine's code page
// that the edit rule of kind accepts; control characters (the rule lets an editor's backspace
// through) are not characters of a name.
bool SingleByteTextAllowed(const Text& t, int kind) {
  for (size_t i = 0; i < t.length; ++i) {
    const auto byte = static_cast<unsigned char>(t.s[i]);
    if (IsDBCSLeadByte(byte) || byte < 0x20) return false;
  }
  // Single-byte characters only: character i of the wide text is byte i.
  WCHAR wide[kFieldBytes] = {};
  EnvAnsiToWide(wide, kFieldBytes, t.s, static_cast<int>(t.length + 1));
  for (size_t i = 0; i < t.length; ++i) {
    if (wide[i] == 0 || !ItmIsTextCharAllowed(wide[i], kind)) return false;
  }
  return true;
}

// The range of the Numeric feature of an item; false without one.
bool FeatureRange(DriverContext* ctx, uint32_t item, int32_t* minimum, int32_t* maximum) {
  if (MdlGetFeatureType(item, ctx) != kMdlUiNumeric) return false;
  const void* record = MdlGetFeatureOptions(item, ctx, nullptr);
  if (!record) return false;
  NumericValueRecord value;
  std::memcpy(&value, record, sizeof value);
  *minimum = value.minimum;
  *maximum = value.maximum;
  return true;
}

bool InFeatureRange(DriverContext* ctx, uint32_t item, uint32_t value) {
  int32_t minimum = 0, maximum = 0;
  if (!FeatureRange(ctx, item, &minimum, &maximum)) return false;
  const auto v = static_cast<int64_t>(value);
  return v >= minimum && v <= maximum;
}

// ---- Item 10 ----

// The flag bits each record version can carry.
uint32_t JobFlagsOfVersion(uint32_t flags, uint32_t version) {
  if (version <= 1) return flags & 0x7F;
  if (version == 2) return flags & 0x1FF;
  return flags & 0x7FFF;
}

// The flag bits a method reads; the others are never looked at, so an unused field may hold
// anything.
uint32_t UsedJobFlags(uint32_t method) {
  switch (method) {
    case kMethodNormal:
    case kMethodProof:
      return VRAXAPI_JOB_USER_ID;
    case kMethodSecurity:
      return VRAXAPI_JOB_USER_ID | VRAXAPI_JOB_PASSWORD4 | VRAXAPI_JOB_PASSWORD8;
    case kMethodStored:
      return VRAXAPI_JOB_USER_ID | VRAXAPI_JOB_STORED_PASSWORD4 | VRAXAPI_JOB_OWNER |
             VRAXAPI_JOB_DOCUMENT | VRAXAPI_JOB_STORED_PASSWORD8;
    case kMethodMerge:
      return VRAXAPI_JOB_MERGE_FILE;
    case kMethodOverlay:
      return VRAXAPI_JOB_OVERLAY;
    case kMethodPause:
      return VRAXAPI_JOB_USER_ID | VRAXAPI_JOB_DOCUMENT_M8;
    case kMethodSave:
      return VRAXAPI_JOB_USER_ID | VRAXAPI_JOB_DOCUMENT_M9 | VRAXAPI_JOB_STORED_PASSWORD_M9 |
             VRAXAPI_JOB_SHARED_DATA;
    case kMethodPrintAndSave:
      return VRAXAPI_JOB_USER_ID | VRAXAPI_JOB_DOCUMENT_M10 | VRAXAPI_JOB_STORED_PASSWORD_M10 |
             VRAXAPI_JOB_SHARED_DATA;
    default:
      return 0;
  }
}

// The texts of a job-type record the flag word selects, read once.
struct JobTexts {
  Text userId, password4, stored4, owner, document, merge, overlay, password8, stored8;
};

bool ReadJobTexts(const void* r, uint32_t flags, JobTexts* t) {
  struct Field {
    uint32_t bits;
    size_t offset, size;
    Text* out;
  };
  // Methods 8 to 10 take their document name and long stored password from the shared
  // fields, whichever of their own bits selects them; their own fields are never read.
  const uint32_t document_bits = VRAXAPI_JOB_DOCUMENT | VRAXAPI_JOB_DOCUMENT_M8 |
                                 VRAXAPI_JOB_DOCUMENT_M9 | VRAXAPI_JOB_DOCUMENT_M10;
  const uint32_t stored8_bits = VRAXAPI_JOB_STORED_PASSWORD8 | VRAXAPI_JOB_STORED_PASSWORD_M9 |
                                VRAXAPI_JOB_STORED_PASSWORD_M10;
  const Field fields[] = {
      {VRAXAPI_JOB_USER_ID, offsetof(JobType, userId), sizeof(JobType::userId), &t->userId},
      {VRAXAPI_JOB_PASSWORD4, offsetof(JobType, jobPassword4), sizeof(JobType::jobPassword4),
       &t->password4},
      {VRAXAPI_JOB_STORED_PASSWORD4, offsetof(JobType, storedPassword4),
       sizeof(JobType::storedPassword4), &t->stored4},
      {VRAXAPI_JOB_OWNER, offsetof(JobType, ownerName), sizeof(JobType::ownerName), &t->owner},
      {document_bits, offsetof(JobType, documentName), sizeof(JobType::documentName),
       &t->document},
      {VRAXAPI_JOB_MERGE_FILE, offsetof(JobType, mergeFileName), sizeof(JobType::mergeFileName),
       &t->merge},
      {VRAXAPI_JOB_OVERLAY, offsetof(JobType, overlayPath), sizeof(JobType::overlayPath),
       &t->overlay},
      {VRAXAPI_JOB_PASSWORD8, offsetof(JobType, jobPassword8), sizeof(JobType::jobPassword8),
       &t->password8},
      {stored8_bits, offsetof(JobType, storedPassword8), sizeof(JobType::storedPassword8),
       &t->stored8},
  };
  for (const Field& f : fields) {
    if ((flags & f.bits) && !ReadText(r, f.offset, f.size, f.out)) return false;
  }
  return true;
}

// A password of 4 to 8 digits, not longer than the printer takes.
bool LongDigitsOk(const Text& t, int32_t longest) {
  if (t.length < 4 || t.length > 8 || !IsDigits(t)) return false;
  return longest != 4 || t.length <= 4;
}

// Custom papers: the user size and the custom and free-size entries.
bool IsCustomPaper(uint32_t paper) {
  return paper == 256 || (paper >= 384 && paper <= 393) || paper == 448;
}

// The message the model's alert shows when a stored job is asked for on a free-size paper.
constexpr uint32_t kStoredFreeSizeMessage = 10075;  // QLX_StoredFreeSizeMessage
constexpr uint32_t kOutPaperAsInput = 1024;

// Required user id of methods 1, 2 and 8-10: 1 ok, 0 refused, else the code to record.
int32_t RequiredUserId(DriverContext* ctx, uint32_t flags, const Text& user_id,
                       int32_t bad_char_code) {
  if (flags & VRAXAPI_JOB_USER_ID) {
    if (user_id.empty()) return 0;
    if (!IsAlnum(user_id)) return bad_char_code;
    return 1;
  }
  ApiJcReadItems(ctx, kJcUserId);
  return ItemTextLength(ctx, kItmId_vdmUserID) > 0 ? 1 : 0;
}

// The user id written and pushed when the record gives one.
void WriteUserId(DriverContext* ctx, uint32_t flags, const Text& user_id) {
  if (!(flags & VRAXAPI_JOB_USER_ID)) return;
  SetText(ctx, kItmId_vdmUserID, user_id.s);
  ApiJcWriteItems(ctx, kJcUserId);
}

void WriteAndPush(DriverContext* ctx, uint32_t item, const Text& text, uint32_t mask) {
  SetText(ctx, item, text.s);
  ApiJcWriteItems(ctx, mask);
}

// ---- Item 16 ----

bool InList(uint32_t item, uint32_t value) {
  return value <= INT32_MAX && DmIsValidValue(item, static_cast<int32_t>(value)) != 0;
}

void WriteStampColor(DriverContext* ctx, uint32_t color, uint32_t color_item, uint32_t r_item,
                     uint32_t g_item, uint32_t b_item) {
  ItmSetValue(ctx, color_item, color);
  const ApiStampColor* row = ApiFindStampColor(color & 0xFF);
  if (!row) return;
  ItmSetValue(ctx, r_item, row->red);
  ItmSetValue(ctx, g_item, row->green);
  ItmSetValue(ctx, b_item, row->blue);
}

// Two-plane capability of a stamp kind (capability 77's list); false with *no_memory when the
// list could not be held.
bool TwoPlaneCapable(DriverContext* ctx, uint32_t kind, bool* no_memory) {
  const ListAnswer answer = CapsListHolds(ctx, kCapsTwoPlaneKinds, kind);
  *no_memory = answer == ListAnswer::kNoMemory;
  return answer == ListAnswer::kHolds;
}

// ---- Item 50 ----

constexpr uint16_t kPageInitialSettings = 1010;  // QLX_IDD_DIALOG_INIT
constexpr uint16_t kControlUserCode = 2570;      // QLX_IDC_INIT_BUTTON_USERCODE
constexpr size_t kUserCodeMax = 8;
constexpr size_t kTagTraceChars = 20;

enum : uint32_t {
  kCmdUserCode = 246,
  kCmdStampCopy = 247,
  kCmdRetiredFirst = 248,
  kCmdRetiredLast = 253,
  kCmdBindery = 254,
  kCmdTagTrace = 256,
};

// ---- Item 60 ----

constexpr size_t kNetworkKeyMax = 32;

}  // namespace

void ApiSetJobCapsProbeForTest(ApiCompositeCapsProbe probe) { g_capsProbe.store(probe); }

void ApiSetJobFontProbeForTest(ApiJobFontProbe probe) { g_fontProbe.store(probe); }

// ---- Item 1: load a settings file ----

int32_t ApiSetPresetFile(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  const uint32_t method = Stored(ctx, kItmId_vdmPrnMethod);
  if (method == kMethodStored || method == kMethodMerge || method == kMethodOverlay) {
    return kRefused;
  }
  // The path rule of the read side: an absolute path of an existing file, whole in its field.
  Text name;
  if (!ReadText(record, offsetof(VRAXAPI_PRESET_RECORD, fileName),
                sizeof(VRAXAPI_PRESET_RECORD::fileName), &name)) {
    return Fail(ctx, VRAXAPI_ERR_BAD_FILE);
  }
  WCHAR path[MAX_PATH + 1] = {};
  EnvAnsiToWide(path, MAX_PATH + 1, name.s, static_cast<int>(name.length + 1));
  if (!ExcIsAbsolutePath(path) || !EnvFileExists(path)) return Fail(ctx, VRAXAPI_ERR_BAD_FILE);

  if (StgIsAnyLockBitSet(ctx) &&
      !StgCheckLockedItemsInFile(ctx, path, EnvGetPrinterName(ctx), 0)) {
    return kRefused;
  }
  if (ctx->work) ctx->work->chaptersLoaded = 1;
  StgLoadSettingsFile(ctx->printer, path, 0, ctx);
  const int32_t result = StgGetFileResult(ctx);
  if (result == kStgFileHeaderMismatch) return Fail(ctx, VRAXAPI_ERR_FILE_MISMATCH);
  // A file that could not be read, or whose locked values differ, loaded nothing: not a success.
  if (result == kStgFileUnreadable) return Fail(ctx, VRAXAPI_ERR_BAD_FILE);
  if (result == kStgFileLockedDiffers) return kRefused;

  if (Stored(ctx, kItmId_vdmFuncSelectMargin) == 0) ApiResetMargins(ctx);
  ApiJcReadItems(ctx, kJcUserCode);
  ApiJcWriteItems(ctx, kJcOwner | kJcJobPassword | kJcUserId | kJcDocument | kJcStoredPassword |
                           kJcAuthUser);
  StgSaveDevmodeAndWorkItems(ctx->printer, ctx);
  return kDone;
}

// ---- Item 10: print method and its identity texts ----

int32_t ApiSetJobType(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  if (!ApiCheckSetLevel(ctx, id, record)) return kRefused;
  const uint32_t version = U32(record, offsetof(JobType, version));
  int32_t longest = AskCaps(ctx, kCapsJobPasswordLength, nullptr);
  if (!Answers(longest)) longest = 4;
  // A printer that takes 8-digit passwords needs a record that can carry them; version 0 is
  // let through and read as version 1.
  if (longest == 8 && version == 1) return kRefused;
  const uint32_t method = U32(record, offsetof(JobType, printMethod));
  const uint32_t flags =
      JobFlagsOfVersion(U32(record, offsetof(JobType, flags)), version) & UsedJobFlags(method);

  if (method > kMethodPrintAndSave || method == 4 || method == 6) return kRefused;
  if (!Valid(ctx, kItmId_vdmPrnMethod, method)) return kRefused;
  if (method == kMethodStored) {
    const uint32_t out = Stored(ctx, kItmId_vdmOutPaperSize);
    const uint32_t paper = out == kOutPaperAsInput ? Stored(ctx, kItmId_dmPaperSize) : out;
    if (IsCustomPaper(paper) &&
        ApiProbeDefaultValue(ctx, kItmId_vdmPrnMethod, kStoredFreeSizeMessage, kMethodStored, 1)) {
      return kRefused;
    }
  }

  JobTexts t;
  if (!ReadJobTexts(record, flags, &t)) return kRefused;
  bool write_shared = false;
  uint32_t shared = 0;
  switch (method) {
    case kMethodNormal:
      if ((flags & VRAXAPI_JOB_USER_ID) && !t.userId.empty() && !IsAlnum(t.userId)) {
        return kRefused;
      }
      break;
    case kMethodSecurity: {
      if (RequiredUserId(ctx, flags, t.userId, 0) != 1) return kRefused;
      if (flags & VRAXAPI_JOB_PASSWORD4) {
        if (t.password4.length != 4 || !IsDigits(t.password4)) return kRefused;
      } else if (flags & VRAXAPI_JOB_PASSWORD8) {
        if (!LongDigitsOk(t.password8, longest)) return kRefused;
      } else {
        ApiJcReadItems(ctx, kJcJobPassword);
        if (ItemTextLength(ctx, kItmId_vdmJOBPassword) < 4) return kRefused;
      }
      break;
    }
    case kMethodProof:
      if (RequiredUserId(ctx, flags, t.userId, 0) != 1) return kRefused;
      break;
    case kMethodStored:
      if ((flags & VRAXAPI_JOB_USER_ID) && !t.userId.empty() && !IsAlnum(t.userId)) {
        return kRefused;
      }
      if (flags & VRAXAPI_JOB_STORED_PASSWORD4) {
        if (!t.stored4.empty() && (t.stored4.length != 4 || !IsDigits(t.stored4))) {
          return kRefused;
        }
      } else if (flags & VRAXAPI_JOB_STORED_PASSWORD8) {
        if (!t.stored8.empty() && !LongDigitsOk(t.stored8, longest)) return kRefused;
      }
      if ((flags & VRAXAPI_JOB_OWNER) && HasQuote(t.owner)) return kRefused;
      if ((flags & VRAXAPI_JOB_DOCUMENT) && HasQuote(t.document)) return kRefused;
      break;
    case kMethodMerge:
      if ((flags & VRAXAPI_JOB_MERGE_FILE) && !ApiIsValidFileName(t.merge.s)) return kRefused;
      break;
    case kMethodOverlay:
      if (Stored(ctx, kItmId_vdmFuncSelectWaterMark) != 0) return kRefused;
      if (flags & VRAXAPI_JOB_OVERLAY) {
        if (t.overlay.empty() || !ApiIsPrintOptionFile(t.overlay.s)) return kRefused;
      } else if (ItemTextLength(ctx, kItmId_wdmOvlPath) == 0) {
        return kRefused;
      }
      break;
    default: {  // 8, 9, 10
      const int32_t user = RequiredUserId(ctx, flags, t.userId, kErrBadChar);
      if (user == kErrBadChar) return Fail(ctx, kErrBadChar);
      if (user != 1) return kRefused;
      const uint32_t document_bit = method == kMethodPause  ? VRAXAPI_JOB_DOCUMENT_M8
                                    : method == kMethodSave ? VRAXAPI_JOB_DOCUMENT_M9
                                                            : VRAXAPI_JOB_DOCUMENT_M10;
      if ((flags & document_bit) && HasQuote(t.document)) return Fail(ctx, kErrBadChar);
      if (method == kMethodPause) break;
      const uint32_t stored_bit = method == kMethodSave ? VRAXAPI_JOB_STORED_PASSWORD_M9
                                                        : VRAXAPI_JOB_STORED_PASSWORD_M10;
      if ((flags & stored_bit) && !t.stored8.empty()) {
        if (t.stored8.length < 4 || t.stored8.length > 8) return kRefused;
        if (!IsDigits(t.stored8)) return Fail(ctx, kErrBadChar);
      }
      if ((flags & VRAXAPI_JOB_SHARED_DATA) &&
          ApiIsItemUsable(ctx, kItmId_vdmSharedPrnData, 0, kApiUsableHide | kApiUsableGrey)) {
        shared = U32(record, offsetof(JobType, sharedPrinterData));
        if (!Valid(ctx, kItmId_vdmSharedPrnData, shared)) return kRefused;
        write_shared = true;
      }
      break;
    }
  }

  char full_path[kApiFullPathBytes] = {};
  if (method == kMethodOverlay && (flags & VRAXAPI_JOB_OVERLAY) &&
      !ApiCheckOutputPath(t.overlay.s, full_path)) {
    return kRefused;
  }

  ItmSetValue(ctx, kItmId_vdmPrnMethod, method);
  StgWriteItemToStore(ctx->printer, ctx, ItmFindById(ctx, kItmId_vdmPrnMethod),
                      EnvGetSettingsIniPath(ctx));
  switch (method) {
    case kMethodNormal:
    case kMethodProof:
      WriteUserId(ctx, flags, t.userId);
      break;
    case kMethodSecurity:
      WriteUserId(ctx, flags, t.userId);
      // Only the password that was checked is stored: the short one wins when both are given.
      if (flags & VRAXAPI_JOB_PASSWORD4) {
        WriteAndPush(ctx, kItmId_vdmJOBPassword, t.password4, kJcJobPassword);
      } else if (flags & VRAXAPI_JOB_PASSWORD8) {
        WriteAndPush(ctx, kItmId_vdmJOBPassword, t.password8, kJcJobPassword);
      }
      break;
    case kMethodStored:
      WriteUserId(ctx, flags, t.userId);
      if (flags & VRAXAPI_JOB_STORED_PASSWORD4) {
        WriteAndPush(ctx, kItmId_vdmStoredPassword, t.stored4, kJcStoredPassword);
      }
      if (flags & VRAXAPI_JOB_OWNER) WriteAndPush(ctx, kItmId_vdmOwnerName, t.owner, kJcOwner);
      if (flags & VRAXAPI_JOB_DOCUMENT) {
        WriteAndPush(ctx, kItmId_vdmDocumentName, t.document, kJcDocument);
      }
      if ((flags & VRAXAPI_JOB_STORED_PASSWORD8) && !(flags & VRAXAPI_JOB_STORED_PASSWORD4)) {
        WriteAndPush(ctx, kItmId_vdmStoredPassword, t.stored8, kJcStoredPassword);
      }
      break;
    case kMethodMerge:
      if (flags & VRAXAPI_JOB_MERGE_FILE) SetText(ctx, kItmId_vdmMergeFileName, t.merge.s);
      break;
    case kMethodOverlay:
      if (flags & VRAXAPI_JOB_OVERLAY) {
        SetText(ctx, kItmId_wdmOvlPath, full_path);
        StgWriteItemToStore(ctx->printer, ctx, ItmFindById(ctx, kItmId_wdmOvlPath),
                            EnvGetSettingsIniPath(ctx));
      }
      break;
    default: {  // 8, 9, 10
      WriteUserId(ctx, flags, t.userId);
      const uint32_t document_bit = method == kMethodPause  ? VRAXAPI_JOB_DOCUMENT_M8
                                    : method == kMethodSave ? VRAXAPI_JOB_DOCUMENT_M9
                                                            : VRAXAPI_JOB_DOCUMENT_M10;
      if (flags & document_bit) SetText(ctx, kItmId_vdmDocumentName, t.document.s);
      if (method == kMethodPause) break;
      const uint32_t stored_bit = method == kMethodSave ? VRAXAPI_JOB_STORED_PASSWORD_M9
                                                        : VRAXAPI_JOB_STORED_PASSWORD_M10;
      if (flags & stored_bit) SetText(ctx, kItmId_vdmStoredPassword, t.stored8.s);
      if (write_shared) {
        ItmSetValue(ctx, kItmId_vdmSharedPrnData, shared);
        StgWriteItemToStore(ctx->printer, ctx, ItmFindById(ctx, kItmId_vdmSharedPrnData),
                            EnvGetSettingsIniPath(ctx));
      }
      break;
    }
  }
  return kDone;
}

// ---- Item 16: define the application stamp ----

int32_t ApiSetAppStamp(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  if (!ApiCheckSetLevel(ctx, id, record)) return kRefused;
  const uint32_t stated = U32(record, offsetof(Stamp, version));
  const uint32_t version = stated == 0 ? 1 : stated;
  auto at = [record](size_t offset) { return U32(record, offset); };
  const uint32_t kind = at(offsetof(Stamp, kind));

  bool two_plane = false;
  if (version >= 3 && (kind == kStampText || kind == kStampImage)) {
    bool no_memory = false;
    two_plane = TwoPlaneCapable(ctx, kind, &no_memory);
    if (no_memory) return Fail(ctx, kErrNoMemory);
  }
  if (!InList(kItmId_vdmWmKind, kind)) return kRefused;
  if (kind == kStampPattern &&
      (ApiGetLevel() < 3 || version < 2 || !ApiHasFunc1Bit0(ctx))) {
    return kRefused;
  }

  Text text;
  if ((kind == kStampText || kind == kStampPattern) &&
      !ReadText(record, offsetof(Stamp, text), sizeof(Stamp::text), &text)) {
    return kRefused;
  }
  const bool pattern_text = kind == kStampPattern && !text.empty();
  const bool text_like = kind == kStampText || pattern_text;
  const uint32_t position = at(offsetof(Stamp, position));
  const uint32_t opacity = at(offsetof(Stamp, opacity));
  const uint32_t page = at(offsetof(Stamp, pages));
  if ((kind == kStampText || kind == kStampImage || pattern_text) &&
      !InList(kItmId_wdmWmPosi, position)) {
    return kRefused;
  }
  if ((kind == kStampText || kind == kStampImage || kind == kStampOverlay || pattern_text) &&
      opacity > 1) {
    return kRefused;
  }
  if (page > 1) return kRefused;

  const uint32_t font_style = at(offsetof(Stamp, fontStyle));
  const uint32_t effect = at(offsetof(Stamp, effect));
  uint32_t color = at(offsetof(Stamp, color));
  const uint32_t density = at(offsetof(Stamp, density));
  const uint32_t size = at(offsetof(Stamp, size));
  const uint32_t angle = at(offsetof(Stamp, angle));
  Text font;
  if (text_like) {
    if (!InList(kItmId_wdmWmFontStyle, font_style) || !InList(kItmId_wdmWmEffect, effect)) {
      return kRefused;
    }
    if (kind == kStampText && two_plane && version >= 3) {
      // Two-plane text prints in the printer's own colour: the caller's record says so.
      color = 0;
      ApiPutRecordU32(record, offsetof(Stamp, color), 0);
    } else if (kind == kStampText && !InList(kItmId_wdmWmColor, color)) {
      return kRefused;
    }
    if (kind == kStampPattern && color != 0 && color != 4 && color != 5) return kRefused;
    if (density > 100) return kRefused;
    if (size < 6 || size > 999) return kRefused;
  }
  if (kind == kStampImage && (size < 30 || size > 999)) return kRefused;
  if (text_like) {
    if (angle > 359) return kRefused;
    if (kind == kStampText && text.empty()) return kRefused;
    if (!ReadText(record, offsetof(Stamp, fontName), sizeof(Stamp::fontName), &font) ||
        font.empty()) {
      return kRefused;
    }
    if (!FontInstalled(ctx, font.s)) return Fail(ctx, kErrFontMissing);
  }
  Text image;
  const bool has_image = kind == kStampImage || kind == kStampOverlay || kind == kStampPattern;
  if (has_image &&
      !ReadText(record, offsetof(Stamp, imageFile), sizeof(Stamp::imageFile), &image)) {
    return kind == kStampPattern ? kRefused : Fail(ctx, VRAXAPI_ERR_BAD_FILE);
  }
  if (kind == kStampImage || kind == kStampOverlay) {
    if (image.empty()) return kRefused;
    const int32_t file_kind = kind == kStampImage ? kApiJobFileBitmap : kApiJobFileOverlay;
    if (!ApiCheckJobFile(ctx, file_kind, image.s)) return Fail(ctx, VRAXAPI_ERR_BAD_FILE);
  }
  if (kind == kStampPattern && image.length > 32) return kRefused;
  if (text_like && position != 0 && position != 64 && angle != 0) return kRefused;

  uint32_t pitch = 0, text_pattern = 0, tile_pattern = 0, tile_color = 0, tile_density = 0,
           tile_mask = 0, tile_flags = 0, secret = 0;
  if (version >= 2) {
    pitch = at(offsetof(Stamp, linePitch));
    text_pattern = at(offsetof(Stamp, textPattern));
    tile_pattern = at(offsetof(Stamp, tilePattern));
    tile_color = at(offsetof(Stamp, tileColor));
    tile_density = at(offsetof(Stamp, tileDensity));
    tile_mask = at(offsetof(Stamp, tileMask));
    tile_flags = at(offsetof(Stamp, flags));
    secret = at(offsetof(Stamp, hiddenPattern));
  }
  if (pattern_text) {
    if (pitch > 999 || !InList(kItmId_wdmWmTextPattern, text_pattern) ||
        !InList(kItmId_wdmWmTilePattern, tile_pattern) ||
        !InList(kItmId_wdmWmTileColor, tile_color) || tile_density > 100 ||
        !InList(kItmId_wdmWmTileMask, tile_mask)) {
      return kRefused;
    }
  }
  if (kind == kStampPattern && !InList(kItmId_wdmWmSecretPattern, secret)) return kRefused;

  uint32_t plane_value = 0, order = 0;
  bool has_order = false;
  if (version >= 3 && (kind == kStampText || kind == kStampImage)) {
    plane_value = at(offsetof(Stamp, twoPlanePrint));
    order = at(offsetof(Stamp, order));
    if (two_plane && plane_value > 1) return kRefused;
    has_order = Present(ctx, kCapsStampOrder);
    if (has_order && order > 1) return kRefused;
  }

  // Written inside a transaction that is always cancelled: only stamp entry 256 changes, the
  // handle's own watermark settings (its texts included) stay as they were.
  if (!ItmPushSettings(ctx)) {
    ItmPopSettings(ctx, 1);  // a refused push is counted: its pop is still due
    return Fail(ctx, kErrNoMemory);
  }
  SetText(ctx, kItmId_wdmWmChar, "");
  SetText(ctx, kItmId_wdmWmImage, "");
  ItmSetValue(ctx, kItmId_vdmWmKind, kind);
  if (text_like) ItmSetValue(ctx, kItmId_wdmWmUnit, 0);
  if (kind == kStampText || kind == kStampImage || pattern_text) {
    ItmSetValue(ctx, kItmId_wdmWmPosi, position);
  }
  ItmSetValue(ctx, kItmId_wdmWmOpaque, opacity);
  ItmSetValue(ctx, kItmId_wdmWmPage, page);
  ItmSetValue(ctx, kItmId_wdmWmStartPage, 1);
  ItmSetValue(ctx, kItmId_wdmWmEndPage, 1);
  if (text_like) {
    ItmSetValue(ctx, kItmId_wdmWmFontStyle, font_style);
    ItmSetValue(ctx, kItmId_wdmWmEffect, effect);
    WriteStampColor(ctx, color, kItmId_wdmWmColor, kItmId_wdmWmColorR, kItmId_wdmWmColorG,
                    kItmId_wdmWmColorB);
    ItmSetValue(ctx, kItmId_wdmWmDensity, density);
    ItmSetValue(ctx, kItmId_wdmWmFontPoint, size);
  }
  if (kind == kStampImage) ItmSetValue(ctx, kItmId_wdmWmFontScale, size);
  if (text_like) {
    ItmSetValue(ctx, kItmId_wdmWmAngle, angle);
    SetText(ctx, kItmId_wdmWmChar, text.s);
    SetText(ctx, kItmId_wdmWmFontName, font.s);
  }
  if (has_image) SetText(ctx, kItmId_wdmWmImage, image.s);
  if (pattern_text) {
    ItmSetValue(ctx, kItmId_wdmWmLinePitch, pitch);
    ItmSetValue(ctx, kItmId_wdmWmTextPattern, text_pattern);
    ItmSetValue(ctx, kItmId_wdmWmTilePattern, tile_pattern);
    WriteStampColor(ctx, tile_color, kItmId_wdmWmTileColor, kItmId_wdmWmTileColorR,
                    kItmId_wdmWmTileColorG, kItmId_wdmWmTileColorB);
    ItmSetValue(ctx, kItmId_wdmWmTileDensity, tile_density);
    ItmSetValue(ctx, kItmId_wdmWmTileMask, tile_mask);
    ItmSetValue(ctx, kItmId_wdmWmTileRotate, (tile_flags & 1) ? 2 : 0);
  }
  if (kind == kStampPattern) {
    SetText(ctx, kItmId_wdmWmChar, text.s);
    ItmSetValue(ctx, kItmId_wdmWmSecretPattern, secret);
  }
  if (version >= 3 && (kind == kStampText || kind == kStampImage)) {
    if (two_plane) ItmSetValue(ctx, kItmId_wdmWMPrinterStamp2PlanePrint, plane_value);
    if (has_order) ItmSetValue(ctx, kItmId_wdmWMFuncSelectOrder, order);
  }
  const int saved = StgSaveStamp(ctx, kAppStamp);
  ItmPopSettings(ctx, 1);
  return saved ? kDone : kRefused;
}

// ---- Item 17: select a stamp ----

int32_t ApiSetStampSelection(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  if (ApiSwitchOffShortcut(ctx, record, kItmId_vdmFuncSelectWaterMark)) return kDone;
  const uint32_t on = U32(record, kApiSwitchOffset);
  const uint32_t value = U32(record, offsetof(ApiStatusRecord, value));
  if (value == static_cast<uint32_t>(kAppStamp)) {
    if (!ApiHasAppStamp(ctx)) return kRefused;
  } else {
    switch (CapsListHolds(ctx, kCapsWatermarkIds, value)) {
      case ListAnswer::kHolds:
        break;
      case ListAnswer::kNoMemory:
        return Fail(ctx, kErrNoMemory);
      default:
        return kRefused;
    }
  }
  ItmSetValue(ctx, kItmId_vdmWmID, value == static_cast<uint32_t>(kAppStamp) ? value : value - 1);
  ItmSetValue(ctx, kItmId_vdmFuncSelectWaterMark, on);
  return kDone;
}

// ---- Item 26: user id ----

int32_t ApiSetUserId(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  Text user_id;
  if (!ReadText(record, offsetof(JobType, userId), sizeof(JobType::userId), &user_id)) {
    return kRefused;
  }
  if (!user_id.empty() && !IsAlnum(user_id)) return kRefused;
  const uint32_t method = Stored(ctx, kItmId_vdmPrnMethod);
  if ((method == kMethodSecurity || method == kMethodProof) && user_id.empty()) return kRefused;
  SetText(ctx, kItmId_vdmUserID, user_id.s);
  ApiJcWriteItems(ctx, kJcUserId);
  return kDone;
}

// ---- Item 50: administrative commands ----

int32_t ApiSetDriverCommand(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  const uint32_t command = U32(record, offsetof(Info, selector));
  const uint32_t value = U32(record, offsetof(Info, u.v.value));
  const int32_t level = ApiGetLevel();
  if (command == kCmdUserCode) {
    if (level < 13) return kDone;
    if (!ApiIsPageControlUsable(ctx, kPageInitialSettings, kControlUserCode,
                                kApiControlNotGreyed)) {
      return kRefused;
    }
    if (!EnvCheckAdminAccess()) return Fail(ctx, kErrNotAdmin);
    Text code;
    if (!ReadText(record, offsetof(Info, text), sizeof(Info::text), &code)) return kRefused;
    if (code.empty() || code.length > kUserCodeMax) return kRefused;
    if (!IsDigits(code)) return Fail(ctx, kErrBadChar);
    // The code goes to the settings and the plug-in, never to printer data in clear; a clear
    // copy an earlier version left there is removed.
    if (!SetText(ctx, kItmId_vdmUserCode, code.s)) return kRefused;
    ApiJcWriteItems(ctx, kJcUserCode);
    if (ctx->printer) DeletePrinterDataW(ctx->printer, const_cast<LPWSTR>(kUserCodeValueName));
    return kDone;
  }
  if (command == kCmdStampCopy) {
    if (level < 12) return kDone;
    if (value == static_cast<uint32_t>(kAppStamp)) return kRefused;
    switch (CapsListHolds(ctx, kCapsWatermarkIds, value)) {
      case ListAnswer::kHolds:
        break;
      case ListAnswer::kNoMemory:
        return Fail(ctx, kErrNoMemory);
      default:
        return kRefused;
    }
    if (!ItmPushSettings(ctx)) {
      ItmPopSettings(ctx, 1);  // a refused push is counted: its pop is still due
      return Fail(ctx, kErrNoMemory);
    }
    SetText(ctx, kItmId_wdmWmChar, "");
    SetText(ctx, kItmId_wdmWmImage, "");
    StgSelectStamp(ctx, static_cast<int32_t>(value - 1));
    const int saved = StgSaveStamp(ctx, kAppStamp);
    ItmPopSettings(ctx, 1);
    return saved ? kDone : kRefused;
  }
  if (command >= kCmdRetiredFirst && command <= kCmdRetiredLast) {
    return level >= 12 ? Fail(ctx, kErrRetired) : kDone;
  }
  if (command == kCmdBindery) {
    if (level < 12) return kDone;
    if (!Valid(ctx, kItmId_vdmBindery, value)) return kRefused;
    ItmSetValue(ctx, kItmId_vdmBindery, value);
    return kDone;
  }
  if (command == kCmdTagTrace) {
    if (level < 10) return kDone;
    // Only the first 20 characters count: the rest of the field is never read.
    const char* field = static_cast<const char*>(record) + offsetof(Info, text);
    char tag[kTagTraceChars + 1] = {};
    std::memcpy(tag, field, kTagTraceChars);
    tag[strnlen(tag, kTagTraceChars)] = '\0';
    SetText(ctx, kItmId_vdmTagTrace, tag);
    return kDone;
  }
  return kDone;
}

// ---- Item 55: anti-copy pattern ----

int32_t ApiSetCopyProtect(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  auto at = [record](size_t offset) { return U32(record, offset); };
  const uint32_t mode = at(offsetof(CopyProtect, mode));
  if (mode == 0) {
    ItmSetValue(ctx, kItmId_vdmFuncSelectCopyProtect, 0);
    return kDone;
  }
  ItmSetValue(ctx, kItmId_vdmFuncSelectCopyProtect, 1);
  if (mode == 1) {
    ItmSetValue(ctx, kItmId_vdmCopyProtectFuncSelectCopyGuard, 1);
    SetText(ctx, kItmId_vdmCopyProtectChar, "");
    return kDone;
  }
  if (mode != 2 && mode != 3) return kRefused;

  const uint32_t color = at(offsetof(CopyProtect, color));
  const uint32_t density = at(offsetof(CopyProtect, density));
  const uint32_t tile_mask = at(offsetof(CopyProtect, tileMask));
  const uint32_t switch_pattern = at(offsetof(CopyProtect, switchPattern));
  if (mode == 2) {
    if (!Valid(ctx, kItmId_vdmCopyProtectColor, color) ||
        !Valid(ctx, kItmId_vdmCopyProtectDensity, density)) {
      return kRefused;
    }
    if (tile_mask != 0 && !Valid(ctx, kItmId_vdmCopyProtectTileMask, tile_mask)) return kRefused;
    if (switch_pattern > 1) return kRefused;
  }
  Text text, font;
  if (!ReadText(record, offsetof(CopyProtect, text), sizeof(CopyProtect::text), &text)) {
    return kRefused;
  }
  if (!ReadText(record, offsetof(CopyProtect, fontName), sizeof(CopyProtect::fontName), &font) ||
      font.empty()) {
    return kRefused;
  }
  if (!FontInstalled(ctx, font.s)) return Fail(ctx, kErrFontMissing);
  const uint32_t font_point = at(offsetof(CopyProtect, fontPoint));
  const uint32_t font_style = at(offsetof(CopyProtect, fontStyle));
  if (!InFeatureRange(ctx, kItmId_vdmCopyProtectFontPoint, font_point) ||
      !Valid(ctx, kItmId_vdmCopyProtectFontStyle, font_style)) {
    return kRefused;
  }
  const uint32_t position = at(offsetof(CopyProtect, position));
  const bool repeat = position == 64;
  if (!repeat && !Valid(ctx, kItmId_vdmCopyProtectPosi, position)) return kRefused;
  const uint32_t pitch = at(offsetof(CopyProtect, linePitch));
  const uint32_t reversed = at(offsetof(CopyProtect, reversed));
  const uint32_t angle = at(offsetof(CopyProtect, angle));
  if (repeat && (!InFeatureRange(ctx, kItmId_vdmCopyProtectLinePitch, pitch) || reversed > 1)) {
    return kRefused;
  }
  const bool angled = repeat || position == 0;
  if (angled && !InFeatureRange(ctx, kItmId_vdmCopyProtectAngle, angle)) return kRefused;
  const uint32_t outline = at(offsetof(CopyProtect, outline));
  if (outline != 0 && outline != 3 && outline != 255) return kRefused;

  ItmSetValue(ctx, kItmId_vdmCopyProtectFuncSelectCopyGuard, mode == 3 ? 1 : 0);
  SetText(ctx, kItmId_vdmCopyProtectChar, text.s);
  if (mode == 2) {
    ItmSetValue(ctx, kItmId_vdmCopyProtectColor, color);
    ItmSetValue(ctx, kItmId_vdmCopyProtectDensity, density);
    if (tile_mask != 0) {
      ItmSetValue(ctx, kItmId_vdmCopyProtectFuncSelectMaskPattern, 1);
      ItmSetValue(ctx, kItmId_vdmCopyProtectTileMask, tile_mask);
    } else {
      ItmSetValue(ctx, kItmId_vdmCopyProtectFuncSelectMaskPattern, 0);
    }
    ItmSetValue(ctx, kItmId_vdmCopyProtectFuncSelectSwitchPattern, switch_pattern);
  }
  if (outline == 255) {
    ItmSetValue(ctx, kItmId_vdmCopyProtectFuncSelectWhiteBackground, 1);
    ItmSetValue(ctx, kItmId_vdmCopyProtectFuncSelectOutline, 0);
  }
  if (repeat) {
    ItmSetValue(ctx, kItmId_vdmCopyProtectFuncSelectRepeat, 1);
    ItmSetValue(ctx, kItmId_vdmCopyProtectFuncSelectReverse, reversed);
    ItmSetValue(ctx, kItmId_vdmCopyProtectLinePitch, pitch);
  } else {
    ItmSetValue(ctx, kItmId_vdmCopyProtectPosi, position);
    ItmSetValue(ctx, kItmId_vdmCopyProtectFuncSelectRepeat, 0);
  }
  ItmSetValue(ctx, kItmId_vdmCopyProtectAngle, angled ? angle : 0);
  if (outline == 3) {
    ItmSetValue(ctx, kItmId_vdmCopyProtectFuncSelectOutline, 1);
    ItmSetValue(ctx, kItmId_vdmCopyProtectFuncSelectWhiteBackground, 0);
  } else if (outline == 0) {
    ItmSetValue(ctx, kItmId_vdmCopyProtectFuncSelectOutline, 0);
    ItmSetValue(ctx, kItmId_vdmCopyProtectFuncSelectWhiteBackground, 0);
  }
  SetText(ctx, kItmId_vdmCopyProtectChar, text.s);
  SetText(ctx, kItmId_vdmCopyProtectFontName, font.s);
  ItmSetValue(ctx, kItmId_vdmCopyProtectFontPoint, font_point);
  ItmSetValue(ctx, kItmId_vdmCopyProtectFontStyle, font_style);
  return kDone;
}

// ---- Item 56: apply a stored preset ----

int32_t ApiSetStoredPreset(DriverContext* ctx, uint32_t id, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  // Version 1 carries no preset number.
  if (U32(record, offsetof(VRAXAPI_PRESET_RECORD, version)) < 2) return kRefused;
  if (!ApiCheckSetLevel(ctx, id, record)) return kRefused;
  const auto number =
      static_cast<int32_t>(U32(record, offsetof(VRAXAPI_PRESET_RECORD, presetNumber)));
  // Only the entries the preset list can apply: a number past them would apply nothing.
  if (number < 1 || number > StgGetPresetCount(ctx) || number > kStgPresetEntries) {
    return kRefused;
  }
  ItmSetValue(ctx, kItmId_vdmPresetNo, static_cast<uint64_t>(number - 1));
  StgApplyPreset(ctx, number - 1);
  // An entry whose file could not be loaded (missing, outside the data folders, of another
  // driver) applied nothing: not a success.
  if (StgGetFileResult(ctx) != kStgFileOk) return kRefused;
  ExcSaveWdmItems(ctx);
  return kDone;
}

// ---- Item 59: authentication user name and password ----

int32_t ApiSetAuthentication(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  if (!Present(ctx, kCapsAuthMode)) return kRefused;
  const int32_t name_max = AskCaps(ctx, kCapsUserNameLength, nullptr);
  const int32_t password_max = AskCaps(ctx, kCapsPasswordLength, nullptr);
  if (!Answers(name_max) || !Answers(password_max)) return kRefused;
  // Changing the printer's credentials is an administrator's task, as the mode is.
  if (!EnvCheckAdminAccess()) return Fail(ctx, kErrNotAdmin);

  Text name, password;
  if (!ReadText(record, offsetof(Auth, userName), sizeof(Auth::userName), &name)) {
    return kRefused;
  }
  // Never longer than the setting holds: a cut name or password would be another one.
  const size_t name_limit = static_cast<size_t>(name_max > 0 ? name_max : 0);
  if (name.empty() || name.length > name_limit ||
      name.length >= ItemCapacity(ctx, kItmId_wdmAuthenticationUserName)) {
    return kRefused;
  }
  if (!SingleByteTextAllowed(name, 1)) return Fail(ctx, kErrBadChar);

  // The mode as a read of item 59 reports it, from its read handler: no nested call that
  // would reopen the printer or touch the last error.
  VRAXAPI_AUTH_RECORD current = {};
  ApiGetAuthentication(ctx, VRAXAPI_STATUS_AUTHENTICATION, &current, 1);
  if (!ReadText(record, offsetof(Auth, password), sizeof(Auth::password), &password)) {
    return kRefused;
  }
  if (ApiGetLevel() == 12 && current.mode == 2 && password.empty()) return kRefused;
  const size_t password_limit = static_cast<size_t>(password_max > 0 ? password_max : 0);
  if (password.length > password_limit ||
      password.length >= ItemCapacity(ctx, kItmId_wdmAuthenticationPassword)) {
    return kRefused;
  }
  if (!SingleByteTextAllowed(password, 2)) return Fail(ctx, kErrBadChar);

  SetText(ctx, kItmId_wdmAuthenticationUserName, name.s);
  SetText(ctx, kItmId_wdmAuthenticationPassword, password.s);
  ApiJcWriteItems(ctx, kJcAuthUser | kJcAuthPassword);
  return kDone;
}

// ---- Item 60: authentication mode and network key ----

int32_t ApiSetNetworkKey(DriverContext* ctx, uint32_t, void* record, uint8_t*, int32_t) {
  if (!ctx || !record) return kRefused;
  const int32_t offered = AskCaps(ctx, kCapsAuthentication, nullptr);
  if (!Answers(offered)) return kRefused;
  if (!EnvCheckAdminAccess()) return Fail(ctx, kErrNotAdmin);
  const uint32_t mode = U32(record, offsetof(NetworkKey, mode));
  if (mode > 2 || (mode == 2 && offered < 2)) return kRefused;

  Text key;
  if (mode == 2) {
    const char* field = static_cast<const char*>(record) + offsetof(NetworkKey, networkKey);
    for (size_t i = 0; i < sizeof(NetworkKey::networkKey) && field[i]; ++i) {
      // The 33rd character ends the test: too long, whatever it is.
      if (i == kNetworkKeyMax) return kRefused;
      const auto byte = static_cast<unsigned char>(field[i]);
      if (IsDBCSLeadByte(byte) || byte < 0x20 || byte > 0x7E) return Fail(ctx, kErrBadChar);
    }
    if (!ReadText(record, offsetof(NetworkKey, networkKey), kNetworkKeyMax + 1, &key)) {
      return kRefused;
    }
  }

  SettingItem* on_row = ItmFindById(ctx, kItmId_vdmPrnFuncAuthenticationMode);
  SettingItem* secure_row = ItmFindById(ctx, kItmId_vdmPrnFuncAuthenticationSecureMode);
  if (!on_row || !secure_row) return kRefused;
  const uint64_t old_on = ItmGetItemValue(ctx, on_row);
  const uint64_t old_secure = ItmGetItemValue(ctx, secure_row);
  ItmSetItemValue(ctx, on_row, mode != 0 ? 1 : 0);
  ItmSetItemValue(ctx, secure_row, mode == 2 ? 1 : 0);
  if (!StgWriteItemToPrinterData(ctx->printer, ctx, on_row)) {
    ItmSetItemValue(ctx, on_row, old_on);
    ItmSetItemValue(ctx, secure_row, old_secure);
    return kRefused;
  }
  if (!StgWriteItemToPrinterData(ctx->printer, ctx, secure_row)) {
    ItmSetItemValue(ctx, on_row, old_on);
    ItmSetItemValue(ctx, secure_row, old_secure);
    StgWriteItemToPrinterData(ctx->printer, ctx, on_row);
    return kRefused;
  }
  if (mode == 2) {
    SetText(ctx, kItmId_wdmAuthenticationNetworkKey, key.s);
    ApiJcWriteItems(ctx, kJcNetworkKey);
  }
  return kDone;
}
