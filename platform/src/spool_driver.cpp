// Printer drivers of the stand-in machine: installing a driver (its files land in the version
// folder "3" of the driver directory), the driver directory, and GetPrinterDriverW.
// Owns <root>/spooler/drivers. Never copies a file from outside the machine root and never
// leaves a driver record naming a file it could not find.
#include <algorithm>

#include "platform/src/spool_internal.h"
#include "vxp/printui.h"

namespace vxp {
namespace {

constexpr size_t kDriverFileLimit = size_t(256) << 20;  // the largest file a driver may ship
constexpr size_t kMaxDependentFiles = 4096;

const char16_t kDriverDir[] = u"C:\\WINDOWS\\system32\\spool\\drivers";

// Environments a caller may name, and their driver folders. Only x64 drivers install here.
struct EnvRow {
  const char16_t* name;
  const char16_t* folder;
};
const EnvRow kEnvironments[] = {
    {u"Windows x64", u"x64"},
    {u"Windows NT x86", u"W32X86"},
    {u"Windows 4.0", u"WIN40"},
    {u"Windows IA64", u"IA64"},
};

const EnvRow* FindEnvironment(LPCWSTR env) {
  if (!env) return &kEnvironments[0];
  for (const EnvRow& r : kEnvironments)
    if (WEqualNoCase(env, r.name)) return &r;
  return nullptr;
}

// The server part of pName: null, empty, this computer or a known print server.
bool KnownServer(LPCWSTR name) {
  if (!name || !*name) return true;
  std::u16string_view s(name);
  if (s.size() < 3 || s[0] != u'\\' || s[1] != u'\\') return false;
  s.remove_prefix(2);
  return SplIsThisComputer(s) || !SplServerName(s).empty();
}

std::string DriverRecordPath(std::u16string_view name) {
  std::string root = SplRootDir();
  if (root.empty()) return root;
  return root + "/drivers/" + SplKey(VXP_SPOOL_ENVIRONMENT) + "/" + SplKey(name) + ".ini";
}

// Where one named driver file comes from and the base name it gets in the version folder.
struct FilePlan {
  std::u16string base;
  std::string source;  // Linux path to copy from; empty when it is already in place
};

DWORD PlanFile(std::u16string_view given, FilePlan& plan) {
  if (given.empty() || given.size() >= MAX_PATH) return ERROR_INVALID_PARAMETER;
  std::u16string version_dir = SplDriverVersionDirectory();
  bool bare = given.find_first_of(u"\\/:") == std::u16string_view::npos;
  std::u16string full;
  DWORD err = PathCanonical(
      bare ? version_dir + u"\\" + std::u16string(given) : std::u16string(given), full);
  if (err != ERROR_SUCCESS) return err;
  size_t slash = full.rfind(u'\\');
  plan.base = full.substr(slash + 1);
  std::u16string folder = full.substr(0, slash);
  // A bare name such as "..": it must stay a file of the version folder.
  if (plan.base.empty() || (bare && !WEqualNoCase(folder, version_dir)))
    return ERROR_INVALID_PARAMETER;
  std::string target;
  if ((err = PathMap(version_dir + u"\\" + plan.base, target)) != ERROR_SUCCESS) return err;
  plan.source.clear();
  if (WEqualNoCase(folder, version_dir)) {
    if (SplExists(target)) return ERROR_SUCCESS;
    if (!bare) return ERROR_FILE_NOT_FOUND;
    // A bare name not yet in the version folder is taken from the driver directory itself.
    if ((err = PathMap(SplDriverDirectory() + u"\\" + plan.base, plan.source)) != ERROR_SUCCESS)
      return err;
  } else if ((err = PathMap(full, plan.source)) != ERROR_SUCCESS) {
    return err;
  }
  return SplExists(plan.source) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

DWORD CopyIntoVersionDir(const FilePlan& plan) {
  if (plan.source.empty()) return ERROR_SUCCESS;
  std::string bytes, target;
  if (!SplReadFile(plan.source, bytes, kDriverFileLimit)) return ERROR_CANTREAD;
  DWORD err = PathMap(SplDriverVersionDirectory() + u"\\" + plan.base, target);
  if (err != ERROR_SUCCESS) return err;
  if (!SplMakeDirs(target.substr(0, target.rfind('/')))) return ERROR_PATH_NOT_FOUND;
  return SplWriteAtomic(target, bytes) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

std::u16string JoinNames(const std::vector<std::u16string>& names) {
  std::u16string out;
  for (auto& n : names) {
    if (!out.empty()) out += u'|';  // '|' cannot occur in a Windows file name
    out += n;
  }
  return out;
}

DWORD AddDriver(LPWSTR pName, DWORD level, LPBYTE info) {
  if (level != 2 && level != 3) return ERROR_INVALID_LEVEL;
  if (!info) return ERROR_INVALID_PARAMETER;
  if (!KnownServer(pName)) return ERROR_INVALID_NAME;
  if (SplRootDir().empty()) return ERROR_NOT_READY;
  if (!SplIsAdmin()) return ERROR_ACCESS_DENIED;
  // Level 2 is the head of level 3.
  DRIVER_INFO_3W d{};
  std::memcpy(&d, info, level == 3 ? sizeof(DRIVER_INFO_3W) : sizeof(DRIVER_INFO_2W));
  if (d.cVersion != 0 && d.cVersion != 3) return ERROR_INVALID_PARAMETER;
  if (!d.pName || !*d.pName || WLen(d.pName) > 220) return ERROR_INVALID_PARAMETER;
  for (const WCHAR* c = d.pName; *c; ++c)
    if (*c < 32) return ERROR_INVALID_PARAMETER;
  const EnvRow* env = FindEnvironment(d.pEnvironment);
  if (!env) return ERROR_INVALID_ENVIRONMENT;
  if (env != &kEnvironments[0]) return ERROR_INVALID_ENVIRONMENT;  // this machine runs x64 only
  if (!d.pDriverPath || !d.pDataFile || !d.pConfigFile) return ERROR_INVALID_PARAMETER;

  std::vector<FilePlan> plans(3);
  DWORD err;
  if ((err = PlanFile(d.pDriverPath, plans[0])) != ERROR_SUCCESS ||
      (err = PlanFile(d.pDataFile, plans[1])) != ERROR_SUCCESS ||
      (err = PlanFile(d.pConfigFile, plans[2])) != ERROR_SUCCESS)
    return err;
  FilePlan help;
  if (d.pHelpFile && *d.pHelpFile && (err = PlanFile(d.pHelpFile, help)) != ERROR_SUCCESS)
    return err;
  std::vector<FilePlan> deps;
  for (const WCHAR* p = d.pDependentFiles; p && *p; p += WLen(p) + 1) {
    if (deps.size() >= kMaxDependentFiles) return ERROR_INVALID_PARAMETER;
    FilePlan f;
    if ((err = PlanFile(p, f)) != ERROR_SUCCESS) return err;
    deps.push_back(std::move(f));
  }

  SplLock lock;
  if (!lock.ok()) return ERROR_CANTWRITE;
  for (auto* list : {&plans, &deps})
    for (auto& f : *list)
      if ((err = CopyIntoVersionDir(f)) != ERROR_SUCCESS) return err;
  if (!help.base.empty() && (err = CopyIntoVersionDir(help)) != ERROR_SUCCESS) return err;

  std::vector<std::u16string> dep_names;
  for (auto& f : deps) {
    bool dup = false;
    for (auto& n : dep_names) dup = dup || WEqualNoCase(n, f.base);
    if (!dup) dep_names.push_back(f.base);
  }
  auto text = [](LPCWSTR s) { return Utf16ToUtf8(s ? s : u""); };
  SplFields f = {
      {"Name", text(d.pName)},
      {"Environment", Utf16ToUtf8(env->name)},
      {"Version", "3"},
      {"DriverPath", Utf16ToUtf8(plans[0].base)},
      {"DataFile", Utf16ToUtf8(plans[1].base)},
      {"ConfigFile", Utf16ToUtf8(plans[2].base)},
      {"HelpFile", Utf16ToUtf8(help.base)},
      {"DependentFiles", Utf16ToUtf8(JoinNames(dep_names))},
      {"MonitorName", text(d.pMonitorName)},
      {"DefaultDataType", text(d.pDefaultDataType)},
      {"Installed", SplNewId()},
  };
  std::string path = DriverRecordPath(d.pName);
  if (!SplMakeDirs(path.substr(0, path.rfind('/')))) return ERROR_CANTWRITE;
  return SplWriteAtomic(path, SplFormatFields(f)) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}  // namespace

std::u16string SplDriverDirectory() { return std::u16string(kDriverDir) + u"\\x64"; }
std::u16string SplDriverVersionDirectory() { return SplDriverDirectory() + u"\\3"; }

namespace {

// A driver record as parsed from its file; ok is false when the file is no record at all.
struct LoadedDriver {
  bool ok = false;
  SplDriver d;
};

void ParseDriver(const std::string& text, LoadedDriver& out) {
  SplFields f;
  if (!SplParseFields(text, f)) return;
  auto get = [&](std::string_view k) {
    const std::string* s = SplField(f, k);
    return s ? Utf8ToUtf16(*s) : std::u16string();
  };
  SplDriver& d = out.d;
  d.name = get("Name");
  d.environment = get("Environment");
  d.driver_path = get("DriverPath");
  d.data_file = get("DataFile");
  d.config_file = get("ConfigFile");
  d.help_file = get("HelpFile");
  d.monitor = get("MonitorName");
  d.default_datatype = get("DefaultDataType");
  if (const std::string* installed = SplField(f, "Installed")) d.installed = *installed;
  std::u16string deps = get("DependentFiles");
  for (size_t i = 0; i < deps.size();) {
    size_t e = deps.find(u'|', i);
    if (e == std::u16string::npos) e = deps.size();
    if (e > i) d.dependent.push_back(deps.substr(i, e - i));
    i = e + 1;
  }
  out.ok = true;
}

// A driver record of level 1, 2 or 3 as GetPrinterDriverW lays it, files with their full paths.
SplPacker PackDriver(DWORD level, const SplDriver& d, const EnvRow* env) {
  std::u16string vdir = SplDriverVersionDirectory() + u"\\";
  auto full = [&](const std::u16string& base) { return base.empty() ? base : vdir + base; };
  size_t rec = level == 1   ? sizeof(DRIVER_INFO_1W)
               : level == 2 ? sizeof(DRIVER_INFO_2W)
                            : sizeof(DRIVER_INFO_3W);
  SplPacker pk(rec);
  if (level == 1) {
    pk.Str(offsetof(DRIVER_INFO_1W, pName), d.name);
    return pk;
  }
  DRIVER_INFO_3W r{};
  r.cVersion = d.version;
  pk.Put(0, r.cVersion);
  pk.Str(offsetof(DRIVER_INFO_3W, pName), d.name);
  pk.Str(offsetof(DRIVER_INFO_3W, pEnvironment), env->name);
  pk.Str(offsetof(DRIVER_INFO_3W, pDriverPath), full(d.driver_path));
  pk.Str(offsetof(DRIVER_INFO_3W, pDataFile), full(d.data_file));
  pk.Str(offsetof(DRIVER_INFO_3W, pConfigFile), full(d.config_file));
  if (level == 3) {
    pk.StrOrNull(offsetof(DRIVER_INFO_3W, pHelpFile), full(d.help_file));
    std::vector<std::u16string> deps;
    for (auto& n : d.dependent) deps.push_back(full(n));
    if (!deps.empty()) pk.MultiStr(offsetof(DRIVER_INFO_3W, pDependentFiles), deps);
    pk.StrOrNull(offsetof(DRIVER_INFO_3W, pMonitorName), d.monitor);
    pk.StrOrNull(offsetof(DRIVER_INFO_3W, pDefaultDataType), d.default_datatype);
  }
  return pk;
}

}  // namespace

DWORD SplLoadDriver(std::u16string_view name, SplDriver& d) {
  std::string path = DriverRecordPath(name);
  if (path.empty()) return ERROR_NOT_READY;
  std::shared_ptr<const LoadedDriver> loaded;
  switch (SplReadCached<LoadedDriver>(path, 1u << 20, ParseDriver, loaded)) {
    case SplFile::kMissing: return ERROR_UNKNOWN_PRINTER_DRIVER;
    case SplFile::kBad: return ERROR_INVALID_DATA;
    case SplFile::kRead: break;
  }
  if (!loaded->ok) return ERROR_INVALID_DATA;
  d = loaded->d;
  if (!WEqualNoCase(d.name, name) || d.driver_path.empty() || d.data_file.empty() ||
      d.config_file.empty())
    return ERROR_INVALID_DATA;
  return ERROR_SUCCESS;
}

}  // namespace vxp

using namespace vxp;

VXP_API BOOL AddPrinterDriverExW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo,
                                 DWORD dwFileCopyFlags) {
  (void)dwFileCopyFlags;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    // A record replaced: its printers are upgraded once the new one is in (levels 2 and 3
    // share the head that names the driver).
    std::u16string name;
    if ((Level == 2 || Level == 3) && pDriverInfo) {
      DRIVER_INFO_2W head;
      std::memcpy(&head, pDriverInfo, sizeof head);
      if (head.pName) name = head.pName;
    }
    SplDriver old;
    bool replacing =
        !name.empty() && SplLoadDriver(name, old) == ERROR_SUCCESS;
    DWORD err = AddDriver(pName, Level, pDriverInfo);
    if (err != ERROR_SUCCESS) return Fail(err);
    if (replacing) {
      SplRaiseUpgrade(name);
      return TRUE;
    }
    // A driver new to the machine hears of it with its installed record (level 3).
    SplDriver added;
    if (!name.empty() && SplLoadDriver(name, added) == ERROR_SUCCESS) {
      SplPacker pk = PackDriver(3, added, &kEnvironments[0]);
      std::vector<BYTE> record(pk.size());
      DWORD needed = 0;
      if (pk.Emit(record.data(), DWORD(record.size()), &needed) == ERROR_SUCCESS)
        SplRaiseDriverEvent(name, DRIVER_EVENT_INITIALIZE, 3, record.data());
    }
    return TRUE;
  });
}

VXP_API BOOL AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo) {
  return AddPrinterDriverExW(pName, Level, pDriverInfo, APD_COPY_NEW_FILES);
}

VXP_API BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                        LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    if (Level != 1) return Fail(ERROR_INVALID_LEVEL);
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    if (!KnownServer(pName)) return Fail(ERROR_INVALID_NAME);
    const EnvRow* env = FindEnvironment(pEnvironment);
    if (!env) return Fail(ERROR_INVALID_ENVIRONMENT);
    std::u16string dir = std::u16string(kDriverDir) + u"\\" + env->folder;
    size_t bytes = (dir.size() + 1) * sizeof(WCHAR);
    *pcbNeeded = static_cast<DWORD>(bytes);
    if (!pDriverDirectory || cbBuf < bytes) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(pDriverDirectory, dir.c_str(), bytes);
    return TRUE;
  });
}

VXP_API BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level,
                               LPBYTE pDriverInfo, DWORD cbBuf, LPDWORD pcbNeeded) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto h = SplGetHandle(hPrinter, kSplPrinter);
    if (!h) return Fail(ERROR_INVALID_HANDLE);
    if (Level < 1 || Level > 3) return Fail(ERROR_INVALID_LEVEL);
    if (!pcbNeeded) return Fail(ERROR_INVALID_PARAMETER);
    const EnvRow* env = FindEnvironment(pEnvironment);
    if (!env) return Fail(ERROR_INVALID_ENVIRONMENT);
    if (env != &kEnvironments[0]) return Fail(ERROR_UNKNOWN_PRINTER_DRIVER);
    // A driver asks for its record many times while it builds one context: inside a read
    // scope the record of a printer is read and packed once per level.
    static thread_local ScopeMemo<std::string, SplPacker> memo;
    std::string name;
    {
      std::lock_guard<std::mutex> g(h->lock);
      name = std::to_string(Level) + '\n' + h->ns_dir + '\n' + h->key + '\n' + h->id;
    }
    if (const SplPacker* kept = memo.Find(name)) {
      DWORD err = kept->Emit(pDriverInfo, cbBuf, pcbNeeded);
      return err == ERROR_SUCCESS ? TRUE : Fail(err);
    }
    const unsigned long long since = ReadScopeEpoch();
    SplPrinter p;
    std::string dir;
    DWORD err = SplResolve(*h, p, dir);
    if (err != ERROR_SUCCESS) return Fail(err);
    SplDriver d;
    if ((err = SplLoadDriver(p.driver, d)) != ERROR_SUCCESS) return Fail(err);
    SplPacker packed = PackDriver(Level, d, env);
    err = packed.Emit(pDriverInfo, cbBuf, pcbNeeded);
    memo.Keep(name, std::move(packed), since);
    return err == ERROR_SUCCESS ? TRUE : Fail(err);
  });
}
