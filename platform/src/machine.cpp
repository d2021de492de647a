// The machine root and machine.ini, and the two stat helpers the platform's files share.
// machine.ini is plain ASCII, read here with a minimal parser (the profile functions themselves
// depend on the machine's code page).
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#include "platform/src/internal.h"
#include "vxp/machine.h"

namespace vxp {

bool IsDir(const std::string& p) {
  struct stat st {};
  return !p.empty() && ScopedStat(p, st) == 0 && S_ISDIR(st.st_mode);
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool FileStamp::settled() const {
  constexpr time_t kSettledSeconds = 2;
  return exists() && mtime.tv_sec + kSettledSeconds <= time(nullptr);
}

namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

struct MachineState {
  std::mutex lock;  // guards everything below
  bool root_set = false;
  std::string root_override;
  std::string cached_root;
  std::string ini_root, ini_path;  // the configured root last seen and its machine.ini
  // machine.ini as last read: a rewrite by any process (temporary file + rename) changes
  // the inode or the change time even when size and mtime come out the same.
  dev_t cached_dev = 0;
  ino_t cached_ino = 0;
  struct timespec cached_mtime {};
  struct timespec cached_ctime {};
  off_t cached_size = -1;
  // [Machine], first key wins; replaced whole at each parse, so a thread may keep a copy.
  std::shared_ptr<const Values> values = std::make_shared<const Values>();
};
MachineState& State() {
  static MachineState* s = new MachineState;
  return *s;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

bool EqNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

// machine.ini as text: only a regular file of a sane size is read (a FIFO or device at that
// name would block or never end); anything else reads as no file.
constexpr off_t kMachineIniLimit = 1 << 20;
bool ReadMachineIni(const std::string& path, std::string& text) {
  text.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMachineIniLimit;
  if (ok) {
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      text.append(buf, static_cast<size_t>(n));
      if (text.size() > static_cast<size_t>(kMachineIniLimit)) break;  // grew meanwhile
    }
  }
  ::close(fd);
  return ok;
}

// The root as configured, not yet checked to be a folder; a view of the override or of the
// environment, valid while the lock is held and neither changes.
std::string_view ConfiguredViewLocked(MachineState& s) {
  std::string_view r;
  if (s.root_set) {
    r = s.root_override;
  } else if (const char* env = std::getenv("VRAX_MACHINE")) {
    r = env;
  }
  while (r.size() > 1 && r.back() == '/') r.remove_suffix(1);
  return r;
}

std::string ConfiguredLocked(MachineState& s) { return std::string(ConfiguredViewLocked(s)); }

std::string RootLocked(MachineState& s) {
  std::string r = ConfiguredLocked(s);
  return IsDir(r) ? r : std::string();
}

// Re-reads machine.ini when the root or the file changed. One stat of the file decides: a
// root that is no folder has no machine.ini either, so it reads as defaults without a
// look at the root itself.
void RefreshLocked(MachineState& s) {
  // The path is made again only when the root changes (this runs at every tick).
  const std::string_view configured = ConfiguredViewLocked(s);
  if (configured != s.ini_root || s.ini_path.empty()) {
    s.ini_root = configured;
    s.ini_path = s.ini_root + "/" VXP_MACHINE_INI;
  }
  const std::string& root = s.ini_root;
  const std::string& path = s.ini_path;
  struct stat st {};
  bool have = !root.empty() && ScopedStat(path, st) == 0;
  if (root == s.cached_root && have && st.st_size == s.cached_size &&
      st.st_dev == s.cached_dev && st.st_ino == s.cached_ino &&
      SameTime(st.st_mtim, s.cached_mtime) && SameTime(st.st_ctim, s.cached_ctime))
    return;
  s.cached_root = root;
  s.values = std::make_shared<const Values>();
  s.cached_size = have ? st.st_size : -1;
  s.cached_dev = have ? st.st_dev : 0;
  s.cached_ino = have ? st.st_ino : 0;
  s.cached_mtime = have ? st.st_mtim : timespec{};
  s.cached_ctime = have ? st.st_ctim : timespec{};
  if (!have) return;
  std::string text;
  if (!ReadMachineIni(path, text)) return;  // not a file to read: the defaults hold
  auto values = std::make_shared<Values>();
  std::istringstream in(text);
  std::string line;
  bool in_machine = false;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t e = line.find(']');
      in_machine = e != std::string::npos && EqNoCase(Trim(line.substr(1, e - 1)), "Machine");
      continue;
    }
    size_t eq = line.find('=');
    if (!in_machine || eq == std::string::npos) continue;
    std::string k = Trim(line.substr(0, eq));
    bool dup = false;
    for (auto& kv : *values) dup = dup || EqNoCase(kv.first, k);
    if (!dup) values->emplace_back(k, Trim(line.substr(eq + 1)));
  }
  s.values = std::move(values);
}

const char* const kDefaults[][2] = {
    {"OSMajorVersion", "5"},      {"OSMinorVersion", "2"},   {"OSBuildNumber", "3790"},
    {"ServicePackMajor", "2"},    {"ProductType", "1"},      {"CSDVersion", "Service Pack 2"},
    {"ANSICodePage", "1252"},     {"OEMCodePage", "437"},    {"LCID", "1033"},
    {"UserName", "user"},         {"ComputerName", "VRAXHOST"}, {"Administrator", "1"},
    {"TerminalServer", "0"},      {"FixedTime", ""},         {"TickCount", ""},
    {"TickStep", "0"},
};

bool WriteFileAtomic(const std::string& path, const std::string& text) {
  WriteNote note;
  std::string tmp = path + ".tmp" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    if (!out.flush()) return false;
  }
  return std::rename(tmp.c_str(), path.c_str()) == 0;
}

// A library file's bytes in one read (every machine made, in every test, compares its copy);
// false when it is no regular file or cannot be read whole.
bool ReadLibrary(const std::string& path, std::string& bytes) {
  constexpr off_t kLibraryLimit = off_t(64) << 20;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kLibraryLimit;
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (ok && got < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = false;
      } else {
        got += static_cast<size_t>(n);
      }
    }
  }
  ::close(fd);
  return ok;
}

// The system libraries the platform is built with, copied from the folder of the loaded
// platform library into the machine's system folder under their Windows names when missing or
// different (a machine made before a rebuild gets the new build). One the build folder lacks
// is skipped: the machine then has none, as a real one may.
bool PlaceSystemLibraries(const std::string& root) {
  static const char* const kLibraries[][2] = {
      {"compstui.so", "compstui.dll"},
  };
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&VxpCreateMachine), &info) || !info.dli_fname) return true;
  std::string from = info.dli_fname;
  size_t slash = from.rfind('/');
  from = slash == std::string::npos ? std::string(".") : from.substr(0, slash);
  for (const auto& lib : kLibraries) {
    std::string bytes;
    if (!ReadLibrary(from + "/" + lib[0], bytes)) continue;
    std::string to = root + "/drive/c/WINDOWS/system32/" + lib[1];
    std::string have;
    if (ReadLibrary(to, have) && have == bytes) continue;
    if (!WriteFileAtomic(to, bytes)) return false;
  }
  return true;
}

}  // namespace

std::string MachineRoot() {
  MachineState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return RootLocked(s);
}

std::string MachineRootUnchecked() {
  MachineState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return ConfiguredLocked(s);
}

namespace {

// The parse of machine.ini a query looks at. Asked for on every text conversion (the code
// pages) and tick: inside a read scope the thread looks at machine.ini once and keeps the
// parse it found for the rest of the scope.
std::shared_ptr<const Values> CurrentValues() {
  static thread_local ScopeMemo<int, std::shared_ptr<const Values>> memo;
  if (const auto* kept = memo.Find(0)) return *kept;
  const unsigned long long since = ReadScopeEpoch();
  std::shared_ptr<const Values> values;
  {
    MachineState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    RefreshLocked(s);
    values = s.values;
  }
  memo.Keep(0, values, since);
  return values;
}

const std::string* FindValue(const Values& values, std::string_view key) {
  for (auto& kv : values)
    if (kv.first.size() == key.size() && EqNoCase(kv.first, key)) return &kv.second;
  return nullptr;
}

}  // namespace

std::string MachineGetString(std::string_view key, std::string_view def) {
  std::shared_ptr<const Values> values = CurrentValues();
  const std::string* v = FindValue(*values, key);
  return v ? *v : std::string(def);
}

long MachineGetInt(std::string_view key, long def) {
  std::shared_ptr<const Values> values = CurrentValues();
  // The code pages are asked for on every text conversion: the thread keeps the numbers it
  // read from one parse (a parse is never changed once shared, so its numbers stay true).
  struct Parsed {
    std::string key;
    bool found;
    long number;
  };
  static thread_local std::shared_ptr<const Values> parsed_of;
  static thread_local std::vector<Parsed> parsed;
  constexpr size_t kMaxParsed = 16;
  if (parsed_of != values) {
    parsed_of = values;
    parsed.clear();
  }
  for (const Parsed& p : parsed)
    if (p.key == key) return p.found ? p.number : def;
  Parsed p{std::string(key), false, 0};
  if (const std::string* v = FindValue(*values, key); v && !v->empty()) {
    char* end = nullptr;
    p.number = std::strtol(v->c_str(), &end, 0);
    p.found = end != v->c_str();
  }
  if (parsed.size() >= kMaxParsed) parsed.clear();
  parsed.push_back(p);
  return p.found ? p.number : def;
}

}  // namespace vxp

using namespace vxp;

VXP_API BOOL VxpCreateMachine(const char* linux_root) {
  WriteNote note;
  if (!linux_root || !*linux_root) return Fail(ERROR_INVALID_PARAMETER);
  std::string root = linux_root;
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  static const char* const kDirs[] = {
      "",
      "/drive",
      "/drive/c",
      "/drive/c/WINDOWS",
      "/drive/c/WINDOWS/system32",
      "/drive/c/WINDOWS/system32/spool",
      "/drive/c/WINDOWS/system32/spool/drivers",
      "/drive/c/WINDOWS/system32/spool/drivers/x64",
      "/drive/c/WINDOWS/system32/spool/drivers/x64/3",
      "/drive/c/WINDOWS/Temp",
      "/drive/c/Documents and Settings",
      "/registry",
      "/spooler",
  };
  for (const char* d : kDirs) {
    std::string p = root + d;
    if (mkdir(p.c_str(), 0755) != 0 && errno != EEXIST) return Fail(ERROR_PATH_NOT_FOUND);
    if (!IsDir(p)) return Fail(ERROR_PATH_NOT_FOUND);
  }
  std::string ini = root + "/" VXP_MACHINE_INI;
  struct stat st;
  if (stat(ini.c_str(), &st) != 0) {
    std::ostringstream text;
    text << "; The stand-in machine. Tests change these values with VxpSetMachineValue.\r\n";
    text << "[Machine]\r\n";
    for (auto& kv : kDefaults) text << kv[0] << "=" << kv[1] << "\r\n";
    if (!WriteFileAtomic(ini, text.str())) return Fail(ERROR_CANTWRITE);
  }
  if (!PlaceSystemLibraries(root)) return Fail(ERROR_CANTWRITE);
  // The machine's user has logged on once: the profile folder exists, as the per-user copies
  // of the driver's settings need it.
  std::string user;
  {
    MachineState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    std::string text;
    ReadMachineIni(ini, text);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      line = Trim(line);
      size_t eq = line.find('=');
      if (eq != std::string::npos && EqNoCase(Trim(line.substr(0, eq)), "UserName")) {
        user = Trim(line.substr(eq + 1));
        break;
      }
    }
  }
  if (user.empty()) user = "user";
  if (user.find('/') == std::string::npos && user != "." && user != "..") {
    for (const std::string& d : {"/drive/c/Documents and Settings/" + user,
                                 std::string("/drive/c/Documents and Settings/All Users")}) {
      std::string p = root + d;
      if (mkdir(p.c_str(), 0755) != 0 && errno != EEXIST) return Fail(ERROR_PATH_NOT_FOUND);
    }
  }
  return TRUE;
}

VXP_API void VxpSetMachineRoot(const char* linux_root) {
  MachineState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  s.root_set = linux_root != nullptr;
  s.root_override = linux_root ? linux_root : "";
  s.cached_root = "\x01";  // force a re-read
  NoteWrite();  // what a read scope kept was of the other machine
}

VXP_API DWORD VxpGetMachineRoot(char* buffer, DWORD capacity) {
  std::string r = MachineRoot();
  if (r.empty()) {
    SetLastError(ERROR_NOT_READY);
    return 0;
  }
  if (buffer && capacity > r.size()) std::memcpy(buffer, r.c_str(), r.size() + 1);
  return static_cast<DWORD>(r.size());
}

VXP_API BOOL VxpSetMachineValue(const char* key, const char* value) {
  if (!key || !*key) return Fail(ERROR_INVALID_PARAMETER);
  std::string root = MachineRoot();
  if (root.empty()) return Fail(ERROR_NOT_READY);
  std::string path = root + "/" VXP_MACHINE_INI;
  MachineState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  std::string text;
  struct stat st {};
  // Something other than a file at that name is not replaced by our rename.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return Fail(ERROR_ACCESS_DENIED);
  ReadMachineIni(path, text);
  std::istringstream in(text);
  std::ostringstream out;
  std::string line;
  bool in_machine = false, done = false, saw_machine = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = Trim(line);
    if (!t.empty() && t[0] == '[') {
      if (in_machine && !done) {
        out << key << "=" << (value ? value : "") << "\r\n";
        done = true;
      }
      size_t e = t.find(']');
      in_machine = e != std::string::npos && EqNoCase(Trim(t.substr(1, e - 1)), "Machine");
      saw_machine = saw_machine || in_machine;
    } else if (in_machine && !done) {
      size_t eq = t.find('=');
      if (eq != std::string::npos && EqNoCase(Trim(t.substr(0, eq)), key)) {
        out << key << "=" << (value ? value : "") << "\r\n";
        done = true;
        continue;
      }
    }
    out << line << "\r\n";
  }
  if (!done) {  // [Machine] was last, or missing
    if (!saw_machine) out << "[Machine]\r\n";
    out << key << "=" << (value ? value : "") << "\r\n";
  }
  if (!WriteFileAtomic(path, out.str())) return Fail(ERROR_CANTWRITE);
  s.cached_root = "\x01";
  return TRUE;
}

VXP_API DWORD VxpMapPath(LPCWSTR windows_path, char* buffer, DWORD capacity) {
  if (!windows_path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string lp;
  DWORD err = PathMap(windows_path, lp);
  if (err != ERROR_SUCCESS) {
    SetLastError(err);
    return 0;
  }
  if (buffer && capacity > lp.size()) std::memcpy(buffer, lp.c_str(), lp.size() + 1);
  return static_cast<DWORD>(lp.size() + 1);
}
