// The colour-matching module in every build: the user's colour-profile list in the settings
// ini, the profile being edited (WorkBlock), the ICC header check, the selections that name a
// profile, the window-less built-in functions 111-124, events 15, 16, 36, 56, 58 and the Judge
// hooks 1291-1293. The list has no copy in memory: every operation reads and writes the ini.
// Never calls the page engine's window code; the page functions live in
// ui64/pages/pg_color_profile_page.cpp.
#include "ui64/pages/common/pg_color_profiles.h"

#include <cstring>
#include <mutex>

#include "common/base/context.h"
#include "common/items/dm_validate.h"
#include "common/items/dm_values.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_paths.h"
#include "common/store/stg_quality.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "vxp/commctrl.h"
#include "vxp/file.h"
#include "vxp/text.h"
#include "vxp/user.h"

// The profile texts are written into the work block's buffers with this module's bound.
static_assert(kPgProfileTextChars == kWorkCmmTextChars);

namespace {

// Keeps a list of colour profiles per display language in the settings ini and answers the
// engine's calls about it. The count, default and maximum are keys of the language section, while
// each profile's name and path sit in a section of their own, named from index and language. The
// work block's two texts carry an entry between dialog and ini: loading fills them, saving writes
// them out, and deleting moves entries through them, so their earlier content is lost. Settings
// refer to a profile by position, so a shorter list can leave them pointing past its end, which
// the colour-matching event repairs. The only mutable state shared by the process is the locked
// cache of header checks.
constexpr const WCHAR* kKeyCount = u"CmmCount";
constexpr const WCHAR* kKeyDefault = u"CmmDefault";
constexpr const WCHAR* kKeyMax = u"CmmMax";
constexpr const WCHAR* kKeyName = u"vdmColorMatchingMode";
constexpr const WCHAR* kKeyPath = u"wdmColorProfilePath";
// Used when the language section has no such key. It is a number of profiles, not an index: the
// first four places, 0 to 3, count as the default ones.
constexpr int32_t kDefaultDefault = 4;
// Sixteen profiles fill the option range in the header exactly: index 15 is option 580 and stored
// value 215.
constexpr int32_t kDefaultMax = 16;
constexpr int kSectionChars = 64;

// The four colour-matching settings: all objects, text, lines, images (the order of the
// WorkBlock save bytes and of built-ins 114-117 and 118-121).
constexpr uint32_t kMatchingItems[4] = {kItmId_vdmColorMatchingMode, kItmId_wdmColorMatchingText,
                                        kItmId_wdmColorMatchingLine, kItmId_wdmColorMatchingImage};
// Follows the four value bytes. Bit i tells that byte i was saved, so a saved value of 0 differs
// from one never saved.
constexpr int kSaveMaskByte = 4;

// Built-in functions of the list.
constexpr uint16_t kFuncAdd = 111;
constexpr uint16_t kFuncDelete = 112;
constexpr uint16_t kFuncSaveSelected = 113;
constexpr uint16_t kFuncLoadFirst = 114;   // .. 117
constexpr uint16_t kFuncSaveFirst = 118;   // .. 121
constexpr uint16_t kFuncSaveAndRefresh = 122;
constexpr uint16_t kFuncAddAndSelect = 123;
constexpr uint16_t kFuncLoadForObject = 124;

// The ICC header signatures the profile check compares, in this order.
struct HeaderField {
  // Counted in bytes from the start of the file. Four bytes are compared there, so the largest
  // offset, 48, sets the 52 bytes that must be read.
  int offset;
  char text[5];
};
// The blank in "RGB " is part of the signature. A new field beyond offset 48 would need a larger
// kPgProfileHeaderBytes, because the check compares inside that buffer without testing the offset.
constexpr HeaderField kHeaderFields[] = {
    {4, "VCMS"}, {12, "prtr"}, {20, "RGB "}, {36, "acsp"}, {48, "KELD"},
};

// The density sample and its scroll bars, which show their value reversed.
constexpr uint16_t kCtlDensitySample = 3039;
constexpr uint16_t kDensityBars[] = {3032, 3035, 3038};
// Pairs a picture placed in the sample with the setting whose shown value picks its colour
// adjustment.
struct DensityElement {
  uint64_t element;
  uint32_t item;
};
constexpr DensityElement kDensityElements[] = {
    {6990, kItmId_vdmTonerSaveDensityImage},
    {6982, kItmId_vdmTonerSaveDensityText},
    {7668, kItmId_vdmTonerSaveDensityLine},
};
// Colour adjustment of the density shown values 0, 1, 2.
constexpr uint64_t kDensityAdjust[] = {25, 13, 0};

// Judge hooks.
constexpr uint16_t kJudgeDefaultProfile = 1291;
constexpr uint16_t kJudgeListFull = 1292;
constexpr uint16_t kJudgeFileAccepted = 1293;

// Folds a missing context, a null path and an empty path into null, so callers need one test
// before they touch the ini.
const WCHAR* Ini(DriverContext* ctx) {
  const WCHAR* ini = ctx ? EnvGetSettingsIniPath(ctx) : nullptr;
  return ini && ini[0] ? ini : nullptr;
}

const WCHAR* Language(DriverContext* ctx) {
  const WCHAR* section = ctx ? EnvGetLanguageSectionName(ctx) : nullptr;
  return section && section[0] ? section : nullptr;
}

// The section is the current display language, so switching the language switches to another list
// with its own count and limits. The default is returned both for an absent key and when there is
// no ini or language at all.
int32_t LanguageInt(DriverContext* ctx, const WCHAR* key, int32_t def) {
  const WCHAR* ini = Ini(ctx);
  const WCHAR* section = Language(ctx);
  if (!ini || !section) return def;
  return static_cast<int32_t>(EnvIniGetInt(section, key, def, ini));
}

bool WriteInt(const WCHAR* section, const WCHAR* key, int32_t value, const WCHAR* ini) {
  // Sixteen characters hold the longest value, -2147483648, which needs twelve with its
  // terminator.
  WCHAR text[16];
  return VxpFormatW(text, 16, u"%d", value) >= 0 &&
         EnvIniWriteString(section, key, text, ini) != 0;
}

// The target must have room for kPgProfileTextChars characters, since only the source is measured.
// At most 260 are copied, which leaves the last place for the terminator, and a null source
// empties the target.
void CopyText(WCHAR* to, const WCHAR* from) {
  VxpWcsCopyN(to, kPgProfileTextChars, from ? from : u"", kPgProfileTextChars - 1);
}

ControlDesc* PageControl(DriverContext* ctx, uint16_t page_id, uint16_t control_id) {
  PageDesc* page = UiFindPage(ctx, page_id);
  // A null page would search every page.
  return page == nullptr ? nullptr : UiFindControl(ctx, page, control_id);
}

SettingItem* ComboRow(DriverContext* ctx) {
  ControlDesc* combo = PgGetCmmProfileCombo(ctx);
  if (!combo) return nullptr;
  // A control already bound to its setting row gives it directly; otherwise the row is looked up
  // by the control's number, where 0 means that it has none.
  if (combo->row) return const_cast<SettingItem*>(combo->row);
  return combo->uiNumber ? ItmFindByUiNumber(ctx, static_cast<uint16_t>(combo->uiNumber))
                         : nullptr;
}

// The setting that holds the current object's colour-matching selection; -1 when the adjust
// object is none of text, lines, images. 0 all objects, else 1-3.
int CurrentObjectSlot(DriverContext* ctx) {
  if (ItmGetValue(ctx, kItmId_vdmAdjustMode, nullptr) == 0) return 0;
  const uint64_t object = ItmGetValue(ctx, kItmId_vdmAdjustObject, nullptr);
  // Shifts objects 0, 1, 2 to slots 1, 2, 3, because slot 0 belongs to the all-objects setting.
  // The value is unsigned, so one upper bound is enough to reject everything else.
  return object <= 2 ? static_cast<int>(object) + 1 : -1;
}

// A value that selects a user profile the list no longer holds.
bool NamesMissingProfile(uint64_t value, int32_t count) {
  // The first test must come first: the subtraction is unsigned, and a built-in value such as 3
  // would wrap to a huge number and look missing. With five profiles 204 is still valid, while 205
  // gives 5 and is missing.
  return value >= static_cast<uint64_t>(kPgProfileValueBase) &&
         value - kPgProfileValueBase >= static_cast<uint64_t>(count);
}

// ---- Header check cache ----

struct CheckEntry {
  WCHAR path[kPgProfileTextChars];
  // Time and size are compared together with the path, so a file rewritten under the same name no
  // longer matches its old entry.
  FILETIME written;
  DWORD size;
  int answer;
  bool used;
};
constexpr int kCheckEntries = 8;
std::mutex g_checkLock;
CheckEntry g_checks[kCheckEntries];   // guarded by g_checkLock
// The slot written next. It runs round the array, so a ninth answer replaces the oldest one.
int g_checkNext = 0;                  // guarded by g_checkLock

}  // namespace

// ---- The list ----

ControlDesc* PgGetCmmFileEdit(DriverContext* ctx) {
  return PageControl(ctx, kPgPageCmmAdd, kPgCtlCmmFile);
}

ControlDesc* PgGetCmmNameEdit(DriverContext* ctx) {
  return PageControl(ctx, kPgPageCmmAdd, kPgCtlCmmName);
}

ControlDesc* PgGetCmmProfileCombo(DriverContext* ctx) {
  return PageControl(ctx, kPgPageCmmMode, kPgCtlCmmCombo);
}

int32_t PgGetColorProfileCount(DriverContext* ctx) { return LanguageInt(ctx, kKeyCount, 0); }

int32_t PgGetColorProfileDefault(DriverContext* ctx) {
  return LanguageInt(ctx, kKeyDefault, kDefaultDefault);
}

int32_t PgGetColorProfileMax(DriverContext* ctx) { return LanguageInt(ctx, kKeyMax, kDefaultMax); }

bool PgSetColorProfileCount(DriverContext* ctx, int32_t count) {
  const WCHAR* ini = Ini(ctx);
  const WCHAR* section = Language(ctx);
  return ini && section && WriteInt(section, kKeyCount, count, ini);
}

// The index and language are joined without a separator: index 2 with a language section named
// English gives ColorMatching2English. Callers test the first character of the result, so every
// failure has to leave the buffer empty.
WCHAR* PgFormatColorProfileSection(DriverContext* ctx, WCHAR* buffer, size_t capacity,
                                   int32_t index) {
  if (!buffer || capacity == 0) return buffer;
  buffer[0] = 0;
  const WCHAR* language = Language(ctx);
  if (!language || VxpFormatW(buffer, capacity, u"ColorMatching%d%s", index, language) < 0) {
    // A cut name could address some other section, so a text that does not fit is dropped whole.
    buffer[0] = 0;
  }
  return buffer;
}

WCHAR* PgGetCurrentProfileName(DriverContext* ctx) {
  return ctx && ctx->work ? ctx->work->cmmProfileName : nullptr;
}

WCHAR* PgGetCurrentProfilePath(DriverContext* ctx) {
  return ctx && ctx->work ? ctx->work->cmmProfilePath : nullptr;
}

void PgSetCurrentProfileTexts(DriverContext* ctx, const WCHAR* name, const WCHAR* path) {
  if (!ctx || !ctx->work) return;
  CopyText(ctx->work->cmmProfileName, name);
  CopyText(ctx->work->cmmProfilePath, path);
}

void PgReadColorProfileEntry(DriverContext* ctx, int32_t index) {
  if (!ctx || !ctx->work) return;
  if (index < 0) {
    PgSetCurrentProfileTexts(ctx, nullptr, nullptr);
    return;
  }
  // Because of this fallback a deletion must lower the count last. With five profiles, lowering it
  // to 4 first would make the read of index 4 bring in profile 0 instead of the last one.
  if (index >= PgGetColorProfileCount(ctx)) index = 0;
  WCHAR section[kSectionChars];
  const WCHAR* ini = Ini(ctx);
  if (!ini || !PgFormatColorProfileSection(ctx, section, kSectionChars, index)[0]) {
    PgSetCurrentProfileTexts(ctx, nullptr, nullptr);
    return;
  }
  EnvIniGetString(section, kKeyName, u"", ctx->work->cmmProfileName, kPgProfileTextChars, ini);
  EnvIniGetString(section, kKeyPath, u"", ctx->work->cmmProfilePath, kPgProfileTextChars, ini);
}

// The texts have no setting items to be bound to, so loading before the page exists is the
// same read.
void PgLoadColorProfileEntry(DriverContext* ctx, int32_t index) {
  PgReadColorProfileEntry(ctx, index);
}

bool PgSaveColorProfileEntry(DriverContext* ctx, int32_t index) {
  if (!ctx || !ctx->work || index < 0 || index >= PgGetColorProfileCount(ctx)) return false;
  WCHAR section[kSectionChars];
  const WCHAR* ini = Ini(ctx);
  if (!ini || !PgFormatColorProfileSection(ctx, section, kSectionChars, index)[0]) return false;
  // A refused name leaves the entry whole rather than pairing its name with another path.
  return EnvIniWriteString(section, kKeyName, ctx->work->cmmProfileName, ini) != 0 &&
         EnvIniWriteString(section, kKeyPath, ctx->work->cmmProfilePath, ini) != 0;
}

// Closes the gap by copying each later entry one place down. Deleting index 2 of 5 copies 3 to 2
// and 4 to 3, then sets the count to 4; deleting the last entry copies nothing. Afterwards the
// current texts hold the last entry moved, not what was being edited.
bool PgDeleteColorProfileEntry(DriverContext* ctx, int32_t index) {
  const int32_t count = PgGetColorProfileCount(ctx);
  if (!ctx || !ctx->work || index < 0 || index >= count) return false;
  for (int32_t k = index; k <= count - 2; ++k) {
    PgReadColorProfileEntry(ctx, k + 1);
    // Lowering the count after a failed move would drop the profile that did not move.
    if (!PgSaveColorProfileEntry(ctx, k)) return false;
  }
  return PgSetColorProfileCount(ctx, count - 1);
}

int PgReadColorProfileName(DriverContext* ctx, int32_t index, WCHAR* buffer, int capacity) {
  if (!buffer || capacity < 1) return 0;
  buffer[0] = 0;
  // An index past the end gives an empty name here, without the fallback to profile 0 that
  // PgReadColorProfileEntry has, so a combo or string never shows the wrong profile's name.
  if (index < 0 || index >= PgGetColorProfileCount(ctx)) return 0;
  WCHAR section[kSectionChars];
  const WCHAR* ini = Ini(ctx);
  if (!ini || !PgFormatColorProfileSection(ctx, section, kSectionChars, index)[0]) return 0;
  // Offers the ini read no more than the length of a profile text, even when the caller's buffer
  // is larger.
  const int room = capacity < kPgProfileTextChars ? capacity : kPgProfileTextChars;
  return static_cast<int>(EnvIniGetString(section, kKeyName, u"", buffer, room, ini));
}

int PgAddColorProfile(DriverContext* ctx) {
  if (!ctx || !ctx->work) return 0;
  const int32_t count = PgGetColorProfileCount(ctx);
  // The maximum is compared with the old count, which is also the index the new profile gets: with
  // a maximum of 16, index 15 is the last that can be added.
  if (count >= PgGetColorProfileMax(ctx)) {
    EnvWarningBox(ctx, nullptr, kPgStrProfileListFull);
    return 0;
  }
  // The count goes first so the save below finds the new index inside the list; a failed save
  // puts it back, so the list never counts a blank profile.
  if (!PgSetColorProfileCount(ctx, count + 1)) return 0;
  if (!PgSaveColorProfileEntry(ctx, count)) {
    PgSetColorProfileCount(ctx, count);
    return 0;
  }
  return 1;
}

// ---- Selections ----

int32_t PgProfileIndexFromValue(DriverContext* ctx, int64_t value) {
  // The difference is signed, so a built-in value such as 7 gives -193 and is refused by the lower
  // bound, while 203 gives index 3.
  const int64_t index = value - kPgProfileValueBase;
  return index >= 0 && index < PgGetColorProfileCount(ctx) ? static_cast<int32_t>(index) : -1;
}

int32_t PgGetItemProfileIndex(DriverContext* ctx, uint32_t item_id) {
  SettingItem* row = nullptr;
  const uint64_t value = ItmGetValue(ctx, item_id, &row);
  // A row left null means the item was not found, and the value returned with it is then not
  // interpreted.
  return row ? PgProfileIndexFromValue(ctx, static_cast<int64_t>(value)) : -1;
}

int32_t PgGetSelectedProfileIndex(DriverContext* ctx) {
  SettingItem* row = ComboRow(ctx);
  if (!row) return -1;
  // Works on the shown value, as PgSelectColorProfile does when it writes, so the two agree with
  // each other; PgGetItemProfileIndex reads the stored value instead.
  return PgProfileIndexFromValue(ctx, static_cast<int64_t>(ItmGetItemShownValue(ctx, row)));
}

void PgSelectColorProfile(DriverContext* ctx, int32_t index) {
  SettingItem* row = ComboRow(ctx);
  if (!row) return;
  if (index >= 0 && index < PgGetColorProfileCount(ctx)) {
    ItmSetItemShownValue(ctx, row, static_cast<uint64_t>(kPgProfileValueBase + index));
    return;
  }
  ControlDesc* combo = PgGetCmmProfileCombo(ctx);
  // CB_GETCOUNT answers CB_ERR, which is -1, on failure, so the test for zero or less covers both
  // an empty combo and a failed message.
  if (!combo || !combo->window || SendMessageW(combo->window, CB_GETCOUNT, 0, 0) <= 0) return;
  const LRESULT first = SendMessageW(combo->window, CB_GETITEMDATA, 0, 0);
  // CB_ERR converted to unsigned would be stored as an enormous value, so a failed read leaves the
  // selection as it was.
  if (first != CB_ERR) ItmSetItemShownValue(ctx, row, static_cast<uint64_t>(first));
}

void PgSaveColorMatchingItem(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  const int slot = CurrentObjectSlot(ctx);
  if (slot < 0) return;
  uint8_t* save = ctx->work->colorMatchingSave;
  // One byte is enough for a profile selection up to index 55, because 200 + 55 is 255.
  save[slot] = static_cast<uint8_t>(ItmGetValue(ctx, kMatchingItems[slot], nullptr));
  // Bits add up over several calls. Saving the lines setting, slot 2, sets bit value 4 and keeps
  // the marks of objects saved earlier.
  save[kSaveMaskByte] = static_cast<uint8_t>(save[kSaveMaskByte] | (1u << slot));
}

// The replacement values come from the user quality entry itself: it is applied for a moment, its
// four selections are read, and everything is rolled back before any setting is changed for good.
// Selections that still name an existing profile, or a built-in value below 200, keep what they
// have.
void PgFixColorMatchingItems(DriverContext* ctx) {
  if (!ctx || !ctx->work) return;
  const int32_t entry = DmGetUserMacroIndex(ctx);
  // Without a user entry in use there is no source for replacement values, so nothing is repaired.
  if (entry < 0) return;
  uint64_t current[4];
  // Has to be read before the entry is applied, which changes these same items.
  for (int i = 0; i < 4; ++i) current[i] = ItmGetValue(ctx, kMatchingItems[i], nullptr) & 0xFF;

  // What the entry gives, read inside a cancelled transaction.
  uint64_t from_entry[4];
  // Without a transaction to cancel the entry is not applied at all.
  if (!ItmPushSettings(ctx)) {
    ItmPopSettings(ctx, 1);
    return;
  }
  // The order matters: the snapshot precedes the applied entry, the values are read while it is in
  // force, and the pop and the restore then undo it. Reading after the pop would return the
  // current selections again.
  SettingItemTable* snapshot = ItmSnapshotItemTable(ctx);
  StgApplyQualityVsq(ctx, entry);
  for (int i = 0; i < 4; ++i) from_entry[i] = ItmGetValue(ctx, kMatchingItems[i], nullptr) & 0xFF;
  ItmPopSettings(ctx, 1);
  ItmRestoreItemTable(ctx, snapshot);

  const int32_t count = PgGetColorProfileCount(ctx);
  for (int i = 0; i < 4; ++i) {
    // Runs after the rollback, so the repaired value is not undone with it. With four profiles
    // left, a selection of 204 takes the entry's value, while 203 stays.
    if (NamesMissingProfile(current[i], count)) ItmSetValue(ctx, kMatchingItems[i], from_entry[i]);
  }
}

int32_t PgCollectProfileComboEntries(DriverContext* ctx, const PgProfileOption* options,
                                     int32_t option_count, PgProfileComboEntry* entries,
                                     int32_t capacity) {
  if (!options || !entries || capacity <= 0) return 0;
  const int32_t count = PgGetColorProfileCount(ctx);
  const int32_t max = PgGetColorProfileMax(ctx);
  int32_t written = 0;
  for (int32_t i = 0; i < option_count && written < capacity; ++i) {
    const uint32_t id = options[i].optionId;
    if (id == 0) break;
    // The sum is made in 64 bits, so a very large CmmMax in the ini cannot wrap it. With CmmMax at
    // 2, option 567 is no longer a profile and follows the offered flag like an ordinary option.
    const bool profile = id >= kPgProfileOptionFirst &&
                         static_cast<int64_t>(id) < static_cast<int64_t>(kPgProfileOptionFirst) + max;
    if (!profile && !options[i].offered) continue;
    PgProfileComboEntry& entry = entries[written];
    entry.optionId = id;
    entry.text[0] = 0;
    if (profile) {
      const auto index = static_cast<int32_t>(id - kPgProfileOptionFirst);
      // The list is shorter than the model's profile options: the rest are not offered.
      if (index >= count) break;
      // Straight from the ini: filling the combo must not change the profile being edited.
      PgReadColorProfileName(ctx, index, entry.text, kPgProfileTextChars);
    } else {
      UiLoadString(ctx, id, entry.text, kPgProfileTextChars, 1);
    }
    // Reached only for entries that were filled, so skipped options leave no gaps in the array.
    ++written;
  }
  return written;
}

// ---- The header check ----

int PgIsValidColorProfile(const WCHAR* path) {
  if (!path || !path[0]) return 0;
  // A name cut to fit, or with characters the code page cannot hold, would name another file.
  constexpr int kAnsiBytes = 260;
  char ansi[kAnsiBytes] = {};
  // Leaves room for the terminator. Where characters take two bytes in the code page the name may
  // still not fit, which the comparison after the round trip catches.
  if (VxpWcsLen(path) >= static_cast<size_t>(kAnsiBytes)) return 0;
  // _lopen takes an ANSI name, so the path is converted and turned back, and the file is opened
  // only if the result equals the original text.
  EnvWideToAnsi(ansi, sizeof ansi, path, kAnsiBytes);
  WCHAR back[kAnsiBytes] = {};
  EnvAnsiToWide(back, kAnsiBytes, ansi, kAnsiBytes);
  if (!ansi[0] || VxpWcsCmp(back, path) != 0) return 0;

  const HFILE file = _lopen(ansi, OF_READ);
  if (file == HFILE_ERROR) return 0;
  uint8_t header[kPgProfileHeaderBytes] = {};
  const UINT got = _lread(file, header, sizeof header);
  _lclose(file);
  // A short read means the file ends inside the header, and a failed one returns HFILE_ERROR;
  // neither equals 52.
  if (got != sizeof header) return 0;
  for (const HeaderField& field : kHeaderFields) {
    if (std::memcmp(header + field.offset, field.text, 4) != 0) return 0;
  }
  return 1;
}

// The lock is not held while the file is opened, so a slow drive does not block other callers. Two
// threads may therefore check the same file at once and each store the answer.
int PgIsValidColorProfileCached(const WCHAR* path) {
  if (!path || !path[0] || VxpWcsLen(path) >= static_cast<size_t>(kPgProfileTextChars)) return 0;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // The time and size are taken before the content is read. If the file changes in between, the
  // entry carries the old stamp and the next call checks again. A file that is missing is not
  // remembered, so it is noticed as soon as it appears.
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
  {
    std::lock_guard<std::mutex> hold(g_checkLock);
    for (const CheckEntry& e : g_checks) {
      if (e.used && e.size == data.nFileSizeLow &&
          e.written.dwLowDateTime == data.ftLastWriteTime.dwLowDateTime &&
          e.written.dwHighDateTime == data.ftLastWriteTime.dwHighDateTime &&
          VxpWcsCmp(e.path, path) == 0) {
        return e.answer;
      }
    }
  }
  const int answer = PgIsValidColorProfile(path);
  std::lock_guard<std::mutex> hold(g_checkLock);
  CheckEntry& e = g_checks[g_checkNext];
  g_checkNext = (g_checkNext + 1) % kCheckEntries;
  VxpWcsCopy(e.path, kPgProfileTextChars, path);
  e.written = data.ftLastWriteTime;
  e.size = data.nFileSizeLow;
  e.answer = answer;
  e.used = true;
  return answer;
}

void PgClearColorProfileCheckCache() {
  std::lock_guard<std::mutex> hold(g_checkLock);
  for (CheckEntry& e : g_checks) e.used = false;
  g_checkNext = 0;
}

// ---- Module hooks ----

int PgColorProfileBuiltInFunc(DriverContext* ctx, uint16_t number, void*) {
  if (number < kPgFuncProfileListFirst || number > kPgFuncProfileListLast) return 0;
  if (!ctx || !ctx->work) return 1;
  switch (number) {
    case kFuncAdd:
      PgAddColorProfile(ctx);
      break;
    case kFuncDelete: {
      // Taken before the deletion, because the selected value is checked against the count, and
      // the last profile would no longer be found once the count drops.
      const int32_t index = PgGetSelectedProfileIndex(ctx);
      PgDeleteColorProfileEntry(ctx, index);
      // Needed only when the last profile went: index 4 of 5 now equals the count of 4, so the
      // first combo entry is selected. After deleting index 1 the value 201 stays and names the
      // profile that moved into its place.
      if (index >= PgGetColorProfileCount(ctx)) PgSelectColorProfile(ctx, -1);
      PgSaveColorMatchingItem(ctx);
      // The event hook below answers this with PgFixColorMatchingItems, so it must follow the
      // deletion to see the new count.
      UiRaiseUcfEvent(ctx, kUcfEvColorMatchingChanged, nullptr);
      break;
    }
    case kFuncSaveSelected:
      PgSaveColorProfileEntry(ctx, PgGetSelectedProfileIndex(ctx));
      break;
    case kFuncSaveAndRefresh:
      UiRunUcfBuiltInFunc(ctx, kFuncSaveSelected);
      break;
    case kFuncAddAndSelect:
      UiRunUcfBuiltInFunc(ctx, kFuncAdd);
      // A new profile is always last: when the count goes from 4 to 5, index 4 is selected, stored
      // as 204.
      PgSelectColorProfile(ctx, PgGetColorProfileCount(ctx) - 1);
      break;
    case kFuncLoadForObject: {
      const uint64_t mode = ItmGetValue(ctx, kItmId_vdmAdjustMode, nullptr);
      // The mode is checked before it is used, so a value outside the setting's range loads
      // nothing.
      if (!DmIsValidValue(kItmId_vdmAdjustMode, static_cast<int32_t>(mode))) break;
      uint32_t item = kItmId_vdmColorMatchingMode;
      if (mode != 0) {
        const uint64_t object = ItmGetValue(ctx, kItmId_vdmAdjustObject, nullptr);
        item = object == 0 ? kItmId_wdmColorMatchingText
                           : object == 1 ? kItmId_wdmColorMatchingLine : kItmId_wdmColorMatchingImage;
      }
      const int32_t index = PgGetItemProfileIndex(ctx, item);
      // Leaves the texts alone when the setting names no profile, whereas built-ins 114 to 117
      // pass -1 on and so empty them.
      if (index >= 0) PgLoadColorProfileEntry(ctx, index);
      break;
    }
    default:
      if (number >= kFuncLoadFirst && number < kFuncLoadFirst + 4) {
        // Number 116 gives position 2, the lines setting.
        PgLoadColorProfileEntry(ctx, PgGetItemProfileIndex(ctx, kMatchingItems[number - kFuncLoadFirst]));
      } else if (number >= kFuncSaveFirst && number < kFuncSaveFirst + 4) {
        // A setting that names no profile yields -1, which PgSaveColorProfileEntry refuses, so
        // nothing is written.
        PgSaveColorProfileEntry(ctx, PgGetItemProfileIndex(ctx, kMatchingItems[number - kFuncSaveFirst]));
      }
      break;
  }
  return 1;
}

// Answers 1 for an event this module has dealt with and 0 for one it leaves alone, including a
// string number outside the profile range.
int PgColorProfileEventHook(DriverContext* ctx, uint32_t code, void* record, void*) {
  switch (code) {
    case kUcfEvLanguageSectionCopied: {
      const WCHAR* section = Language(ctx);
      auto* copied = static_cast<UcfListsCopiedRecord*>(record);
      if (!section) return 0;
      if (!copied || !copied->source || !copied->target) return 1;
      const auto max = static_cast<int32_t>(EnvIniGetInt(section, kKeyMax, 0, copied->source));
      const auto def = static_cast<int32_t>(EnvIniGetInt(section, kKeyDefault, 0, copied->source));
      WriteInt(section, kKeyMax, max, copied->target);
      WriteInt(section, kKeyDefault, def, copied->target);
      WCHAR existing[16] = {};
      // Tests for the text of the key and not its number, so a stored count of 0 is still an
      // existing count.
      const bool has_count =
          EnvIniGetString(section, kKeyCount, u"", existing, 16, copied->target) > 0;
      // With a default of 4 and an existing count of 7, the flag keeps 7; without it the count
      // returns to 4, leaving only the default places in the list. A target without a count gets
      // the default in both cases.
      if (!(copied->flag && has_count)) WriteInt(section, kKeyCount, def, copied->target);
      return 1;
    }
    case kUcfEvDecorate: {
      auto* decorate = static_cast<UcfDecorateRecord*>(record);
      if (!decorate) return 0;
      // Only the low 16 bits carry the option number; 567 there means profile index 2.
      const uint32_t argument = static_cast<uint32_t>(decorate->stringId) & 0xFFFF;
      if (argument < kPgProfileOptionFirst || argument > kPgProfileOptionLast) return 0;
      // Read straight from the ini: loading a string must not change the profile being edited.
      if (decorate->buffer && decorate->capacity > 0) {
        const int capacity = decorate->capacity > INT32_MAX ? INT32_MAX
                                                            : static_cast<int>(decorate->capacity);
        PgReadColorProfileName(ctx, static_cast<int32_t>(argument - kPgProfileOptionFirst),
                               decorate->buffer, capacity);
      }
      return 1;
    }
    case kUcfEvColorMatchingChanged:
      PgFixColorMatchingItems(ctx);
      return 1;
    case kUcfEvPicturePlaced: {
      auto* placed = static_cast<UcfPicturePlacedRecord*>(record);
      if (!placed || !placed->control || placed->control->controlId != kCtlDensitySample) return 1;
      for (const DensityElement& e : kDensityElements) {
        if (placed->pictureId != e.element) continue;
        const uint64_t shown = ItmGetShownValue(ctx, e.item, nullptr);
        // Shown values 0, 1 and 2 give 25, 13 and 0. Any other value would index past the table,
        // so the record's answer is left untouched.
        if (shown < 3) placed->answer = kDensityAdjust[shown];
      }
      return 1;
    }
    case kUcfEvMirroredBar: {
      auto* bar = static_cast<UcfControlValueRecord*>(record);
      if (bar && bar->control) {
        for (uint16_t id : kDensityBars) {
          if (bar->control->controlId == id) bar->value = 1;
        }
      }
      return 1;
    }
    default:
      return 0;
  }
}

uint32_t PgEvalColorProfileJudgeHook(DriverContext* ctx, uint16_t item_id) {
  switch (item_id) {
    case kJudgeDefaultProfile:
      // Also 1 when no profile is selected, because -1 is below the default count. With a default
      // of 4, index 3 answers 1 and index 4 answers 0.
      return PgGetSelectedProfileIndex(ctx) < PgGetColorProfileDefault(ctx) ? 1 : 0;
    case kJudgeListFull:
      return PgGetColorProfileCount(ctx) >= PgGetColorProfileMax(ctx) ? 1 : 0;
    case kJudgeFileAccepted: {
      const WCHAR* path = PgGetCurrentProfilePath(ctx);
      // Checks the path being edited, not a saved entry, so the answer follows the current text.
      return path ? static_cast<uint32_t>(PgIsValidColorProfileCached(path)) : 0;
    }
    default:
      return 0;
  }
}
