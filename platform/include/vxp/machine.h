// The stand-in machine: one Linux folder that holds the drives, the registry, the spooler and
// machine.ini. These calls are the platform's own (no Windows counterpart): hosts and tests use
// them to make and choose a machine.
#pragma once

#include "vxp/types.h"

// Makes (or completes) a machine at a Linux folder: the folders of drive C:, the Windows and
// system folders, the spooler's driver folder and a default machine.ini. Keeps what exists.
// Returns TRUE, or FALSE with the last error set.
VXP_API BOOL VxpCreateMachine(const char* linux_root);
// Chooses the machine for this process; null goes back to $VRAX_MACHINE.
VXP_API void VxpSetMachineRoot(const char* linux_root);
// A read scope on the calling thread (nestable): inside it the platform looks at each of its
// stored files once, so one driver operation sees one state of the machine; another process's
// change is seen after the outermost end; every write of this process is seen at once.
VXP_API void VxpBeginReadScope(void);
VXP_API void VxpEndReadScope(void);
// Copies the Linux folder of the current machine; returns its length, 0 when there is none.
VXP_API DWORD VxpGetMachineRoot(char* buffer, DWORD capacity);
// Sets one value of [Machine] in machine.ini (tests switch user, administrator, clock...).
VXP_API BOOL VxpSetMachineValue(const char* key, const char* value);
// Maps a Windows path of the current machine to its Linux path; returns the length needed
// (including the terminator) or 0 with the last error set.
VXP_API DWORD VxpMapPath(LPCWSTR windows_path, char* buffer, DWORD capacity);

// machine.ini keys of [Machine], with their defaults.
#define VXP_MACHINE_INI "machine.ini"
// OSMajorVersion=5 OSMinorVersion=2 OSBuildNumber=3790 ServicePackMajor=2 ProductType=1
// CSDVersion=Service Pack 2 ANSICodePage=1252 OEMCodePage=437 LCID=1033 UserName=user
// ComputerName=VRAXHOST Administrator=1 TerminalServer=0 FixedTime=(empty: real clock)
// TickCount=(empty: real) TickStep=0
