// Taking a transferred configuration in: each user's preset and quality lists (and the custom
// sizes and stamps) from the printer's mirror folder into the user's settings ini, once, and the
// handlers of the mirrored files. Reads only the mirror folder the transfer wrote; every server
// count is bounded by what the store holds; a list entry's file is the mirror's copy, re-saved
// under this printer into the shared data folder.
#include <iterator>
#include <string>

#include "common/base/context.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_stack.h"
#include "common/items/itm_table.h"
#include "common/store/env_file.h"
#include "common/store/env_paths.h"
#include "common/store/env_prndata.h"
#include "common/store/stg_free_size.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_quality.h"
#include "common/store/stg_settings_file.h"
#include "common/store/stg_stamps.h"
#include "ui64/setup/common/inst_events.h"
#include "ui64/setup/common/xfer_transfer.h"
#include "vxp/text.h"

namespace {

constexpr uint32_t kImported = 2;
constexpr uint32_t kPresetRefresh = 1;
constexpr size_t kValueChars = kEnvPathChars;
// Settings-file flags of the re-save: the preset's and the quality entry's part of a file.
constexpr uint32_t kPresetLoadFlags = 0x8004;
constexpr uint32_t kQualityLoadFlags = 16;

// One kind of language-section list copied from the mirror ini: its count key, the most the
// store holds, the section of entry i and the item keys of an entry.
struct SectionList {
  const WCHAR* countKey;
  int32_t bound;
  WCHAR* (*section)(WCHAR*, size_t, int32_t, int32_t, DriverContext*);
  const uint32_t* items;
  size_t itemCount;
};
const SectionList kSectionLists[] = {
    {u"FreeSizeCount", kStgFreeSizeSlotCount, StgFormatFreeSizeSection, kInstFreeSizeItems,
     kInstFreeSizeItemSlots - 1},
    {u"StampCount", kStgStampMaxNumber + 1, StgFormatStampSection, kInstStampItems,
     kInstStampItemSlots - 1},
};

void CopyKey(const WCHAR* section, const WCHAR* key, const WCHAR* from, const WCHAR* to,
             bool skip_empty) {
  WCHAR value[kValueChars];
  EnvIniGetString(section, key, u"", value, kValueChars, from);
  if (skip_empty && value[0] == 0) return;
  EnvIniWriteString(section, key, value, to);
}

// The count of a list in the mirror, cut to what the store holds.
int32_t BoundedCount(const WCHAR* section, const WCHAR* key, int32_t bound, const WCHAR* ini) {
  const auto count = static_cast<int32_t>(EnvIniGetInt(section, key, 0, ini));
  if (count < 0) return 0;
  return count > bound ? bound : count;
}

void CopySectionList(const SectionList& list, const WCHAR* mirror_ini, const WCHAR* ini,
                     DriverContext* ctx) {
  const WCHAR* language = EnvStoreLanguageCode(ctx);
  const int32_t count = BoundedCount(language, list.countKey, list.bound, mirror_ini);
  WCHAR text[16];
  VxpFormatW(text, std::size(text), u"%d", count);
  EnvIniWriteString(language, list.countKey, text, ini);
  for (int32_t i = 0; i < count; ++i) {
    WCHAR section[64];
    if (list.section(section, std::size(section), i, 0, ctx)[0] == 0) continue;
    CopyKey(section, kStgVstVersionKey, mirror_ini, ini, true);
    for (size_t k = 0; k < list.itemCount; ++k) {
      const WCHAR* key = ItmGetName(ctx, list.items[k]);
      if (key && key[0]) CopyKey(section, key, mirror_ini, ini, false);
    }
  }
}

// Copies a list from the server printer's section of the mirror into this printer's section,
// each entry's file moved to the shared data folder. An entry whose name does not clean is
// left out; the count written is the number kept. -1 when the count cannot be written.
int32_t CopyServerList(const XferListKind& list, const WCHAR* server, const WCHAR* mirror_ini,
                       const WCHAR* section, const WCHAR* shared, const WCHAR* ini) {
  const int32_t count = BoundedCount(server, list.countKey, kStgPresetEntries, mirror_ini);
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    WCHAR from[64], to[64], remote[kValueChars], name[kValueChars], local[kValueChars];
    list.formatKey(from, std::size(from), i, 0);
    EnvIniGetString(server, from, u"", remote, kValueChars, mirror_ini);
    if (!XferCleanServerFileName(remote, name, kValueChars) ||
        VxpFormatW(local, kValueChars, u"%ws\\%ws", shared, name) < 0)
      continue;
    list.formatKey(to, std::size(to), kept, 0);
    EnvIniWriteString(section, to, local, ini);
    for (int32_t type = 1; type < list.keyTypes; ++type) {
      list.formatKey(from, std::size(from), i, type);
      list.formatKey(to, std::size(to), kept, type);
      WCHAR value[kValueChars];
      EnvIniGetString(server, from, u"", value, kValueChars, mirror_ini);
      EnvIniWriteString(section, to, value, ini);
    }
    ++kept;
  }
  WCHAR text[16];
  VxpFormatW(text, std::size(text), u"%d", kept);
  return EnvIniWriteString(section, list.countKey, text, ini) ? kept : -1;
}

// Loads each listed entry's mirror copy as the server printer's settings and saves it as this
// printer's entry (the file named in this printer's list).
void ResaveEntries(const XferListKind& list, int32_t count, XferServiceSession* s,
                   const WCHAR* mirror, const WCHAR* ini, uint32_t load_flags,
                   int (*save)(DriverContext*, int32_t), DriverContext* ctx) {
  for (int32_t i = 0; i < count; ++i) {
    WCHAR key[64], path[kValueChars], file[kValueChars];
    list.formatKey(key, std::size(key), i, 0);
    EnvIniGetString(EnvGetPrinterSectionName(ctx), key, u"", path, kValueChars, ini);
    if (VxpFormatW(file, kValueChars, u"%ws\\%ws", mirror, EnvGetFileNamePart(path)) < 0)
      continue;
    {
      StgPrinterNameScope scope(ctx, s->serverPrinter);
      StgLoadSettingsFile(ctx->printer, file, load_flags, ctx);
    }
    save(ctx, i);
  }
}

}  // namespace

int XferImportMirroredLists(DriverContext* ctx) {
  if (!ctx) return 0;
  // The user's copy must be current first; a missing one is made now, any other state is
  // left to the entry check, which rebuilds it.
  uint16_t state = 0;
  if (!InstQueryUserCopyState(ctx->printer, &state)) return 0;
  if (state == kInstCopyMissing) {
    if (InstResyncSettingsCopies(ctx->printer, 0, nullptr) != 1) return 0;
  } else if (state != kInstCopyCurrent) {
    return 0;
  }
  uint32_t ini_state = 0;
  if (XferGetState(ctx) != kXferStateTransferred ||
      !EnvGetPrinterData(ctx->printer, &ini_state, sizeof ini_state, kXferIniValue) ||
      ini_state != 1)
    return 0;
  // Only for the server printer's name: the type is not looked at.
  XferSession s(XferOpenService(ctx));
  if (!s) return 0;
  WCHAR mirror[kEnvPathChars], mirror_ini[kEnvPathChars];
  if (!XferGetMirrorFolder(ctx, mirror, kEnvPathChars) ||
      VxpFormatW(mirror_ini, kEnvPathChars, u"%ws\\%ws", mirror,
                 EnvGetFileNamePart(EnvGetSettingsIniPath(ctx))) < 0)
    return 0;
  if (EnvIniGetInt(kXferMirrorSection, kXferMirrorKey, 0, mirror_ini) != 1) return 0;
  if (!XferImportListsFromMirror(s.get(), mirror_ini, ctx)) return 0;
  // A failing handler keeps the markers at "waiting": the next document sheet tries again.
  if (!XferRunMirrorHandlers(s.get(), ctx)) return 0;
  EnvSetPrinterDataBinary(ctx->printer, &kImported, sizeof kImported, kXferIniValue);
  EnvIniWriteString(kXferMirrorSection, kXferMirrorKey, u"2", mirror_ini);
  return 1;
}

int XferImportListsFromMirror(XferServiceSession* s, const WCHAR* mirror_ini,
                              DriverContext* ctx) {
  if (!s || !mirror_ini || !ctx) return 0;
  const WCHAR* ini = EnvGetSettingsIniPath(ctx);
  WCHAR shared[kEnvPathChars], shared_ini[kEnvPathChars];
  const DWORD length = EnvGetSharedDataFolder(shared, kEnvPathChars, ctx);
  if (!ini || length == 0 || length >= kEnvPathChars ||
      VxpFormatW(shared_ini, kEnvPathChars, u"%ws\\%ws", shared, EnvGetFileNamePart(ini)) < 0)
    return 0;
  // A user whose settings ini is the shared one takes nothing in: the shared lists stay the
  // machine's.
  if (VxpWcsCmpNoCase(ini, shared_ini) == 0) return 0;

  for (const SectionList& list : kSectionLists) CopySectionList(list, mirror_ini, ini, ctx);

  const WCHAR* section = EnvGetPrinterSectionName(ctx);
  int32_t counts[std::size(kXferLists)];
  for (size_t k = 0; k < std::size(kXferLists); ++k) {
    counts[k] = CopyServerList(kXferLists[k], s->serverPrinter, mirror_ini, section, shared, ini);
    // A user's ini that cannot be written takes nothing in: the markers stay for a retry.
    if (counts[k] < 0) return 0;
  }

  WCHAR mirror[kEnvPathChars];
  if (!XferGetMirrorFolder(ctx, mirror, kEnvPathChars)) return 0;
  ItmPushSettings(ctx);
  ResaveEntries(kXferLists[0], counts[0], s, mirror, ini, kPresetLoadFlags, StgSavePresetEntry,
                ctx);
  ResaveEntries(kXferLists[1], counts[1], s, mirror, ini, kQualityLoadFlags,
                StgSaveQualityEntry, ctx);
  ItmPopSettings(ctx, 1);
  return 1;
}

int XferRunMirrorHandlers(XferServiceSession* s, DriverContext* ctx) {
  if (!s || !ctx) return 0;
  WCHAR mirror[kEnvPathChars];
  if (!XferGetMirrorFolder(ctx, mirror, kEnvPathChars)) return 0;
  for (size_t i = 0; i < kXferFileCount; ++i) {
    WCHAR local[kEnvPathChars];
    if (VxpFormatW(local, kEnvPathChars, u"%ws\\%ws", mirror, kXferFiles[i].file) < 0 ||
        !kXferFiles[i].handler(local, s, ctx))
      return 0;
  }
  return 1;
}

int XferImportBidiInfoFile(const WCHAR* local_file, XferServiceSession* s, DriverContext* ctx) {
  if (!local_file || !s || !ctx) return 0;
  // A stored 7 counts as absent too: the server has no information for its printer.
  if (EnvIniGetInt(s->serverPrinter, u"BidiFlag", kXferMissingBidiFlag, local_file) ==
      kXferMissingBidiFlag)
    return BidiDeleteInfoFileSection(ctx);
  {
    StgPrinterNameScope scope(ctx, s->serverPrinter);
    BidiLoadInfoFileAndFunc(local_file, ctx);
  }
  BidiSaveInfoFile(ctx);
  // The server's lists arrive whole: the one-time preset refresh must not run over them.
  EnvSetPrinterDataBinary(ctx->printer, &kPresetRefresh, sizeof kPresetRefresh,
                          kXferPresetRefreshValue);
  EnvIniWriteString(EnvGetPrinterSectionName(ctx), kXferPresetRefreshValue, u"1",
                    EnvGetSettingsIniPath(ctx));
  return 1;
}
