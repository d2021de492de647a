// The two entries of the print-notification library (ZMPNInf.dll, in the system directory)
// that tell whether the printer can notify the user of a finished or failed job. The library
// is not ours: only these names, types and bits are relied on. Shared by the driver's probe and
// the fake library. Both entries answer 0 on success.
#pragma once

#include "vxp/types.h"

inline constexpr WCHAR kPnLibraryFile[] = u"ZMPNInf.dll";
constexpr char kPnCapabilityName[] = "ZMGetPrintNotificationCapability";
constexpr char kPnValueName[] = "ZMGetPrintNotificationValue";

// What the printer offers; printer is the ANSI name, at most 259 bytes and the terminator.
using PFN_ZMGetPrintNotificationCapability = DWORD (*)(const char* printer, DWORD* mask);
// What the user switched on, for the printer the capability was last asked of.
using PFN_ZMGetPrintNotificationValue = DWORD (*)(DWORD* mask);

// The same bits in both masks.
constexpr DWORD kPnJobComplete = 0x1;
constexpr DWORD kPnJobError = 0x2;
