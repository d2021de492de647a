// Data folder creation and access rights. Owns no state: each descriptor lives for one call.
// Never follows a link (a reparse point) while it secures or empties a folder, so nothing
// outside the folder is changed or deleted, and never deletes below a folder it could not
// list.
#include "common/store/env_datafolder.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "common/base/context.h"
#include "common/store/env_context.h"
#include "common/store/env_file.h"
#include "common/store/env_memory.h"
#include "common/store/env_os.h"
#include "common/store/env_paths.h"
#include "ui64/engine/common/ui_services.h"
#include "common/store/stg_user_code.h"
#include "ui64/setup/common/inst_services.h"
#include "ui64/setup/common/xfer_transfer.h"
#include "vxp/errors.h"
#include "vxp/file.h"
#include "vxp/memory.h"
#include "vxp/profile.h"
#include "vxp/text.h"

namespace {

bool IsDots(const WCHAR* name) {
  return (name[0] == u'.' && name[1] == 0) || (name[0] == u'.' && name[1] == u'.' && name[2] == 0);
}

// folder\name into out (kEnvPathChars); false when it does not fit.
bool EntryPath(WCHAR* out, const WCHAR* folder, const WCHAR* name) {
  out[0] = 0;
  return VxpWcsCopy(out, kEnvPathChars, folder) && VxpWcsCat(out, kEnvPathChars, u"\\") &&
         VxpWcsCat(out, kEnvPathChars, name);
}

// Calls visit(path, find record) for every entry of folder but "." and ".."; false when the
// folder cannot be listed.
template <class Visit>
bool ForEachEntry(const WCHAR* folder, Visit visit) {
  WCHAR pattern[kEnvPathChars];
  if (!EntryPath(pattern, folder, u"*.*")) return false;
  WIN32_FIND_DATAW found;
  std::memset(&found, 0, sizeof found);
  HANDLE find = FindFirstFileW(pattern, &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    found.cFileName[MAX_PATH - 1] = 0;
    if (IsDots(found.cFileName)) continue;
    WCHAR path[kEnvPathChars];
    if (EntryPath(path, folder, found.cFileName)) visit(path, found);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return true;
}

bool IsLink(const WIN32_FIND_DATAW& found) {
  return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
bool IsFolder(const WIN32_FIND_DATAW& found) {
  return (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Sets sd on path and, unless the path alone was asked for, on its entries.
void ApplyDescriptor(const WCHAR* path, PSECURITY_DESCRIPTOR sd, DWORD entryFlags,
                     SECURITY_INFORMATION info) {
  SetFileSecurityW(path, info, sd);
  if (!(entryFlags & kEnvApplySelfOnly)) EnvApplySecurityToFolderEntries(path, sd, entryFlags, info);
}

// ---- One printer's share of the default folder ----

constexpr DWORD kIniTextChars = 30720;   // one section, or the section names of an ini

struct FreeText {
  void operator()(WCHAR* p) const { EnvFreeMemory(p); }
};
using IniText = std::unique_ptr<WCHAR, FreeText>;

IniText AllocIniText() {
  return IniText(static_cast<WCHAR*>(EnvAllocZeroed(kIniTextChars * sizeof(WCHAR))));
}

// A "key=value" list (a section or the list of section names) walked entry by entry.
template <class Visit>
void ForEachString(const WCHAR* text, Visit visit) {
  for (const WCHAR* p = text; *p; p += VxpWcsLen(p) + 1) visit(p);
}

// "PresetList<n>" or "QualityList<n>" (a list's file path, not its name or comment).
bool IsListPathKey(std::u16string_view key) {
  for (std::u16string_view prefix : {std::u16string_view(u"PresetList"),
                                     std::u16string_view(u"QualityList")}) {
    if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) continue;
    bool digits = true;
    for (WCHAR c : key.substr(prefix.size())) digits = digits && c >= u'0' && c <= u'9';
    if (digits) return true;
  }
  return false;
}

// Calls visit(expanded path) for each list file path of a section's text.
template <class Visit>
void ForEachListedPath(const WCHAR* section_text, Visit visit) {
  ForEachString(section_text, [&](const WCHAR* entry) {
    std::u16string_view line(entry);
    const size_t eq = line.find(u'=');
    if (eq == std::u16string_view::npos || !IsListPathKey(line.substr(0, eq))) return;
    WCHAR path[kEnvPathChars] = {};
    if (!VxpWcsCopy(path, kEnvPathChars, entry + eq + 1)) return;
    if (!EnvExpandSystemRootPath(path, kEnvPathChars)) return;
    visit(path);
  });
}

// True when path names a file directly in folder (not below it, not the folder itself).
bool IsDirectlyIn(const WCHAR* path, const WCHAR* folder) {
  std::u16string_view p(path);
  const size_t cut = p.rfind(u'\\');
  if (cut == std::u16string_view::npos) return false;
  const std::u16string folder_part(p.substr(0, cut));
  const std::u16string name(p.substr(cut + 1));
  if (name.empty() || name == u"." || name == u"..") return false;
  return VxpWcsCmpNoCase(folder_part.c_str(), folder) == 0;
}

// True when a section of ini other than skip lists path.
bool ListedByAnother(const WCHAR* ini, const WCHAR* skip, const WCHAR* path) {
  IniText names = AllocIniText();
  IniText section = AllocIniText();
  if (!names || !section) return true;   // cannot tell: keep the file
  const DWORD got = GetPrivateProfileSectionNamesW(names.get(), kIniTextChars, ini);
  if (got >= kIniTextChars - 2) return true;
  bool listed = false;
  ForEachString(names.get(), [&](const WCHAR* name) {
    if (listed || VxpWcsCmpNoCase(name, skip) == 0) return;
    std::memset(section.get(), 0, kIniTextChars * sizeof(WCHAR));
    const DWORD chars = GetPrivateProfileSectionW(name, section.get(), kIniTextChars, ini);
    if (chars >= kIniTextChars - 2) {
      listed = true;   // a section too long to read whole may list it
      return;
    }
    ForEachListedPath(section.get(), [&](const WCHAR* other) {
      if (VxpWcsCmpNoCase(other, path) == 0) listed = true;
    });
  });
  return listed;
}

// Deletes the list files the printer's section of the settings ini names directly in folder and
// no other section names.
void RemoveListedFiles(const WCHAR* ini, const WCHAR* printer_name, const WCHAR* folder) {
  IniText section = AllocIniText();
  if (!section) return;
  const DWORD chars = GetPrivateProfileSectionW(printer_name, section.get(), kIniTextChars, ini);
  if (chars == 0 || chars >= kIniTextChars - 2) return;
  ForEachListedPath(section.get(), [&](const WCHAR* path) {
    if (IsDirectlyIn(path, folder) && !ListedByAnother(ini, printer_name, path))
      DeleteFileW(path);
  });
}

}  // namespace

int EnvRemovePrinterFromDefaultDataFolder(const WCHAR* printer_name, DriverContext* ctx) {
  if (!printer_name || printer_name[0] == 0 || !ctx) return 0;
  WCHAR folder[kEnvPathChars] = {};
  WCHAR shared[kEnvPathChars] = {};
  if (!EnvGetDefaultDataFolder(folder, kEnvMaxPath)) return 0;
  if (!EnvGetSharedDataFolderForPrinter(shared, kEnvMaxPath, ctx->printer)) return 0;
  // The printer's data lives in the default folder itself: nothing there is a leftover.
  if (VxpWcsCmpNoCase(shared, folder) == 0) return 1;

  const ModelRecord& record = ctx->modelRecord ? *ctx->modelRecord : g_EnvModelRecord;
  WCHAR ini[kEnvPathChars] = {};
  // The lists are read before the printer's section goes.
  if (record.settingsIniName && EntryPath(ini, folder, record.settingsIniName)) {
    RemoveListedFiles(ini, printer_name, folder);
    WritePrivateProfileStringW(printer_name, nullptr, nullptr, ini);
  }
  for (const WCHAR* file : {kBidiInfoFileName, kStgUserCodeIni})
    if (EntryPath(ini, folder, file)) WritePrivateProfileStringW(printer_name, nullptr, nullptr, ini);

  WCHAR clean[kEnvPathChars] = {};
  XferCleanName(printer_name, clean, kEnvPathChars);
  // Trailing dots and blanks fall off a path component: a name of only those would name the
  // default folder itself.
  size_t kept = VxpWcsNLen(clean, kEnvPathChars);
  while (kept > 0 && (clean[kept - 1] == u'.' || clean[kept - 1] == u' ')) --kept;
  WCHAR mirror[kEnvPathChars] = {};
  if (kept > 0 && EntryPath(mirror, folder, clean)) {
    const DWORD attributes = GetFileAttributesW(mirror);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) && EnvDeleteFolderContents(mirror))
      RemoveDirectoryW(mirror);
  }
  RemoveDirectoryW(folder);   // only succeeds when nothing else is left in it
  return 1;
}

int EnvCreateContextDataFolder(DriverContext* ctx) {
  return ctx ? EnvCreateSharedDataFolder(ctx->printer) : 0;
}

int EnvCreateSharedDataFolder(HANDLE printer) {
  WCHAR folder[kEnvPathChars] = {};
  if (!EnvGetSharedDataFolderForPrinter(folder, kEnvMaxPath, printer)) return 0;
  int made = EnvCreateDirectory(folder);
  SetFileAttributesW(folder, FILE_ATTRIBUTE_HIDDEN);
  // Files made in it later inherit the Everyone entry.
  EnvSetAdministratorsOwner(folder, kEnvApplySelfOnly);
  EnvSetEveryoneFullAccess(folder, kEnvApplySelfOnly);
  return made;
}

void EnvSecureDataFolder(DriverContext* ctx) {
  if (!ctx) return;
  if (EnvIsNt5OrLater())
    EnvSecureSharedDataFolder(ctx->printer);
  else
    EnvSecureDataFolderLegacy(ctx);
}

void EnvSecureDataFolderLegacy(DriverContext* ctx) { XferSecureBidiInfoFile(ctx); }

int EnvSecureSharedDataFolder(HANDLE printer) {
  WCHAR folder[kEnvPathChars] = {};
  if (!EnvGetSharedDataFolderForPrinter(folder, kEnvMaxPath, printer)) return 0;
  EnvSetAdministratorsOwner(folder, 0);
  return EnvSetEveryoneFullAccess(folder, 0);
}

int EnvSetEveryoneFullAccess(const WCHAR* path, DWORD entryFlags) {
  if (!path) return 0;
  PSECURITY_DESCRIPTOR sd = EnvBuildEveryoneFullAccessSD();
  if (!sd) return 0;
  ApplyDescriptor(path, sd, entryFlags, DACL_SECURITY_INFORMATION);
  EnvFreeSecurityDescriptor(sd);
  return 1;
}

int EnvSetAdministratorsOwner(const WCHAR* path, DWORD entryFlags) {
  if (!path) return 0;
  PSECURITY_DESCRIPTOR sd = EnvBuildAdministratorsOwnerSD();
  if (!sd) return 0;
  ApplyDescriptor(path, sd, entryFlags, OWNER_SECURITY_INFORMATION);
  EnvFreeOwnerSecurityDescriptor(sd);
  return 1;
}

PSECURITY_DESCRIPTOR EnvBuildEveryoneFullAccessSD() {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  if (!AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone))
    return nullptr;
  DWORD ace_size = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + GetLengthSid(everyone);
  DWORD acl_size = ace_size + sizeof(ACL);
  PSECURITY_DESCRIPTOR sd = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
  auto* acl = static_cast<PACL>(LocalAlloc(LPTR, acl_size));
  bool ok = sd && acl && InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) &&
            InitializeAcl(acl, acl_size, ACL_REVISION) &&
            AddAccessAllowedAceEx(acl, ACL_REVISION, kEnvEveryoneAceFlags, kEnvEveryoneAccess,
                                  everyone) &&
            SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE);
  FreeSid(everyone);  // the entry holds its own copy
  if (!ok) {
    if (acl) LocalFree(acl);
    if (sd) LocalFree(sd);
    return nullptr;
  }
  return sd;
}

void EnvFreeSecurityDescriptor(PSECURITY_DESCRIPTOR sd) {
  if (!sd) return;
  BOOL present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  if (GetSecurityDescriptorDacl(sd, &present, &acl, &defaulted) && present && acl) LocalFree(acl);
  LocalFree(sd);
}

PSECURITY_DESCRIPTOR EnvBuildAdministratorsOwnerSD() {
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0,
                                0, 0, 0, 0, 0, &admins))
    return nullptr;
  PSECURITY_DESCRIPTOR sd = GlobalAlloc(GPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
  if (!sd || !InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) ||
      !SetSecurityDescriptorOwner(sd, admins, FALSE)) {
    if (sd) GlobalFree(sd);
    FreeSid(admins);
    return nullptr;
  }
  return sd;
}

void EnvFreeOwnerSecurityDescriptor(PSECURITY_DESCRIPTOR sd) {
  if (!sd) return;
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  if (GetSecurityDescriptorOwner(sd, &owner, &defaulted) && owner) FreeSid(owner);
  GlobalFree(sd);
}

void EnvApplySecurityToFolderEntries(const WCHAR* folder, PSECURITY_DESCRIPTOR sd,
                                     DWORD entryFlags, SECURITY_INFORMATION info) {
  if (!folder || !sd) return;
  ForEachEntry(folder, [&](const WCHAR* path, const WIN32_FIND_DATAW& found) {
    if (IsLink(found)) return;
    if (!IsFolder(found)) {
      SetFileSecurityW(path, info, sd);
      return;
    }
    if (entryFlags & kEnvApplySubfolders) SetFileSecurityW(path, info, sd);
    if (entryFlags & kEnvApplyDescend) EnvApplySecurityToFolderEntries(path, sd, entryFlags, info);
  });
}

int EnvDeleteFolderContents(const WCHAR* folder) {
  if (!folder) return 0;
  return ForEachEntry(folder, [](const WCHAR* path, const WIN32_FIND_DATAW& found) {
           // A link goes itself; what it points at is not ours.
           if (IsLink(found)) {
             if (!DeleteFileW(path)) RemoveDirectoryW(path);
             return;
           }
           if (!IsFolder(found)) {
             DeleteFileW(path);
             return;
           }
           EnvDeleteFolderContents(path);
           RemoveDirectoryW(path);
         })
             ? 1
             : 0;
}

int EnvRemoveDefaultDataFolder() {
  WCHAR folder[kEnvPathChars] = {};
  if (!EnvGetDefaultDataFolder(folder, kEnvMaxPath)) return 0;
  if (!EnvDeleteFolderContents(folder)) return 0;
  return RemoveDirectoryW(folder) ? 1 : 0;
}
