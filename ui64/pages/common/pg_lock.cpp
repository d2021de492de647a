// The settings lock module's hooks that every build carries and the routines they run:
// built-in functions 312 and 10000-11976, and events 59-64 (locks into the preset and quality
// files, the stamps' locked copies, the lock keys of a scenario bundle's companions). The lock
// pages live in the user-interface library. Events 59 and 60 also run on the spooler's thread
// for set-up and merges: a file path read from the settings ini is rewritten only when it
// resolves inside the driver's data folders, since any user can write that ini.
#include "ui64/pages/common/pg_lock.h"

#include <atomic>
#include <new>

#include "common/items/cap_switches.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_log.h"
#include "common/store/env_paths.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_quality.h"
#include "common/store/stg_stamps.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/pages/common/pg_module_hooks.h"
#include "ui64/pages/common/pg_services.h"
#include "ui64/setup/common/inst_install.h"
#include "vxp/text.h"

namespace {

std::atomic<int> g_feature_state{-1};
std::atomic<int> g_fail_scratch{0};

constexpr size_t kText = kEnvPathChars;   // values and paths of the stored files: 260 + NUL
constexpr size_t kKeyChars = 300;         // item names are short; "Lock" is appended
constexpr WCHAR kLockSuffix[] = u"Lock";

// The settings of one lock group as the stored files carry them.
struct LockGroup {
  int (*locked)(DriverContext*);
  uint32_t items[3];  // 0 ends
};
constexpr LockGroup kPresetGroups[] = {
    {StgGetVdmLock000InfoBitTray, {kItmId_dmDefaultSource, 0, 0}},
    {StgGetVdmLock000InfoBitMedia, {kItmId_vdmMediaType, 0, 0}},
    {StgGetVdmLock000InfoBitNupKind,
     {kItmId_vdmFuncSelectNup, kItmId_vdmNUPPOSTKind, kItmId_vdmNUPType}},
    {StgGetVdmLock000InfoBitDuplex, {kItmId_vdmFuncSelectDuplex, kItmId_vdmDuplexType, 0}},
    {StgGetVdmLock000InfoBitPrintType, {kItmId_vdmPrnMethod, 0, 0}},
    {StgGetVdmLock001InfoBitColor, {kItmId_dmColor, 0, 0}},
};
constexpr uint32_t kResolutionItems[] = {kItmId_vdmDstResolutionBoth, kItmId_vdmDstResolutionW,
                                         kItmId_vdmDstResolutionH};

// The texts one entry's rule needs; allocated per walk so the spooler's stack stays small.
struct Scratch {
  WCHAR raw[kText];
  WCHAR path[kText];
  WCHAR value[kText];
  WCHAR kept[kText];
  WCHAR current[kText];
  WCHAR key[kKeyChars];
  WCHAR lockKey[kKeyChars];
  WCHAR note[kEnvLogNoteChars];
};

Scratch* NewScratch(DriverContext* ctx, const char16_t* what) {
  Scratch* s = g_fail_scratch.load() ? nullptr : new (std::nothrow) Scratch{};
  if (!s) {
    WCHAR note[96];
    VxpFormatW(note, 96, u"%s: no memory, nothing written", what);
    EnvLogNote(ctx, "lock", note);
  }
  return s;
}

// The current value of the item as the settings files write it: unsigned types with %u,
// the others (signed, bits) with %d. Empty without a row.
void FormatCurrent(DriverContext* ctx, uint32_t item_id, uint64_t value, WCHAR* out,
                   size_t capacity) {
  out[0] = 0;
  SettingItem* row = ItmFindById(ctx, item_id);
  if (!row) return;
  switch (ItmDescType(row->descriptor)) {
    case kItmTypeU8:
    case kItmTypeU16:
    case kItmTypeU32:
      VxpFormatW(out, capacity, u"%u", static_cast<uint32_t>(value));
      break;
    default:
      VxpFormatW(out, capacity, u"%d", static_cast<int32_t>(value));
      break;
  }
}

// The item's key and its "Lock" key into the scratch; false when the item has no name.
bool MakeKeys(DriverContext* ctx, uint32_t item_id, Scratch* s) {
  const WCHAR* name = ItmGetName(ctx, item_id);
  if (!name || !name[0]) return false;
  if (!VxpWcsCopy(s->key, kKeyChars, name)) return false;
  return VxpWcsCopy(s->lockKey, kKeyChars, name) && VxpWcsCat(s->lockKey, kKeyChars, kLockSuffix);
}

// A missing or empty key counts as absent.
bool ReadKey(const WCHAR* section, const WCHAR* key, WCHAR* out, const WCHAR* file) {
  out[0] = 0;
  EnvIniGetString(section, key, u"", out, static_cast<DWORD>(kText), file);
  return out[0] != 0;
}

// Entry i's file of the preset list, resolved inside the data folders into s->path. False
// (and one note) for a path elsewhere; false without a note for an entry without a file.
bool PresetEntryPath(DriverContext* ctx, int32_t i, Scratch* s) {
  WCHAR key[32];
  StgFormatPresetKey(key, 32, i, kStgPresetKeyPath);
  s->path[0] = 0;
  if (!ReadKey(EnvGetPrinterSectionName(ctx), key, s->raw, EnvGetSettingsIniPath(ctx)))
    return false;
  if (EnvIsPathInDataFolders(ctx, s->raw, s->path, kText)) return true;
  s->path[0] = 0;
  VxpFormatW(s->note, kEnvLogNoteChars, u"preset lock %s: refused file path \"%s\"", key, s->raw);
  EnvLogNote(ctx, "lock", s->note);
  return false;
}

bool QualityEntryPath(DriverContext* ctx, int32_t i, Scratch* s) {
  WCHAR key[32];
  StgFormatQualityKey(key, 32, i);
  return StgReadQualityEntryPath(ctx, key, s->path, kText) && s->path[0] != 0;
}

bool Put(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file) {
  return EnvIniWriteString(section, key, value, file) != 0;
}

// Locks key with value, keeping the file's own value under the "Lock" key first when none is
// kept yet. A value is never replaced without its kept copy, and a copy written here goes
// again when the value cannot be written, so a failed lock leaves the file as it was. False
// when a write failed.
bool LockKey(const WCHAR* section, const WCHAR* value, bool has_kept, Scratch* s) {
  if (!has_kept && !Put(section, s->lockKey, s->value, s->path)) return false;
  if (Put(section, s->key, value, s->path)) return true;
  if (!has_kept) Put(section, s->lockKey, nullptr, s->path);
  return false;
}

// Unlocks key: the kept value back (when restore), then the "Lock" key gone. The kept value
// stays while it is not back, so a failed unlock can be repeated. False when a write failed.
bool UnlockKey(const WCHAR* section, bool restore, Scratch* s) {
  if (restore && !Put(section, s->key, s->kept, s->path)) return false;
  return Put(section, s->lockKey, nullptr, s->path);
}

// The preset rule on one file (keys in s->key / s->lockKey, the current value in s->current).
// False when a write failed.
bool ApplyRuleToFile(const WCHAR* section, int locked, Scratch* s) {
  const bool has_value = ReadKey(section, s->key, s->value, s->path);
  const bool has_kept = ReadKey(section, s->lockKey, s->kept, s->path);
  if (locked) {
    if (!has_value) return true;
    // The file's own value is kept once: a second lock must not overwrite it.
    if (VxpWcsCmp(s->value, s->current) == 0)
      return has_kept || Put(section, s->lockKey, s->value, s->path);
    return LockKey(section, s->current, has_kept, s);
  }
  if (!has_kept) return true;
  return UnlockKey(section, VxpWcsCmp(s->kept, s->current) != 0, s);
}

// One note per file a write failed in.
void NoteFailedWrite(DriverContext* ctx, const char16_t* what, Scratch* s) {
  VxpFormatW(s->note, kEnvLogNoteChars, u"%s %s: a write failed in \"%s\"", what, s->key,
             s->path);
  EnvLogNote(ctx, "lock", s->note);
}

// Writes the dpi under the item's key, first keeping the file's own value under the item's
// "Lock" key when that key is absent. Only a key that has a value is touched. False when a
// write failed.
bool LockResolutionPart(const WCHAR* section, uint32_t item_id, uint16_t dpi, bool force,
                        DriverContext* ctx, Scratch* s) {
  if (!MakeKeys(ctx, item_id, s)) return true;
  WCHAR text[16];
  VxpFormatW(text, 16, u"%u", static_cast<unsigned>(dpi));
  const bool has_value = ReadKey(section, s->key, s->value, s->path);
  if (force) return Put(section, s->key, text, s->path);
  if (!has_value) return true;
  return LockKey(section, text, ReadKey(section, s->lockKey, s->kept, s->path), s);
}

// Unlocking: the item's kept value back (when restore) and its "Lock" key gone. False when a
// write failed.
bool UnlockResolutionPart(const WCHAR* section, uint32_t item_id, bool restore,
                          DriverContext* ctx, Scratch* s) {
  if (!MakeKeys(ctx, item_id, s)) return true;
  if (!ReadKey(section, s->lockKey, s->kept, s->path)) return true;
  return UnlockKey(section, restore, s);
}

enum class Combined { kDone, kNoValue, kWriteFailed };

// The combined resolution's rule on one quality file; kNoValue when the file has no combined
// value.
Combined ApplyCombinedResolution(DriverContext* ctx, const WCHAR* section, int locked,
                                 uint64_t current, Scratch* s) {
  if (!MakeKeys(ctx, kItmId_vdmDstResolutionBoth, s)) return Combined::kDone;
  const bool has_value = ReadKey(section, s->key, s->value, s->path);
  if (!has_value) return Combined::kNoValue;
  const bool has_kept = ReadKey(section, s->lockKey, s->kept, s->path);
  WCHAR combined_lock_key[kKeyChars];
  VxpWcsCopy(combined_lock_key, kKeyChars, s->lockKey);
  if (locked) {
    if (VxpWcsCmp(s->value, s->current) == 0) {
      return has_kept || Put(section, s->lockKey, s->value, s->path) ? Combined::kDone
                                                                      : Combined::kWriteFailed;
    }
    if (!LockKey(section, s->current, has_kept, s)) return Combined::kWriteFailed;
    const ResolutionEntry* entry = UiFindResolutionEntry(static_cast<uint16_t>(current));
    if (!entry) return Combined::kDone;
    // A file locked before already kept its width and height: write both. A first lock
    // keeps the file's own width and height before rewriting them. A failure here leaves the
    // combined value locked with a part unlocked: reported, not undone.
    const bool w = LockResolutionPart(section, kItmId_vdmDstResolutionW, entry->xDpi, has_kept,
                                      ctx, s);
    const bool h = LockResolutionPart(section, kItmId_vdmDstResolutionH, entry->yDpi, has_kept,
                                      ctx, s);
    return w && h ? Combined::kDone : Combined::kWriteFailed;
  }
  if (!has_kept) return Combined::kDone;
  const bool restore = VxpWcsCmp(s->kept, s->current) != 0;
  if (restore && !Put(section, s->key, s->kept, s->path)) return Combined::kWriteFailed;
  // The width and height "Lock" keys go with the lock in every case, so none outlives it; the
  // combined one goes last, and only after them, so a failed unlock can be repeated.
  const bool w = UnlockResolutionPart(section, kItmId_vdmDstResolutionW, restore, ctx, s);
  const bool h = UnlockResolutionPart(section, kItmId_vdmDstResolutionH, restore, ctx, s);
  if (!w || !h || !Put(section, combined_lock_key, nullptr, s->path))
    return Combined::kWriteFailed;
  return Combined::kDone;
}

// One quality walk: whether an entry file lacked the combined value (the walk stops there)
// and whether a write failed.
struct QualityWalk {
  bool ran = false;  // false without a scratch buffer
  bool noCombined = false;
  bool writeFailed = false;
};

QualityWalk WalkQualityLock(DriverContext* ctx, uint32_t item_id, int locked) {
  QualityWalk walk;
  Scratch* s = NewScratch(ctx, u"quality lock");
  if (!s) return walk;
  walk.ran = true;
  const uint64_t current = ItmGetValue(ctx, item_id, nullptr);
  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  const int32_t n = StgGetQualityCount(ctx);
  for (int32_t i = 0; i < n; ++i) {
    if (!QualityEntryPath(ctx, i, s)) continue;
    FormatCurrent(ctx, item_id, current, s->current, kText);
    bool ok = true;
    if (item_id == kItmId_vdmDstResolutionBoth) {
      const Combined done = ApplyCombinedResolution(ctx, section, locked, current, s);
      if (done == Combined::kNoValue) {
        walk.noCombined = true;
        break;
      }
      ok = done == Combined::kDone;
      // The note names the combined key, whichever part failed.
      if (!ok) MakeKeys(ctx, item_id, s);
    } else if (MakeKeys(ctx, item_id, s)) {
      ok = ApplyRuleToFile(section, locked, s);
    }
    if (!ok) {
      walk.writeFailed = true;
      NoteFailedWrite(ctx, u"quality lock", s);
    }
  }
  delete s;
  return walk;
}

int ApplyPresetGroups(DriverContext* ctx) {
  int result = 1;
  for (const LockGroup& group : kPresetGroups) {
    const int locked = group.locked(ctx);
    for (uint32_t item : group.items) {
      if (item == 0) break;
      if (!PgApplyPresetLock(ctx, item, locked)) result = 0;
    }
  }
  return result;
}

}  // namespace

int PgIsLockFeatureOn(const DriverContext* ctx) {
  const int state = g_feature_state.load();
  if (state >= 0) return state;
  return PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0);
}

void PgTestSetLockFeature(int state) { g_feature_state.store(state < 0 ? -1 : state != 0); }
void PgTestFailLockScratch(int fail) { g_fail_scratch.store(fail != 0); }

void PgCopyValuesToLockItems(DriverContext* ctx) {
  if (!ctx) return;
  static constexpr struct {
    uint16_t lock, from;
  } kCopies[] = {
      {kItmId_wdmLock001Info, kItmId_dmDefaultSource},
      {kItmId_wdmLock002Info, kItmId_vdmMediaType},
      {kItmId_wdmLock003Info, kItmId_vdmNUPPOSTKind},
      {kItmId_wdmLock006Info, kItmId_vdmPrnMethod},
      {kItmId_wdmLock007Info, kItmId_vdmLockDstResolutionBoth},
      {kItmId_wdmLock008Info, kItmId_dmColor},
  };
  for (const auto& c : kCopies) ItmSetValue(ctx, c.lock, ItmGetValue(ctx, c.from, nullptr));
}

int PgResetItemForAction(DriverContext* ctx, uint16_t number) {
  const uint16_t item = PgFindFuncItem(number);
  if (!ctx || item == 0) return 0;
  ItmSetValue(ctx, item, ItmGetPrinterDefaultValue(ctx, item, nullptr));
  return 1;
}

int PgApplyPresetLock(DriverContext* ctx, uint32_t item_id, int locked) {
  if (!ctx) return 0;
  Scratch* s = NewScratch(ctx, u"preset lock");
  if (!s) return 0;
  int result = 1;
  if (MakeKeys(ctx, item_id, s)) {
    FormatCurrent(ctx, item_id, ItmGetValue(ctx, item_id, nullptr), s->current, kText);
    const WCHAR* section = EnvGetPrinterSectionName(ctx);
    const int32_t n = StgGetPresetCount(ctx);
    // A file that could not be written does not stop the others.
    for (int32_t i = 0; i < n; ++i) {
      if (PresetEntryPath(ctx, i, s) && !ApplyRuleToFile(section, locked, s)) {
        result = 0;
        NoteFailedWrite(ctx, u"preset lock", s);
      }
    }
  }
  delete s;
  return result;
}

int PgApplyQualityLock(DriverContext* ctx, uint32_t item_id, int locked) {
  if (!ctx) return 0;
  const QualityWalk walk = WalkQualityLock(ctx, item_id, locked);
  return walk.ran && !walk.noCombined && !walk.writeFailed ? 1 : 0;
}

int PgApplyPresetLocks(DriverContext* ctx) {
  if (!ctx) return 0;
  return ApplyPresetGroups(ctx);
}

int PgApplyQualityLocks(DriverContext* ctx) {
  if (!ctx) return 0;
  const int locked = StgGetVdmLock000InfoBitResolution(ctx);
  Scratch* probe = NewScratch(ctx, u"quality lock");
  if (!probe) return 0;
  delete probe;
  const QualityWalk both = WalkQualityLock(ctx, kItmId_vdmDstResolutionBoth, locked);
  if (!both.ran) return 0;
  if (!both.noCombined) return both.writeFailed ? 0 : 1;
  // A file without the combined value: width and height are locked on their own everywhere.
  const int w = PgApplyQualityLock(ctx, kItmId_vdmDstResolutionW, locked);
  const int h = PgApplyQualityLock(ctx, kItmId_vdmDstResolutionH, locked);
  return w && h && !both.writeFailed ? 1 : 0;
}

int PgSaveStampLocks(DriverContext* ctx) {
  if (!ctx) return 0;
  // Without a transaction to cancel no stamp is selected at all.
  if (!ItmPushSettings(ctx)) {
    ItmPopSettings(ctx, 1);
    return 0;
  }
  const int32_t count = StgGetStampCount(ctx);
  int result = 1;
  for (int32_t i = 0; i < count; ++i) {
    StgSelectStamp(ctx, i);
    ItmSetValue(ctx, kItmId_vdmWmID, static_cast<uint64_t>(i));
    WCHAR section[kKeyChars];
    StgFormatStampSection(section, kKeyChars, i, 0, ctx);
    // The section is handed to the writer by name, so the printer name is never borrowed; a
    // section that does not fit is refused, never cut.
    if (!section[0] || !VxpWcsCat(section, kKeyChars, kLockSuffix) ||
        !StgWriteStampSection(ctx, section))
      result = 0;
  }
  ItmPopSettings(ctx, 1);
  return result;
}

int PgClearStampLocks(DriverContext* ctx) {
  if (!ctx) return 0;
  const int32_t count = StgGetStampCount(ctx);
  for (int32_t i = 0; i < count; ++i) {
    WCHAR section[kKeyChars];
    StgFormatStampSection(section, kKeyChars, i, 0, ctx);
    if (section[0] && VxpWcsCat(section, kKeyChars, kLockSuffix))
      EnvIniWriteString(section, nullptr, nullptr, EnvGetSettingsIniPath(ctx));
  }
  return 1;
}

int PgLoadStampLock(DriverContext* ctx, int32_t index) {
  if (!ctx) return 0;
  WCHAR section[kKeyChars];
  StgFormatStampSection(section, kKeyChars, index, 0, ctx);
  int loaded = 0;
  if (section[0] && VxpWcsCat(section, kKeyChars, kLockSuffix))
    loaded = StgReadStampSection(ctx, section);
  ItmSetValue(ctx, kItmId_vdmWmID, static_cast<uint64_t>(index));
  return loaded;
}

int PgMakeLockCompanionName(const WCHAR* bundle, uint32_t index, int quality, WCHAR* buffer,
                            size_t capacity) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  if (!bundle || index >= kInstMaxBundleCompanions) return 0;
  const size_t length = VxpWcsLen(bundle);
  // "<six stamp characters><index>.<ext>" must lie inside the file-name part.
  const WCHAR* name = EnvGetFileNamePart(bundle);
  const size_t name_length = length - static_cast<size_t>(name - bundle);
  if (name_length < 11 || bundle[length - 4] != u'.' || !VxpWcsCopy(buffer, capacity, bundle)) {
    buffer[0] = 0;
    return 0;
  }
  buffer[length - 5] = InstIndexCharacter(index);
  const WCHAR* ext = quality ? u"vsq" : u"vsd";
  for (size_t k = 0; k < 3; ++k) buffer[length - 3 + k] = ext[k];
  if (quality) InstStepBase36Name(buffer + length - 11);
  return 1;
}

void PgDeleteLockKey(DriverContext* ctx, const WCHAR* file, const WCHAR* section,
                     uint32_t item_id) {
  if (!ctx || !file || !section) return;
  const WCHAR* name = ItmGetName(ctx, item_id);
  WCHAR key[kKeyChars];
  if (!name || !VxpWcsCopy(key, kKeyChars, name) || !VxpWcsCat(key, kKeyChars, kLockSuffix))
    return;
  EnvIniWriteString(section, key, nullptr, file);
}

int PgDeleteVsdLockKeys(DriverContext* ctx, const WCHAR* bundle) {
  if (!ctx || !bundle) return 0;
  const WCHAR* section = EnvGetLanguageSectionName(ctx);
  const int32_t n = StgGetPresetCount(ctx);
  for (int32_t i = 0; i < n && i < static_cast<int32_t>(kInstMaxBundleCompanions); ++i) {
    WCHAR file[kEnvPathChars];
    if (!PgMakeLockCompanionName(bundle, static_cast<uint32_t>(i), 0, file, kEnvPathChars))
      return 0;
    for (const LockGroup& group : kPresetGroups) {
      if (!group.locked(ctx)) continue;
      for (uint32_t item : group.items) {
        if (item == 0) break;
        PgDeleteLockKey(ctx, file, section, item);
      }
    }
  }
  return 1;
}

int PgDeleteVsqLockKeys(DriverContext* ctx, const WCHAR* bundle) {
  if (!ctx || !bundle) return 0;
  if (!StgGetVdmLock000InfoBitResolution(ctx)) return 1;
  const WCHAR* section = EnvGetLanguageSectionName(ctx);
  const int32_t n = StgGetQualityCount(ctx);
  for (int32_t i = 0; i < n && i < static_cast<int32_t>(kInstMaxBundleCompanions); ++i) {
    WCHAR file[kEnvPathChars];
    if (!PgMakeLockCompanionName(bundle, static_cast<uint32_t>(i), 1, file, kEnvPathChars))
      return 0;
    for (uint32_t item : kResolutionItems) PgDeleteLockKey(ctx, file, section, item);
  }
  return 1;
}

// Every build: the values copied into the lock items, and a lock item's reset while the
// default-data lock is on. The stamp locks and the reload of the defaults belong to the page
// (the user interface's hook passes these numbers on).
int PgLockBuiltInFunc(DriverContext* ctx, uint16_t number, void*) {
  if (!PgIsLockFeatureOn(ctx)) return 0;
  if (number == kUcfFuncLockRefresh) {
    PgCopyValuesToLockItems(ctx);
    return 1;
  }
  if (number >= kPgFuncLockItemFirst && number <= kPgFuncLockItemLast) {
    return ctx && StgGetVdmLock000InfoBitDefault(ctx) ? PgResetItemForAction(ctx, number) : 0;
  }
  return 0;
}

// Every build: the locks carried into the preset and quality files. The stamp locks and the
// bundle companions belong to the user interface (PgLockPageEventHook).
int PgLockEventHook(DriverContext* ctx, uint32_t code, void*, void*) {
  if (!PgIsLockFeatureOn(ctx)) return 0;
  switch (code) {
    case kUcfEvLocksToPresets:
      PgApplyPresetLocks(ctx);
      return 1;
    case kUcfEvLocksToQuality:
      PgApplyQualityLocks(ctx);
      return 1;
    default:
      return 0;
  }
}
