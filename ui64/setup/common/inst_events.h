// The printer's install events and the per-user check that follows them: setting a printer up
// for an initialise, connection or first-default event, following a rename, and the copies of
// the settings ini (the machine's copy in the data folder, the user's in the per-user folder,
// a connection's in its client folder) kept in step with the driver that set them up.
// Declarations and constants only. Bodies: inst_resync.cpp (the check, the copies, the stamp),
// inst_time.cpp (pure time and version helpers), inst_initialize.cpp (the install steps),
// inst_event.cpp (the event callers' contract) and inst_rename.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ui64/setup/common/inst_install.h"
#include "ui64/setup/common/inst_services.h"
#include "vxp/types.h"

struct DriverContext;
struct PRINTER_INFO_2W;

// ---- Install types (the event that asks for the install) ----
constexpr int kInstTypeFirstDefault = 0;     // the first default device mode of the printer
constexpr int kInstTypeInitialize = 1;       // printer initialised, or an older-major conversion
constexpr int kInstTypeConnection = 2;       // connection added; a client folder without version
constexpr int kInstTypeBatchConversion = 5;  // conversion with batch settings: 0 with device load
constexpr int kInstTypeUpgrade = 6;          // per-user copy of an older driver: 1, upgrade mark
constexpr int kInstTypeClient = 7;           // connection not batch-installed: 2, client mark

// Mode words of the contexts made here (all with the creation flag kEnvFlagUi).
constexpr uint16_t kInstContextMode = 0x300;         // no mutex, no administrator check
constexpr uint16_t kInstRefreshContextMode = 0x200;  // the connection refresh: no admin check

// ---- The user's copy of the settings ini (InstCheckUserCopyState) ----
constexpr uint16_t kInstCopyCurrent = 0;      // nothing to do
constexpr uint16_t kInstCopyMissing = 1;      // no per-user copy: make one
constexpr uint16_t kInstCopyRefresh = 2;      // made by an older driver: refresh the lists
constexpr uint16_t kInstCopyRebuild = 3;      // the machine's copy is newer: rebuild
constexpr uint16_t kInstCopyNoUserTime = 4;   // the user's copy has no install time

// ---- The install stamp (InstWriteInstallStamp) ----
// Targets: the machine's settings ini, the user's, or the machine's first install.
constexpr int16_t kInstStampMachine = 0;
constexpr int16_t kInstStampUser = 1;
constexpr int16_t kInstStampMachineFirst = 2;
// "DrvInstType" values the callers choose: 1, 2 or 3.
constexpr uint16_t kInstStampTypeInstall = 1;

// ---- Values ----
constexpr uint32_t kInstDefaultFilesResync = kInstKeepExisting;  // InstCopyDefaultFiles flag
constexpr UINT kInstMissingVersion = 65535;      // default of "VstVersion" reads
constexpr size_t kInstTimeChars = 14;            // "YYYYMMDDhhmmss"
// Year, month, day, hour, minute, second of the local time.
inline constexpr WCHAR kInstTimeFormat[] = u"%04d%02d%02d%02d%02d%02d";
constexpr size_t kInstRenameSectionChars = 30720;  // section buffer of the rename's copy
constexpr size_t kInstNameChars = 261;             // a printer name with its terminator
inline constexpr WCHAR kInstJobMergeFolder[] = u"VMP";      // "DrvDefJobMergePath"
inline constexpr WCHAR kInstPreviewFolder[] = u"PREVIEW";   // "DrvDefPreviewPath"
// A printer name holding this stamps the machine target, never the first install.
inline constexpr WCHAR kInstClientNameMarker[] = u"\\Client";

// PgIsFeatureSupported kinds asked during the install.
constexpr int kInstFeatureNotify = 1;   // the print-notification probe
constexpr int kInstFeatureLocks = 2;    // the administrator locks

// Job-information kind masks of the install.
constexpr uint32_t kInstJcMaskIdentity = kPlgJcMaskDriverIdentity;      // 256-258, written once
constexpr uint32_t kInstJcMaskConnectionReset = kPlgJcMaskJobIdentity;  // a connection's reset
constexpr uint32_t kInstJcMaskClear = kPlgJcMaskDefaults;               // cleared for 0 and 1

// The administrator lock groups written at the end of the install.
inline constexpr WCHAR kInstLockGroup0[] = u"vdmLock000InfoBit";   // items 10418-10425
inline constexpr WCHAR kInstLockGroup1[] = u"vdmLock001InfoBit";   // items 10426-10433
constexpr uint32_t kInstLockGroup0First = 10418;
constexpr uint32_t kInstLockGroup0Last = 10425;
constexpr uint32_t kInstLockGroup1First = 10426;
constexpr uint32_t kInstLockGroup1Last = 10433;

// ---- Settings-ini keys (the printer's section; "VstVersion" is kStgVstVersionKey) ----
inline constexpr WCHAR kInstVersionKey[] = u"DrvInstVersion";
inline constexpr WCHAR kInstTimeKey[] = u"DrvInstTime";
inline constexpr WCHAR kInstFirstTimeKey[] = u"DrvFirstInstTime";
inline constexpr WCHAR kInstTypeKey[] = u"DrvInstType";
inline constexpr WCHAR kInstJobMergePathKey[] = u"DrvDefJobMergePath";
inline constexpr WCHAR kInstPreviewPathKey[] = u"DrvDefPreviewPath";
inline constexpr WCHAR kInstPackInstallDoneKey[] = u"PackInstallDone";

// ---- The install check (inst_resync.cpp) ----
// Results are 1/0 unless said otherwise.
// The check every UI entry point makes before it builds its context:
// InstResyncSettingsCopies(printer, 1, nullptr).
int InstResyncAtEntry(HANDLE printer);
// Brings the user's and the client folder's copies of the settings ini in step with the
// machine's; mode bit 0 adds the connection step. info: the caller's printer record (null:
// read here).
int InstResyncSettingsCopies(HANDLE printer, int mode, PRINTER_INFO_2W* info);
// The state of the user's copy (kInstCopy*) for the printer handle.
int InstQueryUserCopyState(HANDLE printer, uint16_t* state);
// The same, reading the printer record and freeing it.
int InstGetUserCopyStateForHandle(HANDLE printer, uint16_t* state);
int InstGetUserCopyState(HANDLE printer, uint16_t* state, PRINTER_INFO_2W* info);
// Sets *state; 1 when set, 0 without a place to put it.
int InstCheckUserCopyState(HANDLE printer, uint16_t* state, PRINTER_INFO_2W* info);
// Makes the user's copy from the machine's.
int InstCreateUserSettingsCopy(HANDLE printer);
// Acts on state kInstCopyRefresh, kInstCopyRebuild or kInstCopyNoUserTime.
int InstUpdateUserSettingsCopy(HANDLE printer, uint16_t state);
// A connection's client data folder ("_VRAXDirectoryClient") and its copy.
int InstResyncClientFolderCopy(HANDLE printer, PRINTER_INFO_2W* info);
int InstResyncClientDataFolder(HANDLE printer, const WCHAR* ini_path, const WCHAR* name);
// Writes "DrvInstType", "DrvInstVersion" and, on a terminal server, the install times into
// the settings ini of target (kInstStamp*).
int InstWriteInstallStamp(HANDLE printer, uint16_t type, int16_t target);
// Writes "DrvDefJobMergePath" and "DrvDefPreviewPath" below the per-user folder.
int InstWriteUserDefaultPaths(HANDLE printer);
// True when the lock-default data is wanted: the locks feature is on and the context's lock
// items ask for it.
bool LockDefaultsWanted(DriverContext* ctx);

// ---- Install times and driver versions (inst_time.cpp, pure) ----
// 1 and *out (a file-time count) when text starts with 14 digits of a valid local time
// (anything after them is ignored); 0 for anything else.
int InstParseInstallTime(const WCHAR* text, uint64_t* out);
// 1 when the copy's driver version ("major.minor") is older than the driver's, or when either
// cannot be read.
int InstIsOlderDriverVersion(const WCHAR* copy_version, const WCHAR* driver_version);
// The 14 digits of t and a terminator; 1 when written.
int InstFormatInstallTime(const SYSTEMTIME& t, WCHAR out[kInstTimeChars + 1]);

// ---- The install (inst_initialize.cpp) ----
// InstInitializePrinter's result: no context could be built, done, or 100 + the first step that
// failed (the later steps that do not depend on it still ran; nothing is undone).
enum InstInitResult : int {
  kInstInitNoContext = 0,
  kInstInitDone = 1,
  kInstInitFailedDataFolder = 103,
  kInstInitFailedCustomFuncs = 104,
  kInstInitFailedHelpFile = 109,
  kInstInitFailedLists = 111,
  kInstInitFailedIdentity = 112,
  kInstInitFailedBidiSection = 113,
  kInstInitFailedDefaultFiles = 114,
  kInstInitFailedDeviceItems = 117,
  kInstInitFailedLogFile = 118,
  kInstInitFailedDevmode = 119,
  kInstInitFailedLockGroups = 122,
  kInstInitFailedSettingsBundle = 143,   // the driver's default bundle after the batch route
};
// Sets the printer up for the install type (kInstType*); buffer receives the default device
// mode for the first-default types. An InstInitResult.
int InstInitializePrinter(HANDLE printer, DEVMODEW* buffer, int type);

// ---- The event callers' contract (inst_event.cpp) ----
// The stamp an install event writes after the install: type, target, and whether it is written
// also when the install failed.
struct InstEventStamp {
  uint16_t type;
  int16_t target;
  bool evenOnFailure;
};
// Runs the install inside the install-event scope (under the global mutex when hold_mutex),
// then writes the stamp when the install was done or the stamp asks for it. The install's
// result (InstInitResult).
int InstRunInstallEvent(HANDLE printer, DEVMODEW* buffer, int install_type, InstEventStamp stamp,
                        bool hold_mutex);

// ---- Renames (inst_rename.cpp) ----
// Follows a rename of the printer: moves its printer data, settings-ini sections and name
// stamp to the new name. 1 when renamed; 0 when there was nothing to do or the stamp failed.
int InstSyncRenamedPrinter(DriverContext* ctx);
// 1 when the printer's "ClientName" data can be read and is not empty (made by the spooler for
// a remote client: a rename is never followed).
int InstIsClientNamePrinter(DriverContext* ctx);
