// Searching folders (FindFirstFileW and its wildcards) and the path-name calls: full paths,
// the current directory, the temporary folder and names, free disk space. Owns the find
// objects; never lists anything outside the machine root, never writes past a caller's
// buffer.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/src/internal.h"
#include "vxp/file.h"

namespace vxp {
namespace {


// Copies s with its terminator when it fits in capacity characters. Returns the length
// copied, or the size needed including the terminator: the path calls' common answer.
DWORD CopyOut(const std::u16string& s, LPWSTR buffer, DWORD capacity) {
  // The test is strict because the terminator needs a slot too. For "C:\" a capacity of 4 copies
  // and returns 3, while a capacity of 3 leaves the buffer untouched and returns 4. A result equal
  // to the length therefore means success.
  if (buffer && capacity > s.size()) {
    std::memcpy(buffer, s.data(), s.size() * sizeof(WCHAR));
    buffer[s.size()] = 0;
    return static_cast<DWORD>(s.size());
  }
  return static_cast<DWORD>(s.size() + 1);
}

// ---- Wildcards ----
// The pattern is read with the file system's rules for dots: '*' before a '.' stops at the
// name's last dot; '.' before a wildcard or at the end also matches the end of a name
// without one; '?' matches one character, or nothing at a dot or at the end.
enum Tok : char16_t { kStar = 1, kDosStar, kDosQm, kDosDot };

// Turns the pattern into tokens once, so that matching a name needs no lookahead. "*.txt" becomes
// kDosStar, '.', 'T', 'X', 'T', and "*.*" becomes kDosStar, kDosDot, kStar, which also accepts
// "README". Token values lie below 32, so callers must reject control characters first, as
// FindFirstImpl does with BadPatternChar; otherwise a character in the pattern could pass for a
// token.
std::u16string Compile(std::u16string_view pattern) {
  std::u16string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char16_t c = pattern[i];
    char16_t next = i + 1 < pattern.size() ? pattern[i + 1] : 0;
    if (c == u'*') {
      out.push_back(next == u'.' ? kDosStar : kStar);
    } else if (c == u'?') {
      out.push_back(kDosQm);
    } else if (c == u'.' && (next == 0 || next == u'*' || next == u'?')) {
      out.push_back(kDosDot);
    } else {
      out.push_back(WUpper(c));
    }
  }
  return out;
}

// Matches one name against one compiled pattern by recursion with remembered results. At(pi, ni)
// answers whether the pattern from pi on matches the name from ni on. The pattern is held by
// reference and must outlive the matcher.
struct Matcher {
  const std::u16string& pat;
  std::u16string name;  // upper case
  size_t last_dot;
  std::vector<signed char> memo;  // -1 unknown, 0 no, 1 yes; bounds the work to |pat|*|name|

  Matcher(const std::u16string& p, std::u16string_view n)
      : pat(p), name(WToUpper(n)), memo((p.size() + 1) * (n.size() + 1), -1) {
    size_t d = name.rfind(u'.');
    // A name without a dot gets its own length here, a position kDosStar never has to stop at, so
    // the star can run to the end.
    last_dot = d == std::u16string::npos ? name.size() : d;
  }

  bool At(size_t pi, size_t ni) {
    // The row width is name.size() + 1, while the table was sized from the name as passed in, so
    // WToUpper must keep the length. The reference stays valid through the recursion because the
    // table is not resized.
    signed char& m = memo[pi * (name.size() + 1) + ni];
    if (m < 0) m = Eval(pi, ni) ? 1 : 0;
    return m == 1;
  }

  // Each recursive call advances pi or ni and lowers neither, so the recursion ends. The name must
  // be used up exactly when the pattern is.
  bool Eval(size_t pi, size_t ni) {
    size_t n = name.size();
    if (pi == pat.size()) return ni == n;
    switch (pat[pi]) {
      case kStar:
        return At(pi + 1, ni) || (ni < n && At(pi, ni + 1));
      case kDosStar:
        // The star may take earlier dots but not the last one. In "a.b.txt" it can grow up to
        // index 3, where the literal '.' of "*.txt" has to match.
        return At(pi + 1, ni) || (ni < n && ni != last_dot && At(pi, ni + 1));
      case kDosQm:
        // At a dot or at the end the token is skipped without using a character, so "file?.txt"
        // matches both "file1.txt" and "file.txt".
        if (ni < n && name[ni] != u'.') return At(pi + 1, ni + 1);
        return At(pi + 1, ni);
      case kDosDot:
        if (ni < n) return name[ni] == u'.' && At(pi + 1, ni + 1);
        return At(pi + 1, ni);
      default:
        return ni < n && name[ni] == pat[pi] && At(pi + 1, ni + 1);
    }
  }
};

bool Matches(const std::u16string& compiled, std::u16string_view name) {
  Matcher m(compiled, name);
  return m.At(0, 0);
}

// Wildcards are absent from this list because they are legal in a pattern. Slashes have become
// backslashes and been split off by the time this runs.
bool BadPatternChar(char16_t c) {
  return c < 32 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'\\';
}

// ---- Find objects ----
struct Find : Object {
  Find() : Object(kObjFind) {}
  std::vector<WIN32_FIND_DATAW> entries;  // taken when the search started
  size_t next = 0;
};

// Gives the folder that ".." stands for. "C:\a\b" becomes "C:\a"; "C:\a" is first cut to "C:",
// which would mean drive-relative, so the backslash is put back.
std::u16string ParentFull(const std::u16string& full) {
  size_t cut = full.rfind(u'\\');
  if (cut == std::u16string::npos) return full;
  std::u16string parent = full.substr(0, cut);
  if (parent.size() == 2 && parent[1] == u':') parent += u"\\";
  return parent;
}

bool FillEntry(const std::u16string& full, const std::string& lpath, std::u16string_view name,
               WIN32_FIND_DATAW& d) {
  FileFacts facts{};
  if (FileFactsOf(full, lpath, facts) != ERROR_SUCCESS) return false;  // gone meanwhile
  // Clearing the whole record keeps leftover memory out of the caller's copy and supplies the
  // terminator of cFileName, since at most MAX_PATH - 1 characters are copied below.
  std::memset(&d, 0, sizeof d);
  d.dwFileAttributes = facts.attributes;
  d.ftCreationTime = facts.creation;
  d.ftLastAccessTime = facts.last_access;
  d.ftLastWriteTime = facts.last_write;
  // The 64-bit size is split in two halves: 5 GiB, 0x140000000, gives 1 in the high part and
  // 0x40000000 in the low part.
  d.nFileSizeHigh = static_cast<DWORD>(facts.size >> 32);
  d.nFileSizeLow = static_cast<DWORD>(facts.size & 0xFFFFFFFFu);
  size_t n = std::min(name.size(), static_cast<size_t>(MAX_PATH - 1));
  std::memcpy(d.cFileName, name.data(), n * sizeof(WCHAR));
  return true;
}

HANDLE FindFirstImpl(LPCWSTR file_name, LPWIN32_FIND_DATAW find_data) {
  std::u16string_view view;
  if (!file_name || !find_data) return SetLastError(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE;
  if (!NameView(file_name, view))
    return SetLastError(ERROR_FILENAME_EXCED_RANGE), INVALID_HANDLE_VALUE;
  std::u16string query(view);
  for (auto& c : query)
    if (c == u'/') c = u'\\';
  // Wildcards count in the last component only. "C:\dir\*.txt" splits into "C:\dir\" and "*.txt",
  // "C:*.txt" into "C:" and "*.txt", and a bare "*.txt" searches the current folder.
  size_t cut = query.rfind(u'\\');
  std::u16string dir, pattern;
  if (cut != std::u16string::npos) {
    dir = query.substr(0, cut + 1);
    pattern = query.substr(cut + 1);
  } else if (query.size() >= 2 && query[1] == u':') {
    dir = query.substr(0, 2);  // drive-relative
    pattern = query.substr(2);
  } else {
    dir = u".";
    pattern = query;
  }
  // A query ending in a separator, such as "C:\dir\", names no entry to look for and fails here
  // before the disk is touched.
  if (pattern.empty()) return SetLastError(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE;
  if (pattern.size() >= MAX_PATH)
    return SetLastError(ERROR_FILENAME_EXCED_RANGE), INVALID_HANDLE_VALUE;
  for (char16_t c : pattern)
    if (BadPatternChar(c)) return SetLastError(ERROR_INVALID_NAME), INVALID_HANDLE_VALUE;

  std::u16string dir_full;
  DWORD err = PathCanonical(dir, dir_full);
  std::string ldir;
  if (err == ERROR_SUCCESS) err = PathMap(dir_full, ldir);
  if (err != ERROR_SUCCESS) return SetLastError(err), INVALID_HANDLE_VALUE;
  // Checking the folder separately lets the caller tell a missing folder, ERROR_PATH_NOT_FOUND,
  // from a folder without matches, ERROR_FILE_NOT_FOUND.
  struct stat st {};
  if (::stat(ldir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return SetLastError(ERROR_PATH_NOT_FOUND), INVALID_HANDLE_VALUE;
  // A trailing backslash on the canonical path is taken as the mark of a volume root. It decides
  // about the dot entries and whether a separator is added when full names are built.
  bool is_root = !dir_full.empty() && dir_full.back() == u'\\';

  std::u16string compiled = Compile(pattern);
  // Both spellings are kept: the Windows name goes to the caller and into the full path, the Linux
  // name is needed to reach the file on disk.
  std::vector<std::pair<std::u16string, std::string>> names;  // Windows name, Linux name
  DIR* d = ::opendir(ldir.c_str());
  if (!d) return SetLastError(WinErrorFromErrno(errno)), INVALID_HANDLE_VALUE;
  while (dirent* ent = ::readdir(d)) {
    std::string lname = ent->d_name;
    bool dots = lname == "." || lname == "..";
    if (dots && is_root) continue;  // a volume root has no "." and ".."
    std::u16string wname = Utf8ToUtf16(lname);
    // A Linux name Windows could not spell is left out rather than misreported.
    if (wname.empty() || wname.size() >= MAX_PATH ||
        std::any_of(wname.begin(), wname.end(), [](char16_t c) {
          return c < 32 || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
                 c == u'<' || c == u'>' || c == u'|' || c == 0xFFFD;
        }))
      continue;
    if (Matches(compiled, wname)) names.emplace_back(std::move(wname), std::move(lname));
  }
  ::closedir(d);
  // "." and ".." first, then by name without case, as NTFS lists them.
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
    // Linux can hold "a.txt" and "A.txt" side by side. Comparing the original spelling when the
    // upper-case forms are equal keeps their order fixed.
    bool ad = a.second == "." || a.second == "..", bd = b.second == "." || b.second == "..";
    if (ad != bd) return ad;
    std::u16string ua = WToUpper(a.first), ub = WToUpper(b.first);
    return ua != ub ? ua < ub : a.first < b.first;
  });

  auto f = std::make_shared<Find>();
  // Facts are read after the sort, in listing order. An entry deleted since readdir is dropped, so
  // the list may come out empty even though names matched.
  for (const auto& [wname, lname] : names) {
    std::u16string full;
    if (lname == ".") {
      full = dir_full;
    } else if (lname == "..") {
      full = ParentFull(dir_full);
    } else {
      full = dir_full + (is_root ? u"" : u"\\") + wname;
    }
    WIN32_FIND_DATAW data;
    if (FillEntry(full, ldir + "/" + lname, wname, data)) f->entries.push_back(data);
  }
  if (f->entries.empty()) return SetLastError(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE;
  // The first match goes out with the handle itself, so next starts at 1 and FindNextFileW goes on
  // with the second.
  std::memcpy(find_data, &f->entries[0], sizeof(WIN32_FIND_DATAW));
  f->next = 1;
  SetLastError(NO_ERROR);
  return HandleInsert(f);
}

}  // namespace
}  // namespace vxp

using namespace vxp;

VXP_API HANDLE FindFirstFileW(LPCWSTR file_name, LPWIN32_FIND_DATAW find_data) {
  return Guarded(INVALID_HANDLE_VALUE, [&] { return FindFirstImpl(file_name, find_data); });
}

VXP_API BOOL FindNextFileW(HANDLE find_file, LPWIN32_FIND_DATAW find_data) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    auto f = HandleGet<Find>(find_file, kObjFind);
    if (!f) return Fail(ERROR_INVALID_HANDLE);
    if (!find_data) return Fail(ERROR_INVALID_PARAMETER);
    // One handle may be used from two threads; the handle table gives no lock of its own.
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    // The index stays put at the end, so further calls keep answering ERROR_NO_MORE_FILES.
    if (f->next >= f->entries.size()) return Fail(ERROR_NO_MORE_FILES);
    std::memcpy(find_data, &f->entries[f->next++], sizeof(WIN32_FIND_DATAW));
    return TRUE;
  });
}

VXP_API BOOL FindClose(HANDLE find_file) {
  if (!HandleRemove(find_file, kObjFind)) return Fail(ERROR_INVALID_HANDLE);
  return TRUE;
}

VXP_API DWORD GetFullPathNameW(LPCWSTR file_name, DWORD buffer_length, LPWSTR buffer,
                               LPWSTR* file_part) {
  return Guarded<DWORD>(0, [&]() -> DWORD {
    std::u16string_view view;
    if (!file_name) return SetLastError(ERROR_INVALID_PARAMETER), 0u;
    if (!NameView(file_name, view)) return SetLastError(ERROR_FILENAME_EXCED_RANGE), 0u;
    std::u16string full;
    // This call works on the text of the name: unlike SetCurrentDirectoryW it does not go on to
    // map the path or ask whether the file exists.
    DWORD err = PathCanonical(view, full);
    if (err != ERROR_SUCCESS) return SetLastError(err), 0u;
    // A trailing separator stays: "C:\dir\" names the folder and has no file part.
    if (!view.empty() && (view.back() == u'\\' || view.back() == u'/') && full.back() != u'\\') {
      // Adding the separator must still leave room for a terminator within MAX_PATH characters.
      if (full.size() + 1 >= MAX_PATH) return SetLastError(ERROR_FILENAME_EXCED_RANGE), 0u;
      full += u'\\';
    }
    DWORD n = CopyOut(full, buffer, buffer_length);
    // Equality means the text was copied; when the buffer is too small, file_part is left alone,
    // as it would point into unwritten memory. For "C:\dir\a.txt" the last backslash is at 6 and
    // the part starts at buffer + 7. For "C:\dir\" nothing follows it, so the part is null.
    if (n == full.size() && file_part) {
      size_t cut = full.rfind(u'\\');
      *file_part = cut + 1 < full.size() ? buffer + cut + 1 : nullptr;
    }
    return n;
  });
}

VXP_API DWORD GetCurrentDirectoryW(DWORD buffer_length, LPWSTR buffer) {
  return Guarded<DWORD>(0, [&] { return CopyOut(CurrentDirectory(), buffer, buffer_length); });
}

VXP_API BOOL SetCurrentDirectoryW(LPCWSTR path_name) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string_view view;
    if (!path_name) return Fail(ERROR_INVALID_PARAMETER);
    if (!NameView(path_name, view)) return Fail(ERROR_FILENAME_EXCED_RANGE);
    std::u16string full;
    std::string lpath;
    DWORD err = PathCanonical(view, full);
    if (err == ERROR_SUCCESS) err = PathMap(full, lpath);
    if (err != ERROR_SUCCESS) return Fail(err);
    FileFacts facts{};
    err = FileFactsOf(full, lpath, facts);
    if (err != ERROR_SUCCESS) return Fail(err);
    if (!(facts.attributes & FILE_ATTRIBUTE_DIRECTORY)) return Fail(ERROR_DIRECTORY);
    // Reached after the path is known to exist and to be a folder, so a failed call leaves the
    // current directory as it was. The canonical form is stored, not the caller's spelling.
    SetCurrentDirectoryPath(full);
    return TRUE;
  });
}

VXP_API DWORD GetTempPathW(DWORD buffer_length, LPWSTR buffer) {
  // The path is fixed and has 16 characters: a buffer of 17 or more receives it and the call
  // returns 16, a smaller one gets 17 back.
  return Guarded<DWORD>(0, [&] {
    return CopyOut(u"C:\\WINDOWS\\Temp\\", buffer, buffer_length);
  });
}

VXP_API UINT GetTempFileNameW(LPCWSTR path_name, LPCWSTR prefix, UINT unique,
                              LPWSTR temp_file_name) {
  return Guarded<UINT>(0, [&]() -> UINT {
    std::u16string_view view;
    if (!path_name || !temp_file_name) return SetLastError(ERROR_INVALID_PARAMETER), 0u;
    // The margin covers a separator, three prefix characters, four hex digits, ".TMP" and the
    // terminator. A relative path can grow when made full, so the length is checked again on the
    // finished name.
    if (!NameView(path_name, view) || view.size() > MAX_PATH - 14)
      return SetLastError(ERROR_BUFFER_OVERFLOW), 0u;
    std::u16string dir;
    std::string ldir;
    DWORD err = PathCanonical(view, dir);
    if (err == ERROR_SUCCESS) err = PathMap(dir, ldir);
    if (err != ERROR_SUCCESS) return SetLastError(err), 0u;
    struct stat st {};
    if (::stat(ldir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return SetLastError(ERROR_DIRECTORY), 0u;
    if (dir.back() != u'\\') dir += u'\\';
    std::u16string pre;
    for (size_t i = 0; prefix && i < 3 && prefix[i]; ++i) pre.push_back(prefix[i]);

    // Uses the low 16 bits as four upper-case digits: prefix "abc" and 0x1A2B give "abc1A2B.TMP".
    auto name_for = [&](UINT u) {
      static const char16_t kHex[] = u"0123456789ABCDEF";
      std::u16string s = dir + pre;
      for (int shift = 12; shift >= 0; shift -= 4) s.push_back(kHex[(u >> shift) & 0xF]);
      return s + u".TMP";
    };
    // The call receives no buffer size, so the caller must provide MAX_PATH characters; longer
    // names are refused.
    auto put = [&](const std::u16string& s) -> bool {
      if (s.size() >= MAX_PATH) return false;
      std::memcpy(temp_file_name, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
      return true;
    };

    // Masking comes before the zero test, so 0x10000 counts as zero and asks for a generated name.
    // With a nonzero number the name is just built: no file is created and none is looked for.
    unique &= 0xFFFFu;
    if (unique != 0) {
      if (!put(name_for(unique))) return SetLastError(ERROR_BUFFER_OVERFLOW), 0u;
      return unique;
    }
    // Start from the clock and the process, walk on past names in use.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    UINT u = static_cast<UINT>((now.tv_nsec / 1000) ^ ::getpid()) & 0xFFFFu;
    for (UINT tries = 0; tries < 0xFFFFu; ++tries, u = (u + 1) & 0xFFFFu) {
      // Zero is skipped because as a return value it means failure; the counter reaches it by
      // wrapping after 0xFFFF.
      if (u == 0) continue;
      std::u16string candidate = name_for(u);
      if (candidate.size() >= MAX_PATH) return SetLastError(ERROR_BUFFER_OVERFLOW), 0u;
      // Creating the file is itself the test for a free name. A separate existence check would let
      // two callers settle on the same one.
      HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        // A taken name moves on to the next number. Other errors, such as a denied folder, would
        // repeat for each number, so they end the search with CreateFileW's error still set.
        if (e == ERROR_FILE_EXISTS) continue;
        return 0u;
      }
      // The handle is given up but the empty file stays, which keeps the name reserved for the
      // caller.
      HandleRemove(h, kObjFile);
      put(candidate);
      SetLastError(NO_ERROR);
      return u;
    }
    return SetLastError(ERROR_FILE_EXISTS), 0u;
  });
}

VXP_API BOOL GetDiskFreeSpaceExW(LPCWSTR directory_name, PULARGE_INTEGER free_bytes_to_caller,
                                 PULARGE_INTEGER total_bytes, PULARGE_INTEGER total_free_bytes) {
  return Guarded<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string full;
    std::string lpath;
    DWORD err;
    if (directory_name) {
      std::u16string_view view;
      if (!NameView(directory_name, view)) return Fail(ERROR_FILENAME_EXCED_RANGE);
      err = PathCanonical(view, full);
    } else {
      full = CurrentDirectory();
      err = ERROR_SUCCESS;
    }
    if (err == ERROR_SUCCESS) err = PathMap(full, lpath);
    if (err != ERROR_SUCCESS) return Fail(err);
    struct stat st {};
    if (::stat(lpath.c_str(), &st) != 0) return Fail(ERROR_PATH_NOT_FOUND);
    if (!S_ISDIR(st.st_mode)) return Fail(ERROR_DIRECTORY);
    struct statvfs vfs {};
    if (::statvfs(lpath.c_str(), &vfs) != 0) return Fail(WinErrorFromErrno(errno));
    // statvfs counts blocks in f_frsize units; f_bsize stands in when that is zero. With a unit of
    // 4096, 1000 blocks are 4096000 bytes.
    ULONGLONG unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
    // f_bavail leaves out blocks reserved for privileged users and f_bfree includes them, hence
    // the two free figures. Null outputs are skipped.
    if (free_bytes_to_caller) free_bytes_to_caller->QuadPart = vfs.f_bavail * unit;
    if (total_bytes) total_bytes->QuadPart = vfs.f_blocks * unit;
    if (total_free_bytes) total_free_bytes->QuadPart = vfs.f_bfree * unit;
    return TRUE;
  });
}
