// Creation of the shared data folder and its access rights: the folder is made hidden, owned
// by the local Administrators group and opened to Everyone by one inheritable full-access
// entry; the same descriptors can be applied to what the folder holds; the default folder can
// be removed with its contents. Owns no state. Never follows a link out of a folder it
// secures or empties, and never deletes anything when a folder cannot be listed.
#pragma once

#include "vxp/security.h"
#include "vxp/types.h"

struct DriverContext;

// Entry flags of the apply operations.
constexpr DWORD kEnvApplySelfOnly = 1;      // the path itself only
constexpr DWORD kEnvApplySubfolders = 2;    // also set the descriptor on subfolders
constexpr DWORD kEnvApplyDescend = 4;       // descend into subfolders

// The access mask and inheritance flags of the Everyone entry.
constexpr DWORD kEnvEveryoneAccess = 0x1F01FF;  // FILE_ALL_ACCESS
constexpr BYTE kEnvEveryoneAceFlags = 3;        // object and container inherit

// EnvCreateSharedDataFolder(the context's printer handle).
int EnvCreateContextDataFolder(DriverContext* ctx);
// Makes the printer's shared data folder (an existing one counts), hidden, owned by
// Administrators, with the Everyone entry on the folder itself; 1 when the folder exists.
int EnvCreateSharedDataFolder(HANDLE printer);
// Windows 5 and later: EnvSecureSharedDataFolder; before: opens the bidirectional
// information file of the data folder to everyone.
void EnvSecureDataFolder(DriverContext* ctx);
void EnvSecureDataFolderLegacy(DriverContext* ctx);
// Owner and Everyone entry on the folder and every file directly in it (subfolders
// untouched); 1 when the Everyone descriptor was built and applied.
int EnvSecureSharedDataFolder(HANDLE printer);
// Sets the descriptor on path and, unless kEnvApplySelfOnly, on its entries; 1 when the
// descriptor was built (the results of setting it are not checked).
int EnvSetEveryoneFullAccess(const WCHAR* path, DWORD entryFlags);
int EnvSetAdministratorsOwner(const WCHAR* path, DWORD entryFlags);
// A descriptor with one DACL entry: Everyone, kEnvEveryoneAccess, kEnvEveryoneAceFlags; null
// on failure. Freed with EnvFreeSecurityDescriptor (null does nothing).
PSECURITY_DESCRIPTOR EnvBuildEveryoneFullAccessSD();
void EnvFreeSecurityDescriptor(PSECURITY_DESCRIPTOR sd);
// A descriptor whose owner is BUILTIN\Administrators; null on failure. Freed with
// EnvFreeOwnerSecurityDescriptor (null does nothing).
PSECURITY_DESCRIPTOR EnvBuildAdministratorsOwnerSD();
void EnvFreeOwnerSecurityDescriptor(PSECURITY_DESCRIPTOR sd);
// Sets sd (the parts named by info) on the files of folder; subfolders by the entry flags.
// Links are never followed.
void EnvApplySecurityToFolderEntries(const WCHAR* folder, PSECURITY_DESCRIPTOR sd,
                                     DWORD entryFlags, SECURITY_INFORMATION info);
// Deletes everything below the default shared data folder and removes it; 1 when removed.
int EnvRemoveDefaultDataFolder();
// Takes what one printer left in the default shared data folder out of it, when its data now
// lives elsewhere: its sections of the settings, information and install-defaults inis, the
// files its lists name directly in that folder and no other printer lists, and its mirror
// folder; the folder itself only when nothing else is left in it. Does nothing (1) when the
// printer's shared data folder is the default one. 1 when done, 0 when the folders cannot be
// named.
int EnvRemovePrinterFromDefaultDataFolder(const WCHAR* printer_name, DriverContext* ctx);
// Deletes the files of folder and, depth first, its subfolders; a link is removed itself,
// never followed. 1 when the folder could be listed.
int EnvDeleteFolderContents(const WCHAR* folder);
