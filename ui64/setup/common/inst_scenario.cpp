// Settings bundles. When a user saves a settings file, the driver also writes a bundle: the
// settings with the printer's custom sizes and stamps (V<S>1.vsb), one companion per preset
// (V<S><i>.vsd) and per quality file (V<S'><i>.vsq, S' = S stepped up once), in a new folder
// <shared data folder>\vrax\<YYYYMMDDhhmmss><base of the user file>, and a list file beside the
// user's file (its extension replaced by "lst") naming the bundle and its companions. S is the
// save's second in base 36.
//
// Installing a bundle copies every companion into the data folder itself under its stem, so
// two bundles must never share a stem: a save takes the first second whose neighbours hold no
// bundle. Removal follows a list file every user can write, so it deletes only inside a direct
// child folder of the bundle folder.
#include <memory>
#include <new>

#include "common/base/context.h"
#include "common/items/cap_switches.h"
#include "common/items/itm_ids.h"
#include "common/items/itm_table.h"
#include "common/store/env_datafolder.h"
#include "common/store/env_file.h"
#include "common/store/env_log.h"
#include "common/store/env_paths.h"
#include "common/store/stg_admin_locks.h"
#include "common/store/stg_free_size.h"
#include "common/store/stg_quality.h"
#include "common/store/stg_settings_file.h"
#include "common/store/stg_stamps.h"
#include "ui64/engine/common/ui_services.h"
#include "ui64/setup/common/inst_install.h"
#include "vxp/file.h"
#include "vxp/profile.h"
#include "vxp/system.h"
#include "vxp/text.h"

namespace {

constexpr size_t kPath = kEnvPathChars - 1;      // 260: the Windows path buffers
constexpr int kStampTries = 120;                 // seconds tried for a free bundle name
constexpr size_t kFolderOverhead = 34;           // "\vrax\", 14 digits, "\V", S, "1.vsb", NUL
constexpr size_t kTextChars = kInstBundleSectionChars;
constexpr WCHAR kSysdir[] = u"%sysdir%";
constexpr WCHAR kOtherFilesKey[] = u"OtherFiles%d";

bool IsSeparator(WCHAR c) { return c == u'\\' || c == u'/'; }

// The file-name part of path.
const WCHAR* FileNamePart(const WCHAR* path) {
  const WCHAR* name = path;
  for (const WCHAR* p = path; *p; ++p)
    if (IsSeparator(*p)) name = p + 1;
  return name;
}

// The parts of a bundle or companion path "...\V<S><i>.<ext>": S, index and extension
// positions; null when the file name does not have that form.
WCHAR* BundleName(WCHAR* path) {
  WCHAR* name = const_cast<WCHAR*>(FileNamePart(path));
  if (VxpWcsLen(name) != 12 || name[0] != u'V' || name[8] != u'.') return nullptr;
  return name;
}
WCHAR* StampOf(WCHAR* name) { return name + 1; }

void SetCompanion(WCHAR* name, uint32_t index, const WCHAR* ext) {
  name[7] = InstIndexCharacter(index);
  name[9] = ext[0];
  name[10] = ext[1];
  name[11] = ext[2];
}

// Steps S of the name up for the quality companions and back on every path.
class QualityStamp {
 public:
  explicit QualityStamp(WCHAR* name) : name_(name) { InstStepBase36Name(StampOf(name_)); }
  ~QualityStamp() { InstStepBase36NameBack(StampOf(name_)); }
  QualityStamp(const QualityStamp&) = delete;
  QualityStamp& operator=(const QualityStamp&) = delete;

 private:
  WCHAR* name_;
};

int32_t Bounded(int32_t count) {
  if (count < 0) return 0;
  return count > static_cast<int32_t>(kInstMaxBundleCompanions)
             ? static_cast<int32_t>(kInstMaxBundleCompanions)
             : count;
}

// Presets and quality entries a bundle carries: the list's counts, at most one per index
// character (the preset store holds 16; only a quality list can be longer).
int32_t PresetCount(DriverContext* ctx) {
  return Bounded(static_cast<int32_t>(
      EnvIniGetInt(EnvGetPrinterSectionName(ctx), u"Count", 0, EnvGetSettingsIniPath(ctx))));
}
int32_t QualityCount(DriverContext* ctx) {
  const int32_t count = StgGetQualityCount(ctx);
  if (count > static_cast<int32_t>(kInstMaxBundleCompanions)) {
    WCHAR note[64];
    VxpFormatW(note, 64, u"bundle without %d quality files",
               count - static_cast<int32_t>(kInstMaxBundleCompanions));
    EnvLogNote(ctx, "bundle", note);
  }
  return Bounded(count);
}

bool WriteValue(const WCHAR* file, const WCHAR* section, const WCHAR* key, const WCHAR* value) {
  return EnvIniWriteString(section, key, value, file) != FALSE;
}

bool WriteNumber(const WCHAR* file, const WCHAR* section, const WCHAR* key, int32_t value) {
  WCHAR text[16];
  return VxpFormatW(text, 16, u"%d", value) >= 0 && WriteValue(file, section, key, text);
}

// Copies a whole section; false when it reads empty, does not fit or cannot be written.
bool CopySection(const WCHAR* from, const WCHAR* from_section, const WCHAR* to,
                 const WCHAR* to_section, WCHAR* buffer) {
  const DWORD n = GetPrivateProfileSectionW(from_section, buffer, kTextChars, from);
  if (n == 0 || n >= kTextChars - 2) return false;
  return WritePrivateProfileSectionW(to_section, buffer, to) != FALSE;
}

bool HasSection(const WCHAR* file, const WCHAR* section, WCHAR* buffer) {
  return GetPrivateProfileSectionW(section, buffer, kTextChars, file) != 0;
}

// "%sysdir%" + the companion's file name under key of the bundle's language section.
bool WriteListedCompanion(const WCHAR* bundle, const WCHAR* language, const WCHAR* key_format,
                          uint32_t number, const WCHAR* companion_name) {
  WCHAR key[kInstIndexKeyChars], value[kEnvPathChars];
  return VxpFormatW(key, kInstIndexKeyChars, key_format, number) >= 0 &&
         VxpFormatW(value, kEnvPathChars, u"%s%s", kSysdir, companion_name) >= 0 &&
         WriteValue(bundle, language, key, value);
}

// The list file's path of a user file; false when its name has no '.'.
bool ListPathOf(const WCHAR* user_file, WCHAR (&list)[kEnvPathChars]) {
  list[0] = 0;
  if (!user_file || !VxpWcsCopy(list, kEnvPathChars, user_file)) return false;
  WCHAR* name = const_cast<WCHAR*>(FileNamePart(list));
  WCHAR* dot = nullptr;
  for (WCHAR* p = name; *p; ++p)
    if (*p == u'.') dot = p;
  if (!dot) {
    list[0] = 0;
    return false;
  }
  // The three characters after the point become "lst" (as many as there are).
  const WCHAR kLst[] = u"lst";
  size_t i = 0;
  for (; i < 3 && dot[1 + i]; ++i) dot[1 + i] = kLst[i];
  if (i < 3) {
    dot[1 + i] = 0;
    if (!VxpWcsCat(list, kEnvPathChars, kLst + i)) {
      list[0] = 0;
      return false;
    }
  }
  return true;
}

// The shared data folder without a trailing separator; false when unknown.
bool SharedDataFolder(DriverContext* ctx, WCHAR (&folder)[kEnvPathChars]) {
  folder[0] = 0;
  if (EnvGetSharedDataFolder(folder, kPath, ctx) == 0 || !folder[0]) return false;
  size_t n = VxpWcsLen(folder);
  while (n > 3 && IsSeparator(folder[n - 1])) folder[--n] = 0;
  return true;
}

// 1 when path, resolved, is a file in a direct child folder of <shared data folder>\vrax; the
// folder's path goes into folder.
bool IsInBundleFolder(DriverContext* ctx, const WCHAR* path, WCHAR (&folder)[kEnvPathChars]) {
  folder[0] = 0;
  WCHAR resolved[kEnvPathChars], root[kEnvPathChars];
  if (!InstIsDataFolderTarget(ctx, path, resolved, kEnvPathChars)) return false;
  if (!SharedDataFolder(ctx, root) || !VxpWcsCat(root, kEnvPathChars, u"\\") ||
      !VxpWcsCat(root, kEnvPathChars, kInstBundleFolder) ||
      !VxpWcsCat(root, kEnvPathChars, u"\\"))
    return false;
  const size_t n = VxpWcsLen(root);
  if (VxpWcsLen(resolved) <= n) return false;
  WCHAR head[kEnvPathChars];
  VxpWcsCopyN(head, kEnvPathChars, resolved, n);
  if (VxpWcsCmpNoCase(head, root) != 0) return false;
  // Exactly one separator below the bundle folder, with a name on each side of it.
  const WCHAR* rest = resolved + n;
  const WCHAR* sep = nullptr;
  for (const WCHAR* p = rest; *p; ++p) {
    if (!IsSeparator(*p)) continue;
    if (sep) return false;
    sep = p;
  }
  if (!sep || sep == rest || sep[1] == 0) return false;
  return VxpWcsCopyN(folder, kEnvPathChars, resolved, static_cast<size_t>(sep - resolved)) !=
         FALSE;
}

bool FormatDigits(const SYSTEMTIME& t, WCHAR (&digits)[15]) {
  return VxpFormatW(digits, 15, u"%04d%02d%02d%02d%02d%02d", t.wYear, t.wMonth, t.wDay, t.wHour,
                    t.wMinute, t.wSecond) == 14;
}

// t moved by seconds (-1, 0 or +1 ... ).
bool AddSeconds(const SYSTEMTIME& t, int64_t seconds, SYSTEMTIME& out) {
  FILETIME ft;
  if (!SystemTimeToFileTime(&t, &ft)) return false;
  uint64_t v = (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
  v += static_cast<uint64_t>(seconds * 10000000);
  ft.dwLowDateTime = static_cast<DWORD>(v);
  ft.dwHighDateTime = static_cast<DWORD>(v >> 32);
  return FileTimeToSystemTime(&ft, &out) != FALSE;
}

// 1 when a bundle folder of the second t exists (any base name).
bool SecondTaken(const WCHAR* vrax, const SYSTEMTIME& t) {
  WCHAR digits[15], pattern[kEnvPathChars];
  if (!FormatDigits(t, digits) ||
      VxpFormatW(pattern, kEnvPathChars, u"%s\\%s*", vrax, digits) < 0)
    return true;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(pattern, &found);
  if (h != INVALID_HANDLE_VALUE) {
    FindClose(h);
    return true;
  }
  // Only a plain "nothing there" frees the second; a search that failed
  // for another reason must not hand out a stamp another bundle may hold.
  DWORD why = GetLastError();
  return why != ERROR_FILE_NOT_FOUND && why != ERROR_PATH_NOT_FOUND;
}

}  // namespace

int InstCreateScenarioFolder(const WCHAR* user_file, WCHAR* buffer, DriverContext* ctx) {
  if (!user_file || !buffer || !ctx) return 0;
  // The base: the user file's name without its extension.
  WCHAR base[kEnvPathChars];
  if (!VxpWcsCopy(base, kEnvPathChars, FileNamePart(user_file))) return 0;
  WCHAR* dot = nullptr;
  for (WCHAR* p = base; *p; ++p)
    if (*p == u'.') dot = p;
  if (dot) *dot = 0;

  WCHAR data[kEnvPathChars];
  if (!SharedDataFolder(ctx, data)) return 0;
  const size_t data_len = VxpWcsLen(data);
  if (data_len + kFolderOverhead >= kPath) return 0;
  if (data_len + kFolderOverhead + VxpWcsLen(base) > kPath) base[kPath - kFolderOverhead - data_len] = 0;

  WCHAR vrax[kEnvPathChars];
  VxpFormatW(vrax, kEnvPathChars, u"%s\\%s", data, kInstBundleFolder);
  bool ready = EnvCreateContextDataFolder(ctx) != 0;
  if (ready) ready = EnvCreateDirectory(vrax) != 0;

  buffer[0] = 0;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  SYSTEMTIME u = now;
  WCHAR folder[kEnvPathChars] = {};
  int made = 0;
  for (int attempt = 0; attempt < kStampTries; ++attempt) {
    if (attempt > 0 && !AddSeconds(now, attempt, u)) break;
    WCHAR digits[15];
    if (!FormatDigits(u, digits)) break;
    VxpFormatW(folder, kEnvPathChars, u"%s\\%s%s", vrax, digits, base);
    if (!ready) break;
    SYSTEMTIME before, after;
    if (!AddSeconds(u, -1, before) || !AddSeconds(u, 1, after)) break;
    // A neighbour's companions would share stems with this bundle's.
    if (SecondTaken(vrax, before) || SecondTaken(vrax, u) || SecondTaken(vrax, after)) continue;
    if (CreateDirectoryW(folder, nullptr)) {
      made = 1;
      break;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  if (!made && ready) {
    EnvLogNote(ctx, "bundle", u"no free bundle folder");
    u = now;
  }
  WCHAR stamp[7];
  InstFormatBase36Stamp(InstGetStampSeconds(u), stamp);
  WCHAR file[16];
  VxpFormatW(file, 16, u"V%s1.vsb", stamp);
  if (VxpFormatW(buffer, kPath, u"%s\\%s", folder, file) < 0) buffer[0] = 0;
  return made;
}

int InstWriteScenarioHeader(const WCHAR* file, DriverContext* ctx) {
  if (!file || !ctx) return 0;
  const WCHAR* version = g_EnvModelRecord.modelFileVersion;
  const WCHAR* driver = EnvGetDriverName(ctx);
  return WriteValue(file, kInstScenarioSection, u"DriverType", kInstDriverType) &&
                 WriteValue(file, kInstScenarioSection, u"VstFileOSVersion", u"1") &&
                 WriteValue(file, kInstScenarioSection, u"DriverVersion",
                            version ? version : u"") &&
                 WriteValue(file, kInstScenarioSection, u"DrvInst", driver ? driver : u"")
             ? 1
             : 0;
}

int InstWriteScenarioMainFile(const WCHAR* bundle, WCHAR* section_buffer, const WCHAR* user_file,
                              DriverContext* ctx) {
  if (!bundle || !section_buffer || !user_file || !ctx) return 0;
  WCHAR name[kEnvPathChars];
  if (!VxpWcsCopy(name, kEnvPathChars, FileNamePart(bundle)) || !BundleName(name)) return 0;
  const WCHAR* language = EnvGetLanguageSectionName(ctx);
  const WCHAR* settings = EnvGetSettingsIniPath(ctx);
  if (!language || !language[0] || !settings || !settings[0]) return 0;

  // The lists of presets and quality files, as the driver's default files name them.
  const int32_t presets = PresetCount(ctx);
  if (!WriteNumber(bundle, language, u"NumDeficonfiles", presets)) return 0;
  for (int32_t i = 0; i < presets; ++i) {
    SetCompanion(name, static_cast<uint32_t>(i), u"vsd");
    if (!WriteListedCompanion(bundle, language, u"Deficonfiles%u", static_cast<uint32_t>(i) + 1,
                              name))
      return 0;
  }
  const int32_t quality = QualityCount(ctx);
  if (!WriteNumber(bundle, language, u"NumDefqualityfiles", quality)) return 0;
  {
    QualityStamp stepped(name);
    for (int32_t i = 0; i < quality; ++i) {
      SetCompanion(name, static_cast<uint32_t>(i), u"vsq");
      if (!WriteListedCompanion(bundle, language, u"Defqualityfiles%u",
                                static_cast<uint32_t>(i) + 1, name))
        return 0;
    }
  }

  StgWriteVstHeader(bundle, nullptr, 0, ctx, language, nullptr, 0);
  // The extension items without the user code (10001-10003): a bundle is a file every user
  // can read.
  StgTransferItemRange(bundle, kStgFileWrite, ctx, language, kItmId_vdmLogCode + 1,
                       kItmLastExtId);
  StgTransferItemRange(bundle, kStgFileWrite, ctx, language, kItmId_wdmPrintPostTray1Name,
                       kItmId_wdmMedia16NameCharSet);

  // Custom sizes and stamps, section by section. A section that reads empty ends the bundle
  // here, before its header: such a printer gets no bundle.
  const int32_t sizes = StgGetFreeSizeCount(ctx);
  if (!WriteNumber(bundle, language, u"FreeSizeCount", sizes)) return 0;
  for (int32_t i = 0; i < sizes; ++i) {
    WCHAR section[64];
    StgFormatFreeSizeSection(section, 64, i, 0, ctx);
    if (!section[0] || !CopySection(settings, section, bundle, section, section_buffer)) return 0;
  }
  const int32_t stamps = StgGetStampCount(ctx);
  if (!WriteNumber(bundle, language, u"StampCount", stamps)) return 0;
  for (int32_t i = 0; i < stamps; ++i) {
    WCHAR section[64];
    StgFormatStampSection(section, 64, i, 0, ctx);
    if (!section[0] || !CopySection(settings, section, bundle, section, section_buffer)) return 0;
  }

  return InstWriteScenarioHeader(bundle, ctx) &&
                 WriteValue(bundle, kInstScenarioSection, u"DefaultVstName", user_file)
             ? 1
             : 0;
}

int InstWriteScenarioPresetFiles(WCHAR* bundle, WCHAR* section_buffer, DriverContext* ctx) {
  if (!bundle || !section_buffer || !ctx) return 0;
  WCHAR* name = BundleName(bundle);
  if (!name) return 0;
  const WCHAR* language = EnvGetLanguageSectionName(ctx);
  const WCHAR* settings = EnvGetSettingsIniPath(ctx);
  const WCHAR* printer = EnvGetPrinterSectionName(ctx);
  if (!language || !settings || !printer) return 0;
  const int32_t presets = PresetCount(ctx);
  for (int32_t i = 0; i < presets; ++i) {
    SetCompanion(name, static_cast<uint32_t>(i), u"vsd");
    WCHAR key[kInstIndexKeyChars], file[kEnvPathChars];
    VxpFormatW(key, kInstIndexKeyChars, u"PresetList%d", i);
    file[0] = 0;
    EnvIniGetString(printer, key, u"", file, kEnvPathChars, settings);
    // The preset's settings: the printer's section of its file, read wherever it lies.
    if (!file[0] || !CopySection(file, printer, bundle, language, section_buffer)) return 0;
    for (const WCHAR* suffix : {u"Name", u"Comment"}) {
      WCHAR text_key[kInstIndexKeyChars];
      VxpFormatW(text_key, kInstIndexKeyChars, u"PresetList%d%s", i, suffix);
      section_buffer[0] = 0;
      EnvIniGetString(printer, text_key, u"", section_buffer, kTextChars, settings);
      if (!WriteValue(bundle, language, suffix[0] == u'N' ? u"setname" : u"setcomment",
                      section_buffer))
        return 0;
    }
    for (const WCHAR* rules : {u"condition", u"disable"}) {
      if (HasSection(file, rules, section_buffer) &&
          !CopySection(file, rules, bundle, rules, section_buffer))
        return 0;
    }
    if (!InstWriteScenarioHeader(bundle, ctx)) return 0;
  }
  return 1;
}

int InstWriteScenarioQualityFiles(WCHAR* bundle, WCHAR* section_buffer, DriverContext* ctx) {
  if (!bundle || !section_buffer || !ctx) return 0;
  WCHAR* name = BundleName(bundle);
  if (!name) return 0;
  const WCHAR* language = EnvGetLanguageSectionName(ctx);
  const WCHAR* settings = EnvGetSettingsIniPath(ctx);
  const WCHAR* printer = EnvGetPrinterSectionName(ctx);
  if (!language || !settings || !printer) return 0;
  QualityStamp stepped(name);
  const int32_t quality = QualityCount(ctx);
  for (int32_t i = 0; i < quality; ++i) {
    SetCompanion(name, static_cast<uint32_t>(i), u"vsq");
    WCHAR key[kInstIndexKeyChars], file[kEnvPathChars];
    VxpFormatW(key, kInstIndexKeyChars, u"QualityList%d", i);
    file[0] = 0;
    EnvIniGetString(printer, key, u"", file, kEnvPathChars, settings);
    if (!file[0] || !CopySection(file, printer, bundle, language, section_buffer)) return 0;
    WCHAR name_key[kInstIndexKeyChars];
    VxpFormatW(name_key, kInstIndexKeyChars, u"QualityList%dName", i);
    section_buffer[0] = 0;
    EnvIniGetString(printer, name_key, u"", section_buffer, kTextChars, settings);
    if (!WriteValue(bundle, language, u"qualityname", section_buffer) ||
        !InstWriteScenarioHeader(bundle, ctx))
      return 0;
  }
  return 1;
}

int InstWriteScenarioList(WCHAR* bundle_buffer, const WCHAR* user_file, DriverContext* ctx) {
  if (!bundle_buffer || !user_file || !ctx) return 0;
  WCHAR bundle[kEnvPathChars];
  if (!VxpWcsCopy(bundle, kEnvPathChars, bundle_buffer)) return 0;
  WCHAR* name = BundleName(bundle);
  if (!name) return 0;
  SetCompanion(name, 1, u"vsb");
  WCHAR list[kEnvPathChars];
  if (!ListPathOf(user_file, list)) return 1;   // a name without '.' has no list file
  VxpWcsCopy(bundle_buffer, kPath, list);

  // The list names only this save's bundle.
  EnvIniWriteString(kInstScenarioSection, nullptr, nullptr, list);
  if (!WriteValue(list, kInstScenarioSection, kInstListMarker, u"1") ||
      !WriteValue(list, kInstScenarioSection, u"DefaultVst", bundle))
    return 0;
  const int32_t presets = PresetCount(ctx);
  const int32_t quality = QualityCount(ctx);
  WCHAR companion[kEnvPathChars];
  VxpWcsCopy(companion, kEnvPathChars, bundle);
  WCHAR* companion_name = BundleName(companion);
  int32_t number = 1;
  for (int32_t i = 0; i < presets; ++i, ++number) {
    SetCompanion(companion_name, static_cast<uint32_t>(i), u"vsd");
    WCHAR key[kInstIndexKeyChars];
    VxpFormatW(key, kInstIndexKeyChars, kOtherFilesKey, number);
    if (!WriteValue(list, kInstScenarioSection, key, companion)) return 0;
  }
  {
    QualityStamp stepped(companion_name);
    for (int32_t i = 0; i < quality; ++i, ++number) {
      SetCompanion(companion_name, static_cast<uint32_t>(i), u"vsq");
      WCHAR key[kInstIndexKeyChars];
      VxpFormatW(key, kInstIndexKeyChars, kOtherFilesKey, number);
      if (!WriteValue(list, kInstScenarioSection, key, companion)) return 0;
    }
  }
  return InstWriteScenarioHeader(list, ctx);
}

int InstWriteScenarioBundle(const WCHAR* user_file, WCHAR* bundle_path, DriverContext* ctx) {
  if (!user_file || !bundle_path || !ctx) return 0;
  WCHAR bundle[kEnvPathChars];
  if (!VxpWcsCopy(bundle, kEnvPathChars, bundle_path)) return 0;
  std::unique_ptr<WCHAR[]> buffer(new (std::nothrow) WCHAR[kTextChars]);
  if (!buffer) return 0;
  // The settings-lock module strips lock keys from the companions (it derives their names from
  // the bundle's path).
  const bool locked =
      PgIsFeatureSupported(ctx, kPgFeatureAdminLocks, 0) && StgIsAnyLockBitSet(ctx);
  UcfBundleRecord record{bundle};

  int r = InstWriteScenarioHeader(user_file, ctx);
  if (r) r = InstWriteScenarioMainFile(bundle_path, buffer.get(), user_file, ctx);
  if (r) r = InstWriteScenarioPresetFiles(bundle_path, buffer.get(), ctx);
  if (r && locked) UiRaiseUcfEvent(ctx, kUcfEvBundleDeviceFiles, &record);
  if (r) r = InstWriteScenarioQualityFiles(bundle_path, buffer.get(), ctx);
  if (r && locked) UiRaiseUcfEvent(ctx, kUcfEvBundleQualityFiles, &record);
  if (r) r = InstWriteScenarioList(bundle_path, user_file, ctx);
  return r;
}

int InstRemoveFolderFiles(const WCHAR* path_in_folder, DriverContext* ctx) {
  if (!path_in_folder || !ctx) return 0;
  bool has_separator = false;
  for (const WCHAR* p = path_in_folder; *p; ++p) has_separator |= IsSeparator(*p);
  if (!has_separator) return 0;
  WCHAR folder[kEnvPathChars];
  if (!IsInBundleFolder(ctx, path_in_folder, folder)) {
    EnvLogNote(ctx, "bundle", path_in_folder);   // outside the bundle folders: left alone
    return 0;
  }
  WCHAR pattern[kEnvPathChars];
  if (VxpFormatW(pattern, kEnvPathChars, u"%s\\*.*", folder) < 0) return 0;
  if (!EnvDeleteFilesByPattern(pattern)) return 0;
  return RemoveDirectoryW(folder) ? 1 : 0;
}

int InstRemoveScenarioBundle(const WCHAR* user_file, DriverContext* ctx) {
  if (!user_file || !ctx) return 0;
  WCHAR list[kEnvPathChars];
  if (!ListPathOf(user_file, list) || !EnvFileExists(list)) return 1;
  WCHAR bundle[kEnvPathChars] = {};
  EnvIniGetString(kInstScenarioSection, u"DefaultVst", u"", bundle, kPath, list);
  WCHAR folder[kEnvPathChars];
  if (bundle[0] && IsInBundleFolder(ctx, bundle, folder)) InstRemoveFolderFiles(bundle, ctx);
  EnvDeleteFile(list);
  return 1;
}

// Every month counts 31 days, as the stamp always did; 64 bits keep it exact past 2036.
uint64_t InstGetStampSeconds(const SYSTEMTIME& t) {
  if (t.wYear < 1970 || t.wMonth < 1 || t.wDay < 1) return 0;
  const uint64_t days = (uint64_t{t.wYear} - 1970) * 372 + (t.wMonth - 1u) * 31u + (t.wDay - 1u);
  return ((days * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond;
}

WCHAR InstIndexCharacter(uint32_t i) {
  return static_cast<WCHAR>(i < 10 ? u'0' + i : u'A' + (i - 10) % 26);
}

void InstFormatBase36Stamp(uint64_t value, WCHAR out[7]) {
  for (int i = 5; i >= 0; --i) {
    out[i] = InstIndexCharacter(static_cast<uint32_t>(value % 36));
    value /= 36;
  }
  out[6] = 0;
}

namespace {

bool IsBase36Name(const WCHAR* six) {
  for (int i = 0; i < 6; ++i) {
    const WCHAR c = six[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))) return false;
  }
  return true;
}

}  // namespace

void InstStepBase36Name(WCHAR* six) {
  if (!six || !IsBase36Name(six)) return;
  for (int i = 5; i >= 0; --i) {
    if (six[i] == u'Z') {
      six[i] = u'0';  // carry on
    } else {
      six[i] = six[i] == u'9' ? u'A' : static_cast<WCHAR>(six[i] + 1);
      return;
    }
  }
}

void InstStepBase36NameBack(WCHAR* six) {
  if (!six || !IsBase36Name(six)) return;
  for (int i = 5; i >= 0; --i) {
    if (six[i] == u'0') {
      six[i] = u'Z';  // borrow
    } else {
      six[i] = six[i] == u'A' ? u'9' : static_cast<WCHAR>(six[i] - 1);
      return;
    }
  }
}
