// The install check: before a UI entry point builds its context, the user's copy of the
// settings ini (and a connection's client-folder copy) is compared with the machine's and
// made, refreshed or rebuilt; the install stamp records which driver set a copy up and when.
// Work buffers are stack arrays of the path size: none of them can fail to be allocated.
#include <memory>

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/dm_convert.h"
#include "common/store/env_context.h"
#include "common/store/env_datafolder.h"
#include "common/store/env_file.h"
#include "common/store/env_locks.h"
#include "common/store/env_memory.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "common/store/env_spooler.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_default_section.h"
#include "common/store/stg_presets.h"
#include "common/store/stg_quality.h"
#include "common/store/stg_settings_file.h"
#include "ui64/setup/common/inst_events.h"
#include "vxp/spool.h"
#include "vxp/system.h"
#include "vxp/text.h"

namespace {

// The preset and quality walks of the per-user copy stop at the store's list size: "Count"
// comes from a file and would otherwise drive the loop.
constexpr int32_t kInstMaxCopiedEntries = kStgPresetEntries;
inline constexpr WCHAR kPresetCountKey[] = u"Count";

// The build's driver: without a context the model record of the build answers.
const WCHAR* DriverVersion() { return g_EnvModelRecord.modelFileVersion; }
uint32_t DriverSettingsVersion() { return g_EnvModelRecord.devmodeVersion; }

struct InfoFree {
  void operator()(PRINTER_INFO_2W* info) const { EnvFreeMemory(info); }
};
using PrinterInfo = std::unique_ptr<PRINTER_INFO_2W, InfoFree>;

PrinterInfo ReadPrinterInfo(HANDLE printer) {
  return PrinterInfo(static_cast<PRINTER_INFO_2W*>(EnvGetPrinterInfo(printer, 2)));
}

struct ContextRelease {
  void operator()(DriverContext* ctx) const { EnvReleaseContext(ctx); }
};
using Context = std::unique_ptr<DriverContext, ContextRelease>;

Context MakeContext(HANDLE printer, uint16_t mode) {
  return Context(EnvCreateContextWithFlags(printer, nullptr, mode, kEnvFlagUi));
}

bool SameVersion(const WCHAR* a, const WCHAR* b) { return lstrcmpiW(a, b) == 0; }

// The time of key in path's section, or 0 when missing or malformed (both count as missing).
uint64_t ReadTime(const WCHAR* section, const WCHAR* key, const WCHAR* path) {
  WCHAR text[kEnvPathChars] = {};
  EnvIniGetString(section, key, u"", text, kEnvPathChars, path);
  uint64_t time = 0;
  return InstParseInstallTime(text, &time) ? time : 0;
}

// Copies the files of one list of the machine's copy into the per-user folder and points the
// user's copy at them. A failed copy changes nothing else.
void CopyListEntries(const WCHAR* section, const WCHAR* count_key, bool presets,
                     const WCHAR* machine_path, const WCHAR* user_path) {
  int32_t count = static_cast<int32_t>(EnvIniGetInt(section, count_key, 0, machine_path));
  if (count > kInstMaxCopiedEntries) count = kInstMaxCopiedEntries;
  for (int32_t i = 0; i < count; ++i) {
    WCHAR key[64] = {};
    if (presets) {
      StgFormatPresetKey(key, 64, i, kStgPresetKeyPath);
    } else {
      StgFormatQualityKey(key, 64, i);
    }
    if (!key[0]) continue;
    WCHAR source[kEnvPathChars] = {};
    EnvIniGetString(section, key, u"", source, kEnvPathChars, machine_path);
    const WCHAR* file = EnvGetFileNamePart(source);
    if (!file || file == source || !file[0]) continue;  // not a path of a folder
    WCHAR target[kEnvPathChars] = {};
    EnvMakeUserFolderPath(target, kEnvPathChars, file);
    if (!target[0]) continue;
    EnvIniWriteString(section, key, target, user_path);
    EnvCopyFileIfChanged(target, source, 2);
  }
}

// A connection set up for this user's machine: the client set-up once ("BatchInstallDone" 0),
// later a refresh whenever another driver version stamped the copy.
void RunConnectionStep(HANDLE printer, const PRINTER_INFO_2W* info) {
  const WCHAR* name = info->pPrinterName;
  WCHAR path[kEnvPathChars] = {};
  if (!name || !name[0] || !EnvMakeSettingsIniPathForPrinterInfo(path, kEnvPathChars, 0, printer,
                                                                  info))
    return;
  if (EnvIniGetInt(name, EnvGetBatchInstallDoneKey(), 0, path) == 0) {
    {
      EnvSharedFolderScope scope;
      InstInitializePrinter(printer, nullptr, kInstTypeClient);
    }
    InstWriteInstallStamp(printer, kInstStampTypeInstall, kInstStampMachine);
    EnvIniWriteString(name, kInstVersionKey, DriverVersion(), path);
    return;
  }
  WCHAR version[kEnvPathChars] = {};
  EnvIniGetString(name, kInstVersionKey, u"", version, kEnvPathChars, path);
  if (SameVersion(version, DriverVersion())) return;
  Context ctx = MakeContext(printer, kInstRefreshContextMode);
  if (!ctx) return;  // the version stays old, so the next entry retries
  InstCopyDefaultFiles(ctx.get(), kInstDefaultFilesResync);
  InstRefreshInstalledLists(nullptr, ctx.get());
  EnvSecureDataFolder(ctx.get());
  ctx.reset();
  EnvIniWriteString(name, kInstVersionKey, DriverVersion(), path);
}

// The client data folder's copy after its refresh: the versions that made it, and the folder
// secured.
int FinishClientDataFolder(DriverContext* ctx, const WCHAR* name, const WCHAR* path) {
  WCHAR number[16] = {};
  VxpFormatW(number, 16, u"%u", DriverSettingsVersion());
  EnvIniWriteString(name, kStgVstVersionKey, number, path);
  EnvIniWriteString(name, kInstVersionKey, DriverVersion(), path);
  EnvSecureDataFolder(ctx);
  return 1;
}

}  // namespace

bool LockDefaultsWanted(DriverContext* ctx) {
  return ctx && PgIsFeatureSupported(ctx, kInstFeatureLocks, 0) &&
         StgGetVdmLockInfoLockInfo(ctx) != 0 && StgGetVdmLock000InfoBitDefault(ctx);
}

int InstResyncAtEntry(HANDLE printer) { return InstResyncSettingsCopies(printer, 1, nullptr); }

int InstResyncSettingsCopies(HANDLE printer, int mode, PRINTER_INFO_2W* info) {
  PrinterInfo own;
  if (!info) {
    own = ReadPrinterInfo(printer);
    info = own.get();
  }
  // The connection step's own failures never decide the result: the copies below do.
  if (info && (mode & 1) && EnvIsConnectionInfo(info)) RunConnectionStep(printer, info);
  if (EnvIsTerminalServer(printer)) {
    uint16_t state = kInstCopyCurrent;
    if (!InstGetUserCopyState(printer, &state, info)) return 0;
    if (state == kInstCopyMissing) return InstCreateUserSettingsCopy(printer);
    if (state == kInstCopyRefresh || state == kInstCopyRebuild || state == kInstCopyNoUserTime)
      return InstUpdateUserSettingsCopy(printer, state);
    return 1;
  }
  return InstResyncClientFolderCopy(printer, info);
}

int InstQueryUserCopyState(HANDLE printer, uint16_t* state) {
  return InstGetUserCopyStateForHandle(printer, state);
}

int InstGetUserCopyStateForHandle(HANDLE printer, uint16_t* state) {
  PrinterInfo info = ReadPrinterInfo(printer);
  if (!info) return 0;
  return InstGetUserCopyState(printer, state, info.get());
}

int InstGetUserCopyState(HANDLE printer, uint16_t* state, PRINTER_INFO_2W* info) {
  return InstCheckUserCopyState(printer, state, info);
}

int InstCheckUserCopyState(HANDLE printer, uint16_t* state, PRINTER_INFO_2W* info) {
  if (!state) return 0;
  *state = kInstCopyCurrent;
  WCHAR name[kEnvPathChars] = {};
  if (info && info->pPrinterName) {
    lstrcpynW(name, info->pPrinterName, kEnvPathChars);
  } else {
    EnvCopyPrinterNameOfHandle(printer, name, kEnvPathChars);
  }
  WCHAR user_path[kEnvPathChars] = {};
  // A per-user path that cannot be built means nothing to do, not a failure.
  if (!name[0] || !EnvMakeSettingsIniPathForPrinterInfo(user_path, kEnvPathChars, 1, printer, info))
    return 1;
  if (!EnvFileExists(user_path)) {
    *state = kInstCopyMissing;
    return 1;
  }
  EnvGlobalMutexScope lock;  // every terminal-server user shares the copies
  const uint64_t user_time = ReadTime(name, kInstTimeKey, user_path);
  WCHAR machine_path[kEnvPathChars] = {};
  if (!EnvMakeSettingsIniPathForPrinterInfo(machine_path, kEnvPathChars, 0, printer, info))
    return 1;
  const uint64_t machine_time = ReadTime(name, kInstTimeKey, machine_path);
  if (user_time == 0) {
    *state = machine_time == 0 ? kInstCopyRefresh : kInstCopyNoUserTime;
    return 1;
  }
  if (machine_time <= user_time) return 1;  // a missing machine time is never later
  int32_t admin_change = 0;
  if (EnvIsAdminChangeOn(printer, &admin_change) && admin_change != 0) {
    *state = kInstCopyRebuild;
    return 1;
  }
  if (ReadTime(name, kInstFirstTimeKey, machine_path) > user_time ||
      EnvIniGetInt(name, kInstTypeKey, 0, machine_path) != 2) {
    *state = kInstCopyRebuild;
    return 1;
  }
  WCHAR version[kEnvPathChars] = {};
  EnvIniGetString(name, kInstVersionKey, u"", version, kEnvPathChars, user_path);
  if (InstIsOlderDriverVersion(version, DriverVersion())) *state = kInstCopyRefresh;
  return 1;
}

int InstCreateUserSettingsCopy(HANDLE printer) {
  WCHAR name[kEnvPathChars] = {};
  WCHAR user_path[kEnvPathChars] = {};
  WCHAR machine_path[kEnvPathChars] = {};
  EnvCopyPrinterNameOfHandle(printer, name, kEnvPathChars);
  if (!name[0] || !EnvMakeSettingsIniPathForPrinter(user_path, kEnvPathChars, 1, printer) ||
      !EnvMakeSettingsIniPathForPrinter(machine_path, kEnvPathChars, 0, printer))
    return 0;
  WCHAR folder[kEnvPathChars] = {};
  lstrcpynW(folder, user_path, kEnvPathChars);
  const WCHAR* file = EnvGetFileNamePart(folder);
  if (file && file != folder) {
    folder[file - folder - 1] = 0;
    EnvCreateDirectory(folder);
  }
  WCHAR target[kEnvPathChars] = {};
  EnvMakeUserFolderPath(target, kEnvPathChars, EnvGetFileNamePart(machine_path));
  // Failed copies leave the result as it is: the paths could be built.
  if (target[0]) EnvCopyFileIfChanged(target, machine_path, 2);
  EnvGlobalMutexScope lock;
  CopyListEntries(name, kPresetCountKey, true, machine_path, user_path);
  CopyListEntries(name, kStgQualityCountKey, false, machine_path, user_path);
  InstWriteUserDefaultPaths(printer);
  return 1;
}

int InstUpdateUserSettingsCopy(HANDLE printer, uint16_t state) {
  Context ctx = MakeContext(printer, kInstContextMode);
  if (!ctx) return 0;
  int decision = kDmVersionForeign;
  if (state == kInstCopyRefresh) {
    WCHAR user_path[kEnvPathChars] = {};
    WCHAR machine_path[kEnvPathChars] = {};
    UINT user_version = kInstMissingVersion;
    UINT machine_version = kInstMissingVersion;
    {
      EnvGlobalMutexScope lock;
      if (!EnvMakeSettingsIniPathForPrinter(user_path, kEnvPathChars, 1, printer) ||
          !EnvMakeSettingsIniPathForPrinter(machine_path, kEnvPathChars, 0, printer))
        return 0;
      const WCHAR* language = EnvStoreLanguageCode(ctx.get());
      user_version = EnvIniGetInt(language, kStgVstVersionKey, kInstMissingVersion, user_path);
      machine_version =
          EnvIniGetInt(language, kStgVstVersionKey, kInstMissingVersion, machine_path);
    }
    // Without the lists' version in either copy there is nothing to compare: left as it is.
    if (user_version == kInstMissingVersion || machine_version == kInstMissingVersion) return 1;
    decision = DmCompareVersion(user_version, machine_version);
  }
  PlgJcSyncPrinterItems(ctx.get());
  if (PgIsFeatureSupported(ctx.get(), kInstFeatureNotify, 0))
    PlgProbePrintNotification(ctx.get(), kPlgProbeCapabilityOnly);
  if (decision == kDmVersionUpgradable) {
    InstCopyDefaultFiles(ctx.get(), kInstDefaultFilesResync);
    InstRefreshInstalledLists(printer, ctx.get());
    InstCopyDriverIniLists(printer, 0, 1, ctx.get());
    if (LockDefaultsWanted(ctx.get())) StgEnsurePrinterDefaults(ctx.get());
  } else if (decision == kDmVersionSameOrNewer) {
    InstCopyDefaultFiles(ctx.get(), kInstDefaultFilesResync);
    InstCopyDriverIniLists(printer, 0, 1, ctx.get());
  } else if (InstInitializePrinter(printer, nullptr, kInstTypeUpgrade) != kInstInitDone) {
    return 0;
  }
  InstWriteUserDefaultPaths(printer);
  if (!InstWriteInstallStamp(ctx->printer, kInstStampTypeInstall, kInstStampUser)) return 0;
  EnvSecureDataFolder(ctx.get());
  return 1;
}

int InstResyncClientFolderCopy(HANDLE printer, PRINTER_INFO_2W* info) {
  if (!EnvIsNt5OrLater() || !EnvIsConnectionInfo(info)) return 1;
  const int folder = EnvGetClientDataFolder(printer, kEnvClientDirectoryValue, nullptr, 0);
  if (folder < 0) return 0;
  if (folder == 0) return 1;
  return InstResyncClientDataFolder(printer, nullptr, nullptr);
}

int InstResyncClientDataFolder(HANDLE printer, const WCHAR* ini_path, const WCHAR* name) {
  WCHAR own_path[kEnvPathChars] = {};
  WCHAR own_name[kEnvPathChars] = {};
  if (!ini_path) {
    if (!EnvMakeSettingsIniPathForPrinter(own_path, kEnvPathChars, 0, printer)) return 0;
    ini_path = own_path;
  }
  if (!name) {
    EnvCopyPrinterNameOfHandle(printer, own_name, kEnvPathChars);
    if (!own_name[0]) return 0;
    name = own_name;
  }
  const UINT version = EnvIniGetInt(name, kStgVstVersionKey, kInstMissingVersion, ini_path);
  const int decision = version == kInstMissingVersion
                           ? kDmVersionForeign
                           : DmCompareVersion(version, DriverSettingsVersion());
  if (decision == kDmVersionUpgradable) {
    Context ctx = MakeContext(printer, kInstContextMode);
    if (!ctx) return 0;
    PlgJcSyncPrinterItems(ctx.get());
    InstCopyDefaultFiles(ctx.get(), kInstDefaultFilesResync);
    InstRefreshInstalledLists(printer, ctx.get());
    InstCopyDriverIniLists(printer, 0, 1, ctx.get());
    if (LockDefaultsWanted(ctx.get())) StgEnsurePrinterDefaults(ctx.get());
    return FinishClientDataFolder(ctx.get(), name, ini_path);
  }
  if (decision == kDmVersionSameOrNewer) {
    WCHAR stamped[kEnvPathChars] = {};
    EnvIniGetString(name, kInstVersionKey, u"", stamped, kEnvPathChars, ini_path);
    if (SameVersion(stamped, DriverVersion())) return 1;
    Context ctx = MakeContext(printer, kInstContextMode);
    if (!ctx) return 0;
    PlgJcSyncPrinterItems(ctx.get());
    InstCopyDefaultFiles(ctx.get(), kInstDefaultFilesResync);
    InstCopyDriverIniLists(printer, 0, 1, ctx.get());
    return FinishClientDataFolder(ctx.get(), name, ini_path);
  }
  if (InstInitializePrinter(printer, nullptr, kInstTypeConnection) != kInstInitDone) return 0;
  Context ctx = MakeContext(printer, kInstContextMode);
  if (!ctx) return 0;
  PlgJcSyncPrinterItems(ctx.get());
  return FinishClientDataFolder(ctx.get(), name, ini_path);
}

int InstWriteInstallStamp(HANDLE printer, uint16_t type, int16_t target) {
  // Only a terminal server keeps per-user copies to compare: elsewhere there is nothing to stamp.
  if (!EnvIsTerminalServer(printer)) return 1;
  SYSTEMTIME now = {};
  GetLocalTime(&now);
  WCHAR time[kInstTimeChars + 1] = {};
  if (!InstFormatInstallTime(now, time)) return 0;
  WCHAR name[kEnvPathChars] = {};
  EnvCopyPrinterNameOfHandle(printer, name, kEnvPathChars);
  if (!name[0]) return 0;
  WCHAR number[16] = {};
  VxpFormatW(number, 16, u"%u", static_cast<unsigned>(type));
  EnvGlobalMutexScope lock;
  WCHAR path[kEnvPathChars] = {};
  const int mode = target == kInstStampUser ? 1 : 0;
  if (!EnvMakeSettingsIniPathForPrinter(path, kEnvPathChars, mode, printer)) return 0;
  // The result says where the stamp went; a failed write shows as an old stamp next time.
  EnvIniWriteString(name, kInstTimeKey, time, path);
  if (target == kInstStampMachineFirst) EnvIniWriteString(name, kInstFirstTimeKey, time, path);
  EnvIniWriteString(name, kInstTypeKey, number, path);
  EnvIniWriteString(name, kInstVersionKey, DriverVersion(), path);
  return 1;
}

int InstWriteUserDefaultPaths(HANDLE printer) {
  WCHAR folder[kEnvPathChars] = {};
  WCHAR name[kEnvPathChars] = {};
  WCHAR path[kEnvPathChars] = {};
  if (!EnvGetUserDataFolder(folder, kEnvPathChars)) return 0;
  EnvCopyPrinterNameOfHandle(printer, name, kEnvPathChars);
  if (!name[0] || !EnvMakeSettingsIniPathForPrinter(path, kEnvPathChars, 1, printer)) return 0;
  WCHAR merge[kEnvPathChars] = {};
  WCHAR preview[kEnvPathChars] = {};
  if (VxpFormatW(merge, kEnvPathChars, u"%ws\\%ws", folder, kInstJobMergeFolder) < 0 ||
      VxpFormatW(preview, kEnvPathChars, u"%ws\\%ws", folder, kInstPreviewFolder) < 0)
    return 0;
  EnvIniWriteString(name, kInstJobMergePathKey, merge, path);
  EnvIniWriteString(name, kInstPreviewPathKey, preview, path);
  return 1;
}
