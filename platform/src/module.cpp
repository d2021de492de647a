// The module loader: LoadLibrary*, GetProcAddress, FreeLibrary, GetModuleFileNameW,
// GetModuleHandleW, and the DLL_PROCESS_DETACH calls at process exit.
// Owns the loaded-module table. An HMODULE is an opaque number checked against that table
// (never a pointer we dereference), values are never reused, so a stale or forged module
// handle is refused. ELF modules are dlopen'ed; resource modules and data-file loads only
// carry their parsed resources (resource.cpp). Every DllMain runs under the loader lock, which
// is recursive, so a DllMain may itself load and free modules, as on Windows.
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/src/internal.h"
#include "vxp/module.h"
#include "vxp/system.h"
#include "vxp/text.h"

using namespace vxp;

namespace {

// The host program's pseudo module: the classic base address of a Windows program.
constexpr uintptr_t kHostModule = 0x00400000;
constexpr uintptr_t kModuleBase = 0x10000000;
constexpr uintptr_t kModuleStride = 0x10000;
const char16_t kHostPath[] = u"C:\\WINDOWS\\system32\\vraxhost.exe";

struct Module {
  uintptr_t value = 0;
  uint64_t seq = 0;  // load order, for the reverse-order detach at exit
  std::string linux_path;
  std::u16string win_path;
  void* dl = nullptr;          // null: resources only
  DllMainFunc main = nullptr;  // optional
  bool datafile = false;       // LOAD_LIBRARY_AS_DATAFILE: not in the loader's list
  bool detaching = false;      // DLL_PROCESS_DETACH under way or done
  int refs = 1;
  std::shared_ptr<const ResourceTable> res;
};

// Guarded by *lock (recursive: DllMain may call back into the loader on the same thread).
struct Loader {
  std::recursive_timed_mutex lock;
  std::map<uintptr_t, std::unique_ptr<Module>> mods;
  uint64_t next_seq = 0;
  bool fork_locked = false;
  // How often each file (upper-case Windows path) was mapped as an image in this process.
  std::map<std::u16string, DWORD> image_loads;
};

void LoaderForkPrepare();
void LoaderForkParent();
void LoaderForkChild();

Loader& L() {
  static Loader* l = [] {
    auto* ld = new Loader;  // never destroyed: the exit-time detach still needs it
    pthread_atfork(LoaderForkPrepare, LoaderForkParent, LoaderForkChild);
    return ld;
  }();
  return *l;
}

// A thread inside some DllMain may be waiting for another lock the forking thread holds, so
// the loader lock is only tried; the child gets a fresh lock either way.
void LoaderForkPrepare() {
  Loader& l = L();
  l.fork_locked = l.lock.try_lock_for(std::chrono::milliseconds(200));
}
void LoaderForkParent() {
  Loader& l = L();
  if (l.fork_locked) l.lock.unlock();
  l.fork_locked = false;
}
void LoaderForkChild() {
  Loader& l = L();
  // Made anew over the old one, which a vanished thread may hold.
  new (&l.lock) std::recursive_timed_mutex;
  l.fork_locked = false;
}

using LoaderGuard = std::lock_guard<std::recursive_timed_mutex>;

Module* Find(HMODULE h) {
  auto it = L().mods.find(reinterpret_cast<uintptr_t>(h));
  return it == L().mods.end() ? nullptr : it->second.get();
}

// DllMain under a net: an exception thrown through it counts as FALSE.
BOOL CallMain(const Module& m, DWORD reason, LPVOID reserved) {
  if (!m.main) return TRUE;
  try {
    return m.main(reinterpret_cast<HINSTANCE>(m.value), reason, reserved);
  } catch (...) {
    return FALSE;
  }
}

std::u16string_view BaseName(std::u16string_view p) {
  size_t s = p.find_last_of(u"\\/");
  return s == std::u16string_view::npos ? p : p.substr(s + 1);
}

bool HasFolder(std::u16string_view n) {
  return n.find_first_of(u"\\/") != std::u16string_view::npos ||
         (n.size() >= 2 && n[1] == u':');
}

// ".DLL" for a name without an extension; a trailing '.' means "no extension".
std::u16string WithDefaultExtension(std::u16string_view name) {
  std::u16string out(name);
  if (BaseName(name).find(u'.') == std::u16string_view::npos) out += u".DLL";
  return out;
}

std::u16string TrimDots(std::u16string_view n) {
  while (!n.empty() && (n.back() == u'.' || n.back() == u' ')) n.remove_suffix(1);
  return std::u16string(n);
}

// The first module of the loader's list with this base name (or full path), in load order.
Module* FindListed(std::u16string_view name) {
  bool path = HasFolder(name);
  std::u16string full;
  if (path && PathCanonical(name, full) != ERROR_SUCCESS) return nullptr;
  std::u16string want = path ? full : TrimDots(name);
  Module* best = nullptr;
  for (auto& [value, m] : L().mods) {
    if (m->datafile || m->detaching) continue;
    std::u16string_view have = path ? std::u16string_view(m->win_path) : BaseName(m->win_path);
    if (WEqualNoCase(have, want) && (!best || m->seq < best->seq)) best = m.get();
  }
  return best;
}

// PATH of the platform's environment, then the system and Windows folders.
std::vector<std::u16string> SearchFolders() {
  std::vector<std::u16string> out;
  DWORD n = GetEnvironmentVariableW(u"PATH", nullptr, 0);
  if (n > 0 && n < 65536) {
    std::u16string path(n, u'\0');
    DWORD got = GetEnvironmentVariableW(u"PATH", path.data(), n);
    path.resize(got < n ? got : 0);
    size_t i = 0;
    while (i <= path.size()) {
      size_t j = path.find(u';', i);
      if (j == std::u16string::npos) j = path.size();
      std::u16string dir = path.substr(i, j - i);
      i = j + 1;
      dir.erase(std::remove(dir.begin(), dir.end(), u'"'), dir.end());
      while (!dir.empty() && dir.back() == u' ') dir.pop_back();
      while (!dir.empty() && dir.front() == u' ') dir.erase(0, 1);
      if (!dir.empty()) out.push_back(dir);
    }
  }
  out.push_back(u"C:\\WINDOWS\\system32");
  out.push_back(u"C:\\WINDOWS");
  return out;
}

bool IsRegularFile(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Finds the file a name stands for: its canonical Windows path and Linux path.
DWORD Locate(std::u16string_view name, std::u16string& win, std::string& linux_path) {
  if (HasFolder(name)) {
    DWORD err = PathCanonical(name, win);
    if (err == ERROR_SUCCESS) err = PathMap(win, linux_path);
    if (err != ERROR_SUCCESS) return err;
    struct stat st;
    if (stat(linux_path.c_str(), &st) != 0) return ERROR_MOD_NOT_FOUND;
    return S_ISREG(st.st_mode) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
  }
  if (MachineRoot().empty()) return ERROR_NOT_READY;
  for (const std::u16string& dir : SearchFolders()) {
    std::u16string candidate = dir + u"\\" + std::u16string(name);
    if (PathCanonical(candidate, win) != ERROR_SUCCESS) continue;
    if (PathMap(win, linux_path) != ERROR_SUCCESS) continue;
    if (IsRegularFile(linux_path)) return ERROR_SUCCESS;
  }
  return ERROR_MOD_NOT_FOUND;
}

enum FileKind { kKindElf, kKindResource, kKindOther };

FileKind KindOf(const std::string& linux_path) {
  char head[16] = {};
  int fd = open(linux_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kKindOther;
  ssize_t n = read(fd, head, sizeof head);
  close(fd);
  if (n >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) return kKindElf;
  if (n > 0 && ResourceFileLooksLike(head, static_cast<size_t>(n))) return kKindResource;
  return kKindOther;
}

// The link map of the object that defines an address.
const link_map* MapOfAddress(const void* addr) {
  Dl_info info;
  link_map* lm = nullptr;
  if (!dladdr1(addr, &info, reinterpret_cast<void**>(&lm), RTLD_DL_LINKMAP)) return nullptr;
  return lm;
}

// dlsym also searches a library's dependencies; Windows finds only the module's own exports.
void* OwnSymbol(void* dl, const char* name) {
  void* sym = dlsym(dl, name);
  if (!sym) return nullptr;
  link_map* mine = nullptr;
  if (dlinfo(dl, RTLD_DI_LINKMAP, &mine) != 0 || MapOfAddress(sym) != mine) return nullptr;
  return sym;
}

// Detaches, at process exit, every module still loaded, the last loaded first. Registered
// after each load so that it runs before the static destructors of every loaded module.
void DetachAllAtExit() {
  Loader& l = L();
  std::unique_lock<std::recursive_timed_mutex> g(l.lock, std::defer_lock);
  // A thread stuck inside the loader must not hang the exit.
  if (!g.try_lock_for(std::chrono::seconds(2))) return;
  for (;;) {
    Module* last = nullptr;
    for (auto& [value, m] : l.mods)
      if (!m->detaching && m->main && (!last || m->seq > last->seq)) last = m.get();
    if (!last) break;
    last->detaching = true;
    // Non-null reserved: the process is ending. The module stays mapped, as on Windows.
    CallMain(*last, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1));
  }
}

// Unloads a module whose DllMain refused to attach or whose last reference went.
void Unload(uintptr_t value, bool call_detach) {
  Loader& l = L();
  Module* m = Find(reinterpret_cast<HMODULE>(value));
  if (!m) return;
  m->detaching = true;
  if (call_detach) CallMain(*m, DLL_PROCESS_DETACH, nullptr);
  auto it = l.mods.find(value);  // DllMain may have changed the table
  if (it == l.mods.end()) return;
  std::unique_ptr<Module> dying = std::move(it->second);
  l.mods.erase(it);
  if (dying->dl) dlclose(dying->dl);
}

HMODULE LoadImpl(LPCWSTR file_name, DWORD flags) {
  const bool datafile = (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE |
                                  LOAD_LIBRARY_AS_IMAGE_RESOURCE)) != 0;
  size_t len = WLen(file_name);
  if (len == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (len >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return nullptr;
  }
  std::u16string name = WithDefaultExtension(std::u16string_view(file_name, len));
  Loader& l = L();
  LoaderGuard g(l.lock);

  // A bare name of a module already loaded is that module, wherever it came from.
  if (!HasFolder(name))
    if (Module* m = FindListed(name)) {
      ++m->refs;
      return reinterpret_cast<HMODULE>(m->value);
    }
  std::u16string win;
  std::string linux_path;
  if (DWORD err = Locate(name, win, linux_path)) {
    SetLastError(err);
    return nullptr;
  }
  // The same file loaded before: an image serves both kinds of load, a data-file load only
  // data-file loads.
  Module* same = nullptr;
  for (auto& [value, m] : l.mods) {
    if (m->detaching || m->linux_path != linux_path || (m->datafile && !datafile)) continue;
    if (!same || (same->datafile && !m->datafile)) same = m.get();
  }
  if (same) {
    ++same->refs;
    return reinterpret_cast<HMODULE>(same->value);
  }

  FileKind kind = KindOf(linux_path);
  if (kind == kKindOther) {
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  auto m = std::make_unique<Module>();
  m->linux_path = linux_path;
  std::u16string real = PathUnmap(linux_path);  // the case found on disk
  m->win_path = real.empty() ? win : real;
  m->datafile = datafile;
  size_t bad_line = 0;
  if (kind == kKindResource) {
    if (DWORD err = ResourceRead(linux_path, m->res, bad_line, datafile)) {
      SetLastError(err);
      return nullptr;
    }
  } else {
    std::string sidecar;
    if (PathMap(win + u".res", sidecar) == ERROR_SUCCESS && IsRegularFile(sidecar)) {
      DWORD err = ResourceRead(sidecar, m->res, bad_line, datafile);
      if (err != ERROR_SUCCESS) {
        SetLastError(err == ERROR_BAD_EXE_FORMAT ? ERROR_BAD_FORMAT : err);
        return nullptr;
      }
    }
  }
  if (kind == kKindElf && !datafile) {
    dlerror();
    m->dl = dlopen(linux_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m->dl) {
      // A dependency that cannot be found is named in the message; glibc reports a broken
      // file of our own with the same words, under our own path.
      const char* why = dlerror();
      std::string_view msg = why ? why : "";
      bool missing_dep = msg.find("cannot open shared object file") != std::string_view::npos &&
                         msg.substr(0, linux_path.size() + 1) != linux_path + ":";
      SetLastError(missing_dep ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
    // The same object under another name (a link): one module, one more reference.
    for (auto& [value, other] : l.mods)
      if (other->dl == m->dl && !other->detaching) {
        dlclose(m->dl);
        ++other->refs;
        return reinterpret_cast<HMODULE>(other->value);
      }
    m->main = reinterpret_cast<DllMainFunc>(OwnSymbol(m->dl, "DllMain"));
  }
  if (kind == kKindElf && !datafile) ++l.image_loads[WToUpper(m->win_path)];
  m->seq = l.next_seq++;
  m->value = kModuleBase + m->seq * kModuleStride + (datafile ? 1 : 0);
  const uintptr_t value = m->value;
  const bool has_main = m->main != nullptr;
  l.mods.emplace(value, std::move(m));
  if (has_main) {
    // Listed before DllMain runs, so it can ask for its own file name and handle.
    if (!CallMain(*Find(reinterpret_cast<HMODULE>(value)), DLL_PROCESS_ATTACH, nullptr)) {
      // As documented: a refused attach is followed by DLL_PROCESS_DETACH and the unload.
      Unload(value, true);
      SetLastError(ERROR_DLL_INIT_FAILED);
      return nullptr;
    }
    std::atexit(DetachAllAtExit);
  }
  return reinterpret_cast<HMODULE>(value);
}

}  // namespace

namespace vxp {
std::shared_ptr<const ResourceTable> ModuleResources(HMODULE module, DWORD& err) {
  if (!module || reinterpret_cast<uintptr_t>(module) == kHostModule) {
    err = ERROR_RESOURCE_DATA_NOT_FOUND;
    return nullptr;
  }
  LoaderGuard g(L().lock);
  Module* m = Find(module);
  if (!m) {
    err = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  if (!m->res) err = ERROR_RESOURCE_DATA_NOT_FOUND;
  return m->res;
}
}  // namespace vxp

VXP_API HMODULE LoadLibraryExW(LPCWSTR file_name, HANDLE reserved, DWORD flags) {
  constexpr DWORD kKnown = LOAD_LIBRARY_AS_DATAFILE | LOAD_WITH_ALTERED_SEARCH_PATH |
                           LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;
  if (!file_name || reserved || (flags & ~kKnown)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Guarded<HMODULE>(nullptr, [&] { return LoadImpl(file_name, flags); });
}

VXP_API HMODULE LoadLibraryW(LPCWSTR file_name) { return LoadLibraryExW(file_name, nullptr, 0); }

VXP_API HMODULE LoadLibraryA(LPCSTR file_name) {
  if (!file_name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return Guarded<HMODULE>(nullptr, [&]() -> HMODULE {
    return LoadLibraryExW(AnsiToWide(file_name).c_str(), nullptr, 0);
  });
}

VXP_API FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name) {
  if (IS_INTRESOURCE(proc_name)) {  // ordinals: our modules export by name only
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return Guarded<FARPROC>(nullptr, [&]() -> FARPROC {
    void* sym = nullptr;
    if (!module || reinterpret_cast<uintptr_t>(module) == kHostModule) {
      void* self = dlopen(nullptr, RTLD_NOW);
      if (self) {
        sym = dlsym(self, proc_name);
        link_map* main_map = nullptr;
        if (sym && (dlinfo(self, RTLD_DI_LINKMAP, &main_map) != 0 || MapOfAddress(sym) != main_map))
          sym = nullptr;
        dlclose(self);
      }
    } else {
      LoaderGuard g(L().lock);
      Module* m = Find(module);
      if (!m || m->datafile) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
      }
      if (m->dl) sym = OwnSymbol(m->dl, proc_name);
    }
    if (!sym) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
  });
}

VXP_API BOOL FreeLibrary(HMODULE module) {
  if (reinterpret_cast<uintptr_t>(module) == kHostModule) return TRUE;
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    LoaderGuard g(L().lock);
    Module* m = Find(module);
    if (!m) return Fail(ERROR_INVALID_HANDLE);
    if (m->detaching) return TRUE;  // a DllMain freeing itself during its own detach
    if (--m->refs > 0) return TRUE;
    Unload(m->value, true);
    return TRUE;
  });
}

VXP_API DWORD GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size) {
  if (!file_name && size > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return Guarded<DWORD>(0, [&]() -> DWORD {
    std::u16string path;
    if (!module || reinterpret_cast<uintptr_t>(module) == kHostModule) {
      path = kHostPath;
    } else {
      LoaderGuard g(L().lock);
      Module* m = Find(module);
      if (!m || m->datafile) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
      }
      path = m->win_path;
    }
    if (size == 0) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    if (path.size() < size) {
      std::memcpy(file_name, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
      return static_cast<DWORD>(path.size());
    }
    // Cut: size - 1 characters and a terminator; the result is the buffer size.
    std::memcpy(file_name, path.data(), (size - 1) * sizeof(WCHAR));
    file_name[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  });
}

VXP_API HMODULE GetModuleHandleW(LPCWSTR module_name) {
  if (!module_name) return reinterpret_cast<HMODULE>(kHostModule);
  return Guarded<HMODULE>(nullptr, [&]() -> HMODULE {
    size_t len = WLen(module_name);
    if (len == 0 || len >= MAX_PATH) {
      SetLastError(len ? ERROR_FILENAME_EXCED_RANGE : ERROR_MOD_NOT_FOUND);
      return nullptr;
    }
    std::u16string name = WithDefaultExtension(std::u16string_view(module_name, len));
    LoaderGuard g(L().lock);
    if (Module* m = FindListed(name)) return reinterpret_cast<HMODULE>(m->value);
    // The host program by its own name.
    if (WEqualNoCase(TrimDots(name), HasFolder(name) ? std::u16string_view(kHostPath)
                                                     : BaseName(kHostPath)))
      return reinterpret_cast<HMODULE>(kHostModule);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  });
}

VXP_API DWORD VxpModuleImageLoads(LPCWSTR file_name) {
  if (!file_name) return 0;
  std::u16string win;
  if (PathCanonical(file_name, win) != ERROR_SUCCESS) return 0;
  Loader& l = L();
  LoaderGuard g(l.lock);
  auto it = l.image_loads.find(WToUpper(win));
  return it == l.image_loads.end() ? 0 : it->second;
}
