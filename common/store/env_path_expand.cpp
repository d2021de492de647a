// Path prefixes of the driver's ini files and the driver-directory paths of shipped files.
// Every result is built within the caller's capacity; a result that cannot be built leaves an
// empty buffer (never the relative text, which a caller would take for a path).
#include "common/store/env_path_expand.h"

#include "common/base/context.h"
#include "common/store/env_file.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "vxp/text.h"

namespace {

// The two word prefixes match without case; the dot prefixes exactly.
bool HasWordPrefix(const WCHAR* text, const char* word) {
  for (size_t i = 0; word[i]; ++i) {
    WCHAR c = text[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<WCHAR>(c - u'A' + u'a');
    if (c != static_cast<WCHAR>(word[i])) return false;
  }
  return true;
}

bool HasPrefix(const WCHAR* text, const WCHAR* prefix) {
  for (size_t i = 0; prefix[i]; ++i) {
    if (text[i] != prefix[i]) return false;
  }
  return true;
}

enum class Folder { kWindows, kSystem, kSystemParent, kDriver, kDataFolder };

}  // namespace

int EnvExpandPathPrefixes(WCHAR* buffer, size_t capacity, int mode, DriverContext* ctx) {
  if (!buffer || capacity == 0) return 0;
  if (buffer[0] && buffer[1] == u':') return 1;
  const bool driver = mode == kEnvExpandDriver && EnvIsNt5OrLater();
  const WCHAR* rest = buffer;
  Folder folder = driver ? Folder::kDriver : Folder::kSystem;
  if (HasWordPrefix(buffer, "%windir%")) {
    rest = buffer + 8;
    folder = driver ? Folder::kDriver : Folder::kWindows;
  } else if (HasWordPrefix(buffer, "%sysdir%")) {
    rest = buffer + 8;
    folder = driver ? Folder::kDataFolder : Folder::kSystem;
  } else if (HasPrefix(buffer, u"..\\")) {
    folder = Folder::kSystemParent;  // resolved as a whole
  } else if (HasPrefix(buffer, u".\\")) {
    rest = buffer + 2;
  }
  // The text goes through a scratch of the longest path; a longer one has no expansion.
  if (VxpWcsNLen(buffer, kEnvMaxPath) >= static_cast<size_t>(kEnvMaxPath)) {
    buffer[0] = 0;
    return 0;
  }
  WCHAR text[kEnvPathChars] = {};
  VxpWcsCopy(text, kEnvPathChars, rest);
  // Cleared first: the driver-directory builder leaves the buffer as it was when the driver
  // record cannot be read.
  buffer[0] = 0;
  switch (folder) {
    case Folder::kWindows:
      EnvMakeWindowsDirPath(buffer, capacity, text);
      break;
    case Folder::kSystem:
      EnvMakeSystemDirPath(buffer, capacity, text);
      break;
    case Folder::kSystemParent:
      EnvMakeSystemDirParentPath(buffer, capacity, text);
      break;
    case Folder::kDriver:
      if (ctx) EnvMakeDriverDirPath(buffer, capacity, text, ctx->printer);
      break;
    case Folder::kDataFolder:
      EnvMakeDataFolderPath(buffer, capacity, text, ctx);
      break;
  }
  return buffer[0] ? 1 : 0;
}

int EnvExpandDriverFilePath(WCHAR* buffer, size_t capacity, DriverContext* ctx) {
  if (!EnvExpandPathPrefixes(buffer, capacity, kEnvExpandDriver, ctx)) return 0;
  return EnvHasValidExtension(buffer);
}

int EnvExpandSystemPath(WCHAR* buffer, size_t capacity, DriverContext* ctx) {
  return EnvExpandPathPrefixes(buffer, capacity, kEnvExpandSystem, ctx);
}

int EnvHasExtension(const WCHAR* path) { return EnvHasValidExtension(path); }

WCHAR* EnvResolveDriverDirPath(WCHAR* buffer, size_t capacity, DriverContext* ctx) {
  if (!buffer || capacity == 0 || (buffer[0] && buffer[1] == u':')) return buffer;
  const WCHAR* dir = EnvGetDriverDirectory(ctx);
  WCHAR path[kEnvPathChars] = {};
  if (!dir || !dir[0] || !VxpWcsCopy(path, kEnvPathChars, dir) ||
      !VxpWcsCat(path, kEnvPathChars, buffer)) {
    return buffer;
  }
  if (VxpWcsLen(path) < capacity) VxpWcsCopy(buffer, capacity, path);
  return buffer;
}

int EnvMakeDriverDirPathWithExt(WCHAR* buffer, const WCHAR* path, size_t capacity,
                                uint32_t flags, DriverContext* ctx) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = 0;
  if (!path || !ctx) return 0;
  const WCHAR* dir = EnvGetDriverDirectory(ctx);
  const WCHAR* name = EnvGetFileNamePart(path);
  WCHAR joined[kEnvPathChars] = {};
  if (!dir || !dir[0] || !name || !VxpWcsCopy(joined, kEnvPathChars, dir) ||
      !VxpWcsCat(joined, kEnvPathChars, name)) {
    return 0;
  }
  const WCHAR* extension = (flags & kEnvExtVsq) ? u"vsq" : (flags & kEnvExtVsd) ? u"vsd" : nullptr;
  if (!extension) {
    if (!VxpWcsCopy(buffer, capacity, joined)) buffer[0] = 0;
    return buffer[0] ? 1 : 0;
  }
  // A name without '.' has no extension to replace: no companion file.
  bool has_dot = false;
  for (const WCHAR* p = name; *p; ++p) has_dot = has_dot || *p == u'.';
  if (!has_dot) return 0;
  return EnvReplaceExtension(buffer, capacity, joined, extension);
}

int EnvMakeDriverDirVsqPath(WCHAR* buffer, const WCHAR* path, size_t capacity,
                            DriverContext* ctx) {
  return EnvMakeDriverDirPathWithExt(buffer, path, capacity, kEnvExtVsq, ctx);
}

int EnvMakeVsdPath(WCHAR* buffer, size_t capacity, const WCHAR* path) {
  return EnvReplaceExtension(buffer, capacity, path, u"vsd");
}
