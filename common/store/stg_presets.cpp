// The preset list, its apply with snapshots, saves and file names. Paths of the list come from
// the shared settings ini, which any user can write: a path is loaded or written only when it
// lies inside the driver's data folders, and only in its resolved form.
#include "common/store/stg_presets.h"

#include <cstring>

#include "common/base/context.h"
#include "common/items/dm_propagate.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_store.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_lang.h"
#include "common/store/env_log.h"
#include "common/store/env_memory.h"
#include "common/store/env_msgbox.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "common/store/stg_settings_file.h"
#include "common/store/stg_stamps.h"
#include "vxp/memory.h"
#include "vxp/profile.h"
#include "vxp/text.h"

namespace {

constexpr size_t kKeyChars = 64;
constexpr int32_t kNewNameLimit = 10000;
// Characters of a "condition" or "disable" section read whole.
constexpr DWORD kSectionTextChars = 30720;

const WCHAR* Ini(DriverContext* ctx) { return EnvGetSettingsIniPath(ctx); }
const WCHAR* Section(DriverContext* ctx) { return EnvGetPrinterSectionName(ctx); }

[[maybe_unused]] void ReadListText(DriverContext* ctx, const WCHAR* key, const WCHAR* suffix, WCHAR* out,
                  DWORD capacity) {
  out[0] = 0;
  WCHAR full[kKeyChars];
  if (VxpFormatW(full, kKeyChars, u"%s%s", key, suffix) < 0) return;
  EnvIniGetString(Section(ctx), full, u"", out, capacity, Ini(ctx));
}

void NoteRefused(DriverContext* ctx, const WCHAR* key, const WCHAR* what) {
  WCHAR note[kEnvLogNoteChars];
  VxpFormatW(note, kEnvLogNoteChars, u"preset %s: %s", key, what);
  EnvLogNote(ctx, "store", note);
}

enum class PathState { kEmpty, kRefused, kUsable };

// The entry's path as stored (raw) and, when usable, resolved inside the data folders.
PathState ReadEntryPath(DriverContext* ctx, const WCHAR* key, WCHAR* raw, WCHAR* resolved) {
  raw[0] = 0;
  resolved[0] = 0;
  EnvIniGetString(Section(ctx), key, u"", raw, kEnvPathChars, Ini(ctx));
  if (raw[0] == 0) return PathState::kEmpty;
  if (!EnvIsPathInDataFolders(ctx, raw, resolved, kEnvPathChars)) {
    NoteRefused(ctx, key, u"path outside the data folders refused");
    return PathState::kRefused;
  }
  return PathState::kUsable;
}

int32_t EntryOfKey(const WCHAR* key) {
  if (!key) return -1;
  WCHAR candidate[kKeyChars];
  for (int32_t i = 0; i < kStgPresetEntries; ++i)
    if (lstrcmpW(StgFormatPresetKey(candidate, kKeyChars, i, kStgPresetKeyPath), key) == 0)
      return i;
  return -1;
}

bool IsMember(const SettingItem& row) {
  return (row.stateBits & (kItmStatePresetMask | kItmStateStampMask)) != 0;
}

// Bytes of every snapshot member now: the set grows when a stamp pass joins more items to the
// stamp class, so a block is checked against this before each use.
int64_t MemberBytes(const DriverContext* ctx) {
  int64_t bytes = 0;
  const SettingItemTable& table = *ctx->itemTable;
  for (int64_t k = 0; k < table.count; ++k)
    if (IsMember(table.rows[k])) bytes += ItmDescSize(table.rows[k].descriptor);
  return bytes;
}

void CopyMembers(DriverContext* ctx, uint8_t* block, bool restore) {
  const SettingItemTable& table = *ctx->itemTable;
  size_t at = 0;
  for (int64_t k = 0; k < table.count; ++k) {
    const SettingItem& row = table.rows[k];
    if (!IsMember(row)) continue;
    const uint32_t size = ItmDescSize(row.descriptor);
    uint8_t* item = ItmGetItemAddress(ctx, &row);
    if (item && !restore) std::memcpy(block + at, item, size);
    if (item && restore) {
      const uint32_t type = ItmDescType(row.descriptor);
      if (type >= 16 && type <= 47) {
        // A one-bit item shares its word with others: only its own bit comes back.
        const uint32_t bit = type - 16;
        if (bit / 8 < size) {
          const auto mask = static_cast<uint8_t>(1u << (bit % 8));
          uint8_t& cur = item[bit / 8];
          cur = static_cast<uint8_t>((cur & ~mask) | (block[at + bit / 8] & mask));
        }
      } else {
        std::memcpy(item, block + at, size);
      }
    }
    at += size;
  }
}

[[maybe_unused]] void SetText(DriverContext* ctx, uint32_t id, const WCHAR* text) {
  if (SettingItem* row = ItmFindById(ctx, id)) ItmSetItemText(ctx, row, text);
}

// The stamp the applied settings name: selected when it exists and its kind is a stamp kind;
// a stamp beyond the list is switched off.
void CheckStamp(DriverContext* ctx) {
  const auto id = static_cast<int64_t>(ItmGetShownValue(ctx, kItmId_vdmWmID, nullptr));
  if (ItmGetShownValue(ctx, kItmId_vdmFuncSelectWaterMark, nullptr) != 0 &&
      id < StgGetStampCount(ctx)) {
    const uint64_t kind = ItmGetShownValue(ctx, kItmId_vdmWmKind, nullptr);
    if (kind >= 1 && kind <= 3) StgSelectStamp(ctx, static_cast<int32_t>(id));
    return;
  }
  ItmSetShownValue(ctx, kItmId_vdmFuncSelectWaterMark, 0);
  ItmSetShownValue(ctx, kItmId_vdmWmID, 0);
}

#if !defined(VRAX_BUILD_EXC)
void LoadNameAndComment(DriverContext* ctx, const WCHAR* key) {
  WCHAR text[kStgPresetTextChars];
  ReadListText(ctx, key, u"Name", text, kStgPresetTextChars);
  SetText(ctx, kItmId_wdmPresetName, text);
  ReadListText(ctx, key, u"Comment", text, kStgPresetTextChars);
  SetText(ctx, kItmId_wdmPresetComment, text);
}
#endif

int SaveByKey(DriverContext* ctx, const WCHAR* key, bool with_texts) {
  if (!ctx || !key || key[0] == 0) return 0;
  WCHAR raw[kEnvPathChars], path[kEnvPathChars];
  int saved = 0;
  if (ReadEntryPath(ctx, key, raw, path) == PathState::kUsable) {
    saved = StgSaveSettingsFile(ctx->printer, path, kStgFilePreset, ctx);
    if (with_texts) {
      WCHAR text[kStgPresetTextChars], full[kKeyChars];
      const char* name = StgGetPresetNameBuf(ctx);
      const char* comment = StgGetPresetCommentBuf(ctx);
      if (name && VxpFormatW(full, kKeyChars, u"%sName", key) >= 0)
        EnvIniWriteString(Section(ctx), full, EnvAnsiToWide(text, kStgPresetTextChars, name, 0),
                          Ini(ctx));
      if (comment && VxpFormatW(full, kKeyChars, u"%sComment", key) >= 0)
        EnvIniWriteString(Section(ctx), full,
                          EnvAnsiToWide(text, kStgPresetTextChars, comment, 0), Ini(ctx));
    }
  }
  StgPresetSnapshot(ctx, nullptr, kStgSnapshotFree);
  return saved;
}

// Copies a whole "condition" or "disable" section from source to target, replacing the
// target's. A section that fills the read buffer may be cut: it is not copied half.
void CopyWholeSection(DriverContext* ctx, const WCHAR* name, const WCHAR* target,
                      const WCHAR* source) {
  EnvIniWriteString(name, nullptr, nullptr, target);
  auto* text = static_cast<WCHAR*>(EnvAllocZeroed(kSectionTextChars * sizeof(WCHAR)));
  if (!text) return;
  const DWORD got = GetPrivateProfileSectionW(name, text, kSectionTextChars, source);
  if (got >= kSectionTextChars - 2) {
    NoteRefused(ctx, name, u"section too long to copy");
  } else if (got > 0) {
    WritePrivateProfileSectionW(name, text, target);
  }
  EnvFreeMemory(text);
}

}  // namespace

int32_t StgGetPresetCount(DriverContext* ctx) {
  if (!ctx) return 0;
  const auto count = static_cast<int32_t>(EnvIniGetInt(Section(ctx), u"Count", 0, Ini(ctx)));
  return count < 0 ? 0 : count;
}

WCHAR* StgFormatPresetKey(WCHAR* buffer, size_t capacity, int32_t index, int32_t type) {
  if (!buffer || capacity == 0) return buffer;
  static const WCHAR* const kSuffix[] = {u"", u"Name", u"Comment"};
  if (type < 0 || type > 2 || VxpFormatW(buffer, capacity, u"PresetList%d%s", index,
                                         kSuffix[type]) < 0)
    buffer[0] = 0;
  return buffer;
}

void StgApplyPreset(DriverContext* ctx, int32_t index) {
  if (!ctx) return;
  if (index < 0 || index >= kStgPresetEntries) {
#if !defined(VRAX_BUILD_EXC)
    SetText(ctx, kItmId_wdmPresetName, u"");
    SetText(ctx, kItmId_wdmPresetComment, u"");
#endif
    return;
  }
  WCHAR key[kKeyChars];
  StgApplyPresetByKey(ctx, StgFormatPresetKey(key, kKeyChars, index, kStgPresetKeyPath));
}

int32_t StgApplyPresetByKey(DriverContext* ctx, const WCHAR* key) {
  if (!ctx || !ctx->itemTable || !key || key[0] == 0) return 0;
#if !defined(VRAX_BUILD_EXC)
  // Name, comment and stamp come back with the snapshot: nothing else to do.
  if (StgPresetSnapshot(ctx, key, kStgSnapshotRestore) == 1) return 1;
#endif
  WCHAR key0[kKeyChars];
  StgFormatPresetKey(key0, kKeyChars, 0, kStgPresetKeyPath);
  WCHAR raw[kEnvPathChars], path[kEnvPathChars];
  StgSetFileResult(ctx, 0);
  PathState state = ReadEntryPath(ctx, key, raw, path);
  [[maybe_unused]] bool own_path = true;
  if (state == PathState::kEmpty) {
    own_path = false;
    state = ReadEntryPath(ctx, key0, raw, path);
  }
  if (state == PathState::kUsable)
    StgLoadSettingsFile(ctx->printer, path, kStgFilePreset | kStgFileQuiet, ctx);
  else if (state == PathState::kRefused)
    StgSetFileResult(ctx, kStgFileUnreadable);  // as a file that cannot be read
#if !defined(VRAX_BUILD_EXC)
  bool tell = false;
  if (StgGetFileResult(ctx) != 0) {
    tell = true;
    // Entry 0 is every entry's stand-in: its own key is never emptied.
    if (own_path && lstrcmpW(key, key0) != 0)
      EnvIniWriteString(Section(ctx), key, u"", Ini(ctx));
    StgSetFileResult(ctx, 0);
    WCHAR raw0[kEnvPathChars], path0[kEnvPathChars];
    // The failed file was entry 0's own: nothing stands in, and the user is told once.
    if (ReadEntryPath(ctx, key0, raw0, path0) == PathState::kUsable &&
        !(state == PathState::kUsable && lstrcmpiW(path0, path) == 0))
      StgLoadSettingsFile(ctx->printer, path0, kStgFilePreset, ctx);
  }
  // A stand-in applies entry 0's settings under the entry's own name and comment.
  LoadNameAndComment(ctx, key);
#endif
  CheckStamp(ctx);
  StgPresetSnapshot(ctx, key, kStgSnapshotTake);
#if !defined(VRAX_BUILD_EXC)
  if (tell) EnvWarningBox(ctx, nullptr, kStgMsgSettingsFileMismatch);
#endif
  return ItmRevalidateChapters(ctx);
}

void StgReloadPresetFromVsd(DriverContext* ctx, int32_t index) {
  if (!ctx || !ctx->itemTable || index < 0 || index >= kStgPresetEntries) return;
  WCHAR key[kKeyChars], raw[kEnvPathChars];
  StgFormatPresetKey(key, kKeyChars, index, kStgPresetKeyPath);
  EnvIniGetString(Section(ctx), key, u"", raw, kEnvPathChars, Ini(ctx));
  if (raw[0] == 0) return;
  // The companion is the name part with "vsd", in the data folder.
  const WCHAR* name = EnvGetFileNamePart(raw);
  const WCHAR* dot = nullptr;
  for (const WCHAR* c = name; c && *c; ++c)
    if (*c == u'.') dot = c;
  if (!dot) return;
  WCHAR file[kEnvPathChars], companion[kEnvPathChars] = {};
  const size_t stem = static_cast<size_t>(dot - name) + 1;
  if (!VxpWcsCopyN(file, kEnvPathChars, name, stem) || !VxpWcsCat(file, kEnvPathChars, u"vsd"))
    return;
  if (!EnvMakeDataFolderPath(companion, kEnvPathChars, file, ctx) || companion[0] == 0 ||
      !EnvFileExists(companion))
    return;
  if (StgPresetSnapshot(ctx, key, kStgSnapshotRestore) == 1) return;
  {
    // The companion holds the preset in its language section.
    WCHAR code[16];
    VxpWcsCopy(code, 16, EnvGetLanguageCode(ctx));
    StgPrinterNameScope scope(ctx, code);
    if (!scope.ok()) return;
    StgLoadSettingsFile(ctx->printer, companion, kStgFilePreset | kStgFileQuiet, ctx);
  }
#if !defined(VRAX_BUILD_EXC)
  LoadNameAndComment(ctx, key);
#endif
  CheckStamp(ctx);
  StgPresetSnapshot(ctx, key, kStgSnapshotTake);
  ItmRevalidateChapters(ctx);
}

int StgSavePreset(DriverContext* ctx, int32_t index) {
  WCHAR key[kKeyChars];
  return StgWritePresetByKey(ctx, StgFormatPresetKey(key, kKeyChars, index, kStgPresetKeyPath));
}

int StgWritePresetByKey(DriverContext* ctx, const WCHAR* key) { return SaveByKey(ctx, key, true); }

int StgSavePresetEntry(DriverContext* ctx, int32_t index) {
  WCHAR key[kKeyChars];
  return StgSavePresetFileByKey(ctx,
                                StgFormatPresetKey(key, kKeyChars, index, kStgPresetKeyPath));
}

int StgSavePresetFileByKey(DriverContext* ctx, const WCHAR* key) {
  return SaveByKey(ctx, key, false);
}

void StgEnsurePresetFileName(DriverContext* ctx, int32_t index) {
  if (!ctx || !ctx->work) return;
  WCHAR key[kKeyChars];
  if (StgFormatPresetKey(key, kKeyChars, index, kStgPresetKeyPath)[0] == 0) return;
  WCHAR* path = ctx->work->scratchText;
  path[0] = 0;
  EnvIniGetString(Section(ctx), key, u"", path, kWorkScratchChars, Ini(ctx));
  const size_t len = VxpWcsNLen(path, kWorkScratchChars);
  // A shared ".vsr" preset and a path outside the data folders are never written: the entry
  // gets a file of the user's own.
  const bool shared = len >= 3 && (path[len - 1] == u'R' || path[len - 1] == u'r');
  if (len > 0 && !shared && EnvIsPathInDataFolders(ctx, path, nullptr, 0)) return;
  if (len > 0 && !shared) NoteRefused(ctx, key, u"path outside the data folders replaced");
  StgMakeNewPresetFileName(ctx, path, kWorkScratchChars);
  if (path[0] != 0) EnvIniWriteString(Section(ctx), key, path, Ini(ctx));
}

void StgMakeNewPresetFileName(DriverContext* ctx, WCHAR* buffer, size_t capacity) {
  if (!buffer || capacity == 0) return;
  buffer[0] = 0;
  if (!ctx || !ctx->work) return;
  WCHAR folder[kEnvPathChars] = {};
  const bool per_user = EnvIsTerminalServer(ctx->printer) &&
                        (ctx->work->creationFlags & kEnvCreateSharedFolder) == 0;
  const DWORD got = per_user ? EnvGetContextUserDataFolder(folder, kEnvPathChars, ctx)
                             : EnvGetDataFolder(folder, kEnvPathChars, ctx);
  if (got == 0 || folder[0] == 0) return;
  for (int32_t n = 0; n < kNewNameLimit; ++n) {
    if (VxpFormatW(buffer, capacity, u"%s\\user%04d.vst", folder, n) < 0) {
      buffer[0] = 0;
      return;
    }
    // Only this printer's section counts: another printer's preset in the same file leaves
    // the name free (each printer writes only its own section).
    if (EnvIniGetInt(Section(ctx), u"VstMachine", 0, buffer) == 0) return;
  }
}

int StgIsPresetEditable(DriverContext* ctx, int32_t index) {
  if (!ctx || index < 0 || index >= kStgPresetEntries) return 0;
  WCHAR key[kKeyChars], raw[kEnvPathChars], path[kEnvPathChars];
  StgFormatPresetKey(key, kKeyChars, index, kStgPresetKeyPath);
  // A refused path is not opened; the entry gets a new file before any save.
  if (ReadEntryPath(ctx, key, raw, path) == PathState::kRefused) return 1;
  return StgIsPresetFileEditable(ctx, path);
}

int StgIsPresetFileEditable(DriverContext* ctx, const WCHAR* path) {
  if (!ctx || !path || path[0] == 0) return 1;
  return EnvIniGetInt(Section(ctx), u"Readonly", 0, path) == 1 ? 0 : 1;
}

void StgUpgradePresetFiles(DriverContext* ctx) {
  if (!ctx) return;
  // Applying an entry changes the current items: a refused push upgrades nothing, and is
  // popped like any other (it is counted).
  if (!ItmPushSettings(ctx)) {
    ItmPopSettings(ctx, 1);
    return;
  }
  const int32_t count = StgGetPresetCount(ctx);
  for (int32_t i = 0; i < count; ++i) {
    WCHAR key[kKeyChars], raw[kEnvPathChars], path[kEnvPathChars];
    StgFormatPresetKey(key, kKeyChars, i, kStgPresetKeyPath);
    if (i >= kStgPresetEntries) {
      // Such an entry applies nothing: saving it would write unrelated settings into its file.
      NoteRefused(ctx, key, u"beyond the applied entries, not upgraded");
      continue;
    }
    if (ReadEntryPath(ctx, key, raw, path) != PathState::kUsable) continue;
    WCHAR readonly[16] = {};
    EnvIniGetString(Section(ctx), u"Readonly", u"", readonly, 16, path);
    StgReloadPresetFromVsd(ctx, i);
    StgApplyPreset(ctx, i);
    StgSavePreset(ctx, i);
    if (readonly[0] != 0) EnvIniWriteString(Section(ctx), u"Readonly", readonly, path);
  }
  ItmPopSettings(ctx, 1);
}

int StgPresetSnapshot(DriverContext* ctx, const WCHAR* key, int op) {
  if (!ctx || !ctx->work) return 0;
  uint8_t** blocks = ctx->work->presetSnapshots;
  if (op == kStgSnapshotForget || op == kStgSnapshotFree) {
    for (int32_t i = 0; i < kWorkPresetSnapshots; ++i) {
      if (op == kStgSnapshotFree) EnvFreeMemory(blocks[i]);
      blocks[i] = nullptr;
    }
    return 0;
  }
  if (op != kStgSnapshotTake && op != kStgSnapshotRestore) return 0;
  const int32_t entry = EntryOfKey(key);
  if (entry < 0 || !ctx->itemTable) return 0;
  const int64_t bytes = MemberBytes(ctx);
  uint8_t*& block = blocks[entry];
  const bool fits = block && static_cast<int64_t>(GlobalSize(block)) == bytes;
  if (op == kStgSnapshotRestore) {
    // A block of another shape was taken before the member set changed: read the file.
    if (!fits) return 0;
    CopyMembers(ctx, block, true);
    return 1;
  }
  if (!fits) {
    EnvFreeMemory(block);
    block = bytes > 0 && bytes <= INT32_MAX
                ? static_cast<uint8_t*>(EnvAllocZeroed(static_cast<int32_t>(bytes)))
                : nullptr;
    if (!block) return 0;
  }
  CopyMembers(ctx, block, false);
  return 0;
}

char* StgGetPresetNameBuf(DriverContext* ctx) {
  SettingItem* row = ctx ? ItmFindById(ctx, kItmId_wdmPresetName) : nullptr;
  return row ? reinterpret_cast<char*>(ItmGetItemAddress(ctx, row)) : nullptr;
}

char* StgGetPresetCommentBuf(DriverContext* ctx) {
  SettingItem* row = ctx ? ItmFindById(ctx, kItmId_wdmPresetComment) : nullptr;
  return row ? reinterpret_cast<char*>(ItmGetItemAddress(ctx, row)) : nullptr;
}

void StgCopyPresetFile(const WCHAR* target, const WCHAR* source, uint32_t class_flags,
                       DriverContext* ctx) {
  if (!ctx || !target || !source || target[0] == 0 || source[0] == 0) return;
  WCHAR resolved[kEnvPathChars];
  if (!EnvIsPathInDataFolders(ctx, target, resolved, kEnvPathChars)) {
    NoteRefused(ctx, u"copy", u"target outside the data folders refused");
    return;
  }
  // The copy loads the source into the current items: a refused push copies nothing.
  if (!ItmPushSettings(ctx)) {
    ItmPopSettings(ctx, 1);
    return;
  }
  CopyWholeSection(ctx, u"condition", resolved, source);
  CopyWholeSection(ctx, u"disable", resolved, source);
  StgLoadSettingsFile(ctx->printer, source, class_flags | kStgFileLanguageSection, ctx);
  StgSaveSettingsFile(ctx->printer, resolved, class_flags | kStgFileLanguageSection, ctx);
  WCHAR readonly[16] = {};
  EnvIniGetString(EnvGetLanguageSectionName(ctx), u"Readonly", u"", readonly, 16, source);
  if (readonly[0] != 0) EnvIniWriteString(Section(ctx), u"Readonly", readonly, resolved);
  ItmPopSettings(ctx, 1);
}
