// Operating-system tests: the version tests over GetVersionExW, the terminal-server test (the
// helper library "QX00C150.dll" of the printer's driver directory, or the terminal suite) and
// the administrator test (an access check against a descriptor that only Administrators
// pass). Owns the two process-wide caches (NT 5 or later, terminal server). Never keeps a
// library, token or impersonation past the call that took it.
#pragma once

#include "vxp/system.h"
#include "vxp/types.h"

struct DriverContext;

// The terminal-server helper library and its export.
inline constexpr WCHAR kEnvTseLibraryName[] = u"QX00C150.dll";
inline constexpr char kEnvTseExportName[] = "_IsTSE_WMICOM_VRAX_Printer_Driver";

// Fills a zeroed OSVERSIONINFOW (size 276); the GetVersionExW result.
int EnvGetOsVersionInfo(OSVERSIONINFOW* info);
// Major version 5 or later; cached for the process.
int EnvIsNt5OrLater();
// Major version above 5.
int EnvIsVistaOrLater();
// Platform VER_PLATFORM_WIN32_WINDOWS.
int EnvIsWin9x();
// Major 6 or later, or 5.2 and later of 5.x when the product is not a workstation.
int EnvIsServerOrNt6();
// 5.0 with service pack below 4 / exactly 4.
int EnvIsWin2000BeforeSp4();
int EnvIsWin2000Sp4();

// 1 when the driver runs for a terminal server: on a server or NT 6 with a printer handle,
// the helper library's export answering 1; otherwise the terminal suite of the system.
int EnvQueryTerminalServer(HANDLE printer);
// EnvQueryTerminalServer computed once per process; later calls answer from the cache.
int EnvIsTerminalServer(HANDLE printer);
// 1 when the context skips the administrator check (kEnvModeNoAdminCheck), else
// EnvCheckAdminAccess(); without a context always EnvCheckAdminAccess().
int EnvIsUserAdmin(DriverContext* ctx);
// 1 when the caller's token is a member of the local Administrators group.
int EnvCheckAdminAccess();
// Forgets the process caches (NT 5, terminal server): for a process that switches machines,
// as tests and the host tool do.
void EnvResetOsCaches();
