// Operating-system, terminal-server and administrator tests. Owns the two process caches
// (0 untested, 1 yes, 2 no); racing first calls compute the same value, so they are plain
// atomics without a lock. Never keeps the helper library loaded, a token open or the thread
// impersonating after the test that needed it.
#include "common/store/env_os.h"

#include <atomic>
#include <cstring>

#include "common/base/context.h"
#include "common/store/env_paths.h"
#include "vxp/errors.h"
#include "vxp/memory.h"
#include "vxp/module.h"
#include "vxp/security.h"
#include "vxp/sync.h"
#include "vxp/text.h"

namespace {

std::atomic<int32_t> s_nt5{0};
// One answer serves the whole process: the printer handle of the first EnvIsTerminalServer call
// decides it, and handles passed later are not looked at.
std::atomic<int32_t> s_terminalServer{0};

// The extended record; false when GetVersionExW fails.
bool VersionEx(OSVERSIONINFOEXW* info) {
  std::memset(info, 0, sizeof *info);
  // GetVersionExW tells the extended record from the plain one by this size, so it must be set
  // after the memset and before the call.
  info->dwOSVersionInfoSize = sizeof *info;
  return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(info)) != 0;
}

using TseQuery = int (*)();

// Asks the helper library of the printer's driver directory; 0 when it or its export is
// missing.
int AskTseLibrary(HANDLE printer) {
  WCHAR path[kEnvPathChars] = {};
  EnvGetDriverDirectoryForPrinter(printer, path, kEnvMaxPath);
  // An empty path means the directory was not found. The name is joined without a separator, so
  // the directory text has to end with one.
  if (!path[0] || !VxpWcsCat(path, kEnvMaxPath, kEnvTseLibraryName)) return 0;
  HMODULE library = LoadLibraryW(path);
  if (!library) return 0;
  int answer = 0;
  auto query = reinterpret_cast<TseQuery>(GetProcAddress(library, kEnvTseExportName));
  // Exactly 1 counts as yes; another nonzero answer is a no. The call must come before
  // FreeLibrary, which may unmap the code that query points to.
  if (query && query() == 1) answer = 1;
  FreeLibrary(library);
  return answer;
}

}  // namespace

int EnvGetOsVersionInfo(OSVERSIONINFOW* info) {
  if (!info) return 0;
  std::memset(info, 0, sizeof *info);
  info->dwOSVersionInfoSize = sizeof *info;
  return GetVersionExW(info) ? 1 : 0;
}

int EnvIsNt5OrLater() {
  int32_t cached = s_nt5.load();
  if (cached) return cached == 1;
  OSVERSIONINFOW info;
  if (!EnvGetOsVersionInfo(&info)) return 0;  // not cached: a later call may succeed
  // For example, 5.1 stores 1 and 4.0 stores 2; a no cannot be stored as 0, which means untested.
  cached = info.dwMajorVersion >= 5 ? 1 : 2;
  s_nt5.store(cached);
  return cached == 1;
}

int EnvIsVistaOrLater() {
  OSVERSIONINFOW info;
  return EnvGetOsVersionInfo(&info) && info.dwMajorVersion > 5 ? 1 : 0;
}

int EnvIsWin9x() {
  OSVERSIONINFOW info;
  return EnvGetOsVersionInfo(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0;
}

int EnvIsServerOrNt6() {
  OSVERSIONINFOEXW info;
  if (!VersionEx(&info)) return 0;
  if (info.dwMajorVersion >= 6) return 1;
  // 5.2 passes as a server but not as a workstation, and 5.0 or 5.1 fails even as a server.
  return info.dwMajorVersion == 5 && info.dwMinorVersion >= 2 &&
                 info.wProductType != VER_NT_WORKSTATION
             ? 1
             : 0;
}

int EnvIsWin2000BeforeSp4() {
  OSVERSIONINFOEXW info;
  if (!VersionEx(&info)) return 0;
  return info.dwMajorVersion == 5 && info.dwMinorVersion == 0 && info.wServicePackMajor < 4 ? 1
                                                                                            : 0;
}

int EnvIsWin2000Sp4() {
  OSVERSIONINFOEXW info;
  if (!VersionEx(&info)) return 0;
  return info.dwMajorVersion == 5 && info.dwMinorVersion == 0 && info.wServicePackMajor == 4 ? 1
                                                                                             : 0;
}

int EnvQueryTerminalServer(HANDLE printer) {
  // Servers and NT 6 decide per driver installation, through the helper library.
  if (EnvIsServerOrNt6() && printer) return AskTseLibrary(printer);
  // Also reached on a server when printer is null. Only the suite mask is compared, and VER_AND
  // requires the terminal bit to be present in the system's own mask.
  OSVERSIONINFOEXW want;
  std::memset(&want, 0, sizeof want);
  want.dwOSVersionInfoSize = sizeof want;
  want.wSuiteMask = VER_SUITE_TERMINAL;
  DWORDLONG condition = VerSetConditionMask(0, VER_SUITENAME, VER_AND);
  return VerifyVersionInfoW(&want, VER_SUITENAME, condition) ? 1 : 0;
}

int EnvIsTerminalServer(HANDLE printer) {
  int32_t cached = s_terminalServer.load();
  if (cached) return cached == 1;
  // A helper library that could not be loaded also ends up here as 2, so it is not tried again
  // until EnvResetOsCaches.
  cached = EnvQueryTerminalServer(printer) ? 1 : 2;
  s_terminalServer.store(cached);
  return cached == 1;
}

int EnvIsUserAdmin(DriverContext* ctx) {
  if (ctx && ctx->work && ctx->work->adminCheck == 0) return 1;
  return EnvCheckAdminAccess();
}

int EnvCheckAdminAccess() {
  // AccessCheck accepts only an impersonation token, so the thread first takes on a copy of the
  // process's own identity.
  BOOL impersonating = ImpersonateSelf(SecurityImpersonation);
  HANDLE token = nullptr;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    token = nullptr;
    // The process token is tried only when the thread has none; after a different error token
    // stays null, the steps below are skipped and the result is 0.
    if (GetLastError() != ERROR_NO_TOKEN ||
        !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
      token = nullptr;
  }
  PSID admins = nullptr;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR sd = nullptr;
  BOOL status = FALSE;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  bool ok = token && AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                              DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins);
  if (ok) {
    // One entry: Administrators may do "read" (1) and "write" (2); only they pass the check.
    DWORD acl_size = GetLengthSid(admins) + 16;
    sd = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
    // The size is exact: 8 bytes of ACL header, 8 of entry header and mask, then the SID. With two
    // subauthorities the SID takes 16 bytes, giving 32.
    acl = static_cast<PACL>(LocalAlloc(LPTR, acl_size));
    // The descriptor must be initialized before its setters run, and AccessCheck needs an owner
    // and a group in it. It stores pointers to acl and admins rather than copies, so both must
    // outlive the check.
    ok = sd && acl && InitializeSecurityDescriptor(sd, SECURITY_DESCRIPTOR_REVISION) &&
         InitializeAcl(acl, acl_size, ACL_REVISION) &&
         AddAccessAllowedAce(acl, ACL_REVISION, 3, admins) &&
         SetSecurityDescriptorDacl(sd, TRUE, acl, FALSE) &&
         SetSecurityDescriptorOwner(sd, admins, FALSE) &&
         SetSecurityDescriptorGroup(sd, admins, FALSE) && IsValidSecurityDescriptor(sd);
  }
  if (ok) {
    // Generic read maps to 1, write to 2, execute to nothing and all to 3, the same bits the entry
    // grants.
    GENERIC_MAPPING mapping = {1, 2, 0, 3};
    // Room for a PRIVILEGE_SET with one entry: two 4-byte fields and 12 bytes for the entry.
    alignas(8) BYTE privileges[20] = {};
    DWORD privileges_size = sizeof privileges;
    DWORD granted = 0;
    // The return value only says whether the check ran; the verdict is in status, which is forced
    // to FALSE on failure.
    if (!AccessCheck(sd, token, 1, &mapping, reinterpret_cast<PPRIVILEGE_SET>(privileges),
                     &privileges_size, &granted, &status))
      status = FALSE;
  }
  // Success and failure both arrive here, so each release depends on what was really obtained.
  if (acl) LocalFree(acl);
  if (sd) LocalFree(sd);
  if (admins) FreeSid(admins);
  if (token) CloseHandle(token);
  if (impersonating) RevertToSelf();
  return status ? 1 : 0;
}

// Call this while no test is running: one already in progress can still store its earlier answer
// after the reset.
void EnvResetOsCaches() {
  s_nt5.store(0);
  s_terminalServer.store(0);
}
