// User codes: the account code the printer counts pages by, found for a context either in the
// printer data of a printer whose code a print server manages, or in the user-code ini of the
// data folder, which also remembers the most recently used code of any printer. The store that
// would keep that ini in step with the device mode is switched off in every library: its entry
// points answer at once. Never logs or prints a code.
#pragma once

#include "vxp/types.h"

struct DriverContext;

// The user-code ini in the data folder, one section per printer.
inline constexpr WCHAR kStgUserCodeIni[] = u"QX00C170.ini";
// Keys of a printer's section: the switch ("%d"; empty or missing = no entry yet), the code,
// and 1 when a non-empty code was stored.
inline constexpr WCHAR kStgUserCodeKey[] = u"UserCode";
inline constexpr WCHAR kStgUserCodeStringKey[] = u"UserCodeString";
inline constexpr WCHAR kStgUserCodeFixKey[] = u"UserCodeFIX";
// The section and key of the most recently used code of any printer.
inline constexpr WCHAR kStgUserCodeMruSection[] = u"NORVANE UserCode";
inline constexpr WCHAR kStgUserCodeMruKey[] = u"MRUUserCode";

// Printer data of a printer whose code a server manages: "ServerUse" (1 byte, non-zero = take
// the code from printer data), "UserCodeUse" (1 byte) and "UserCode" (9 bytes of ANSI text).
inline constexpr WCHAR kStgServerUseValue[] = u"ServerUse";
inline constexpr WCHAR kStgUserCodeUseValue[] = u"UserCodeUse";
inline constexpr WCHAR kStgUserCodeValue[] = u"UserCode";
// Bytes of the "UserCode" value and of the code items: 8 characters and a terminator.
inline constexpr DWORD kStgUserCodeBytes = 9;

// 0 for a printer reached through a print server. With a non-zero "ServerUse" the switch and
// the code come from printer data (unreadable values count as 0 / empty) and the answer is 1;
// otherwise StgLoadUserCodeFromIni's answer.
int StgReadPrinterUserCode(DriverContext* ctx);
// Sets vdmLogCodeUse, vdmLogCode, vdmDllLogCode and vdmUserCodeFIX from the printer's section of
// the user-code ini, giving a printer without an entry the last used code (switch 0) and
// creating the file when missing. 1, or 0 (nothing changed) when the path cannot be built.
int StgLoadUserCodeFromIni(DriverContext* ctx);

// The user-code store's entry points; the store is off, so each answers at once: 1, 1, 0, 0.
int StgInitUserCodeStore(DriverContext* ctx);
int StgUpdateUserCode(DriverContext* ctx);
int StgApplyProviderUserCode(DriverContext* ctx);
int StgSaveUserCodeStore(DriverContext* ctx);
