// The print spooler of the stand-in machine: printers, drivers, forms, printer data, jobs and
// print-server connections, with the records and constants the driver compares. Every sized
// query keeps the two-call protocol; records carry their 64-bit layouts and are checked here.
// Never reorder a member of a record.
#pragma once

#include "vxp/errors.h"
#include "vxp/registry.h"  // value types of printer data
#include "vxp/rights.h"
#include "vxp/types.h"

// ---- Error codes of the spooler (beside errors.h) ----
#ifndef ERROR_UNKNOWN_PORT
#define ERROR_UNKNOWN_PORT 1796L
#endif
#ifndef ERROR_PRINTER_DELETED
#define ERROR_PRINTER_DELETED 1905L
#endif
#ifndef ERROR_SPL_NO_STARTDOC
#define ERROR_SPL_NO_STARTDOC 3004L
#endif
#ifndef ERROR_PRINTER_NOT_FOUND
#define ERROR_PRINTER_NOT_FOUND 3012L
#endif


// ---- Access rights ----

#define SERVER_ACCESS_ADMINISTER 0x00000001u
#define SERVER_ACCESS_ENUMERATE 0x00000002u
#define PRINTER_ACCESS_ADMINISTER 0x00000004u
#define PRINTER_ACCESS_USE 0x00000008u
#define JOB_ACCESS_ADMINISTER 0x00000010u
#define JOB_ACCESS_READ 0x00000020u
#define PRINTER_ACCESS_MANAGE_LIMITED 0x00000040u
#define SERVER_ALL_ACCESS \
  (STANDARD_RIGHTS_REQUIRED | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE)
#define SERVER_READ (STANDARD_RIGHTS_READ | SERVER_ACCESS_ENUMERATE)
#define SERVER_WRITE (STANDARD_RIGHTS_WRITE | SERVER_ACCESS_ADMINISTER | SERVER_ACCESS_ENUMERATE)
#define SERVER_EXECUTE (STANDARD_RIGHTS_EXECUTE | SERVER_ACCESS_ENUMERATE)
#define PRINTER_ALL_ACCESS \
  (STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)
#define PRINTER_READ (STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE)
#define PRINTER_WRITE (STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE)
#define PRINTER_EXECUTE (STANDARD_RIGHTS_EXECUTE | PRINTER_ACCESS_USE)
#define JOB_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | JOB_ACCESS_ADMINISTER | JOB_ACCESS_READ)

// ---- Printer attributes, status and controls ----
#define PRINTER_ATTRIBUTE_QUEUED 0x00000001u
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002u
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004u
#define PRINTER_ATTRIBUTE_SHARED 0x00000008u
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010u
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020u
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040u
#define PRINTER_ATTRIBUTE_ENABLE_DEVQ 0x00000080u
#define PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS 0x00000100u
#define PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST 0x00000200u
#define PRINTER_ATTRIBUTE_WORK_OFFLINE 0x00000400u
#define PRINTER_ATTRIBUTE_ENABLE_BIDI 0x00000800u
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000u
#define PRINTER_ATTRIBUTE_PUBLISHED 0x00002000u
#define PRINTER_ATTRIBUTE_FAX 0x00004000u
#define PRINTER_ATTRIBUTE_TS 0x00008000u

#define PRINTER_STATUS_PAUSED 0x00000001u
#define PRINTER_STATUS_ERROR 0x00000002u
#define PRINTER_STATUS_PENDING_DELETION 0x00000004u
#define PRINTER_STATUS_PAPER_JAM 0x00000008u
#define PRINTER_STATUS_PAPER_OUT 0x00000010u
#define PRINTER_STATUS_MANUAL_FEED 0x00000020u
#define PRINTER_STATUS_PAPER_PROBLEM 0x00000040u
#define PRINTER_STATUS_OFFLINE 0x00000080u
#define PRINTER_STATUS_IO_ACTIVE 0x00000100u
#define PRINTER_STATUS_BUSY 0x00000200u
#define PRINTER_STATUS_PRINTING 0x00000400u
#define PRINTER_STATUS_OUTPUT_BIN_FULL 0x00000800u
#define PRINTER_STATUS_NOT_AVAILABLE 0x00001000u
#define PRINTER_STATUS_WAITING 0x00002000u
#define PRINTER_STATUS_PROCESSING 0x00004000u
#define PRINTER_STATUS_INITIALIZING 0x00008000u
#define PRINTER_STATUS_WARMING_UP 0x00010000u
#define PRINTER_STATUS_TONER_LOW 0x00020000u
#define PRINTER_STATUS_NO_TONER 0x00040000u
#define PRINTER_STATUS_PAGE_PUNT 0x00080000u
#define PRINTER_STATUS_USER_INTERVENTION 0x00100000u
#define PRINTER_STATUS_OUT_OF_MEMORY 0x00200000u
#define PRINTER_STATUS_DOOR_OPEN 0x00400000u
#define PRINTER_STATUS_SERVER_UNKNOWN 0x00800000u
#define PRINTER_STATUS_POWER_SAVE 0x01000000u

#define PRINTER_CONTROL_PAUSE 1u
#define PRINTER_CONTROL_RESUME 2u
#define PRINTER_CONTROL_PURGE 3u
#define PRINTER_CONTROL_SET_STATUS 4u

#define PRINTER_ENUM_DEFAULT 0x00000001u
#define PRINTER_ENUM_LOCAL 0x00000002u
#define PRINTER_ENUM_CONNECTIONS 0x00000004u
#define PRINTER_ENUM_FAVORITE 0x00000004u
#define PRINTER_ENUM_NAME 0x00000008u
#define PRINTER_ENUM_REMOTE 0x00000010u
#define PRINTER_ENUM_SHARED 0x00000020u
#define PRINTER_ENUM_NETWORK 0x00000040u
#define PRINTER_ENUM_EXPAND 0x00004000u
#define PRINTER_ENUM_CONTAINER 0x00008000u
#define PRINTER_ENUM_ICON1 0x00010000u
#define PRINTER_ENUM_ICON8 0x00800000u

// SetPrinterW level 7 actions; GetPrinterW level 7 answers PUBLISH or UNPUBLISH.
#define DSPRINT_PUBLISH 0x00000001u
#define DSPRINT_UPDATE 0x00000002u
#define DSPRINT_UNPUBLISH 0x00000004u
#define DSPRINT_REPUBLISH 0x00000008u
#define DSPRINT_PENDING 0x80000000u

// AddPrinterDriverExW copy flags (accepted; files are always taken as described there).
#define APD_STRICT_UPGRADE 0x00000001u
#define APD_STRICT_DOWNGRADE 0x00000002u
#define APD_COPY_ALL_FILES 0x00000004u
#define APD_COPY_NEW_FILES 0x00000008u
#define APD_COPY_FROM_DIRECTORY 0x00000010u

#define FORM_USER 0x00000000u
#define FORM_BUILTIN 0x00000001u
#define FORM_PRINTER 0x00000002u

#define JOB_STATUS_PAUSED 0x00000001u
#define JOB_STATUS_ERROR 0x00000002u
#define JOB_STATUS_DELETING 0x00000004u
#define JOB_STATUS_SPOOLING 0x00000008u
#define JOB_STATUS_PRINTING 0x00000010u
#define JOB_STATUS_OFFLINE 0x00000020u
#define JOB_STATUS_PAPEROUT 0x00000040u
#define JOB_STATUS_PRINTED 0x00000080u
#define JOB_STATUS_DELETED 0x00000100u
#define JOB_STATUS_BLOCKED_DEVQ 0x00000200u
#define JOB_STATUS_USER_INTERVENTION 0x00000400u
#define JOB_STATUS_RESTART 0x00000800u
#define JOB_STATUS_COMPLETE 0x00001000u
#define DEF_PRIORITY 1u
#define MIN_PRIORITY 1u
#define MAX_PRIORITY 99u

// The environment this machine runs and the version folder of its drivers.
#define VXP_SPOOL_ENVIRONMENT u"Windows x64"

// ---- Records (64-bit layouts) ----
struct PRINTER_INFO_1W {
  DWORD Flags;          //  0
  LPWSTR pDescription;  //  8
  LPWSTR pName;         // 16
  LPWSTR pComment;      // 24
};
using PPRINTER_INFO_1W = PRINTER_INFO_1W*;
using LPPRINTER_INFO_1W = PRINTER_INFO_1W*;
VXP_CHECK_SIZE(PRINTER_INFO_1W, 32);
VXP_CHECK_OFFSET(PRINTER_INFO_1W, pDescription, 8);
VXP_CHECK_OFFSET(PRINTER_INFO_1W, pComment, 24);

struct PRINTER_INFO_2W {
  LPWSTR pServerName;         //   0 null for a local printer, "\\SERVER" for a connection
  LPWSTR pPrinterName;        //   8
  LPWSTR pShareName;          //  16
  LPWSTR pPortName;           //  24
  LPWSTR pDriverName;         //  32
  LPWSTR pComment;            //  40
  LPWSTR pLocation;           //  48
  LPDEVMODEW pDevMode;        //  56 the printer's default device mode
  LPWSTR pSepFile;            //  64
  LPWSTR pPrintProcessor;     //  72
  LPWSTR pDatatype;           //  80
  LPWSTR pParameters;         //  88
  PVOID pSecurityDescriptor;  //  96
  DWORD Attributes;           // 104
  DWORD Priority;             // 108
  DWORD DefaultPriority;      // 112
  DWORD StartTime;            // 116
  DWORD UntilTime;            // 120
  DWORD Status;               // 124
  DWORD cJobs;                // 128
  DWORD AveragePPM;           // 132
};
using PPRINTER_INFO_2W = PRINTER_INFO_2W*;
using LPPRINTER_INFO_2W = PRINTER_INFO_2W*;
VXP_CHECK_SIZE(PRINTER_INFO_2W, 136);
VXP_CHECK_OFFSET(PRINTER_INFO_2W, pDriverName, 32);
VXP_CHECK_OFFSET(PRINTER_INFO_2W, pDevMode, 56);
VXP_CHECK_OFFSET(PRINTER_INFO_2W, pSecurityDescriptor, 96);
VXP_CHECK_OFFSET(PRINTER_INFO_2W, Attributes, 104);
VXP_CHECK_OFFSET(PRINTER_INFO_2W, Status, 124);
VXP_CHECK_OFFSET(PRINTER_INFO_2W, AveragePPM, 132);

struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;  //  0
  LPWSTR pServerName;   //  8
  DWORD Attributes;     // 16
};
using PPRINTER_INFO_4W = PRINTER_INFO_4W*;
VXP_CHECK_SIZE(PRINTER_INFO_4W, 24);
VXP_CHECK_OFFSET(PRINTER_INFO_4W, Attributes, 16);

struct PRINTER_INFO_5W {
  LPWSTR pPrinterName;             //  0
  LPWSTR pPortName;                //  8
  DWORD Attributes;                // 16
  DWORD DeviceNotSelectedTimeout;  // 20
  DWORD TransmissionRetryTimeout;  // 24
};
using PPRINTER_INFO_5W = PRINTER_INFO_5W*;
VXP_CHECK_SIZE(PRINTER_INFO_5W, 32);
VXP_CHECK_OFFSET(PRINTER_INFO_5W, TransmissionRetryTimeout, 24);

struct PRINTER_INFO_7W {
  LPWSTR pszObjectGUID;  // 0 null while not published
  DWORD dwAction;        // 8 DSPRINT_*
};
using PPRINTER_INFO_7W = PRINTER_INFO_7W*;
VXP_CHECK_SIZE(PRINTER_INFO_7W, 16);
VXP_CHECK_OFFSET(PRINTER_INFO_7W, dwAction, 8);

// Level 8: the printer's global default device mode, set by an administrator for every user.
struct PRINTER_INFO_8W {
  DEVMODEW* pDevMode;  // 0
};
VXP_CHECK_SIZE(PRINTER_INFO_8W, 8);

// Level 9: the calling user's own default device mode (null when the user has none).
struct PRINTER_INFO_9W {
  DEVMODEW* pDevMode;  // 0
};
VXP_CHECK_SIZE(PRINTER_INFO_9W, 8);

struct DRIVER_INFO_1W {
  LPWSTR pName;  // 0
};
VXP_CHECK_SIZE(DRIVER_INFO_1W, 8);

struct DRIVER_INFO_2W {
  DWORD cVersion;       //  0 3 for the drivers of this machine
  LPWSTR pName;         //  8
  LPWSTR pEnvironment;  // 16
  LPWSTR pDriverPath;   // 24
  LPWSTR pDataFile;     // 32
  LPWSTR pConfigFile;   // 40
};
using PDRIVER_INFO_2W = DRIVER_INFO_2W*;
VXP_CHECK_SIZE(DRIVER_INFO_2W, 48);
VXP_CHECK_OFFSET(DRIVER_INFO_2W, pName, 8);
VXP_CHECK_OFFSET(DRIVER_INFO_2W, pConfigFile, 40);

struct DRIVER_INFO_3W {
  DWORD cVersion;           //  0
  LPWSTR pName;             //  8
  LPWSTR pEnvironment;      // 16
  LPWSTR pDriverPath;       // 24
  LPWSTR pDataFile;         // 32
  LPWSTR pConfigFile;       // 40
  LPWSTR pHelpFile;         // 48
  LPWSTR pDependentFiles;   // 56 multi-string: names, each null-terminated, then a null
  LPWSTR pMonitorName;      // 64
  LPWSTR pDefaultDataType;  // 72
};
using PDRIVER_INFO_3W = DRIVER_INFO_3W*;
using LPDRIVER_INFO_3W = DRIVER_INFO_3W*;
VXP_CHECK_SIZE(DRIVER_INFO_3W, 80);
VXP_CHECK_OFFSET(DRIVER_INFO_3W, pHelpFile, 48);
VXP_CHECK_OFFSET(DRIVER_INFO_3W, pDependentFiles, 56);
VXP_CHECK_OFFSET(DRIVER_INFO_3W, pDefaultDataType, 72);

// Sizes in thousandths of a millimetre.
struct FORM_INFO_1W {
  DWORD Flags;          //  0 FORM_*
  LPWSTR pName;         //  8
  SIZEL Size;           // 16
  RECTL ImageableArea;  // 24
};
using PFORM_INFO_1W = FORM_INFO_1W*;
VXP_CHECK_SIZE(FORM_INFO_1W, 40);
VXP_CHECK_OFFSET(FORM_INFO_1W, pName, 8);
VXP_CHECK_OFFSET(FORM_INFO_1W, Size, 16);
VXP_CHECK_OFFSET(FORM_INFO_1W, ImageableArea, 24);

struct JOB_INFO_1W {
  DWORD JobId;           //  0
  LPWSTR pPrinterName;   //  8
  LPWSTR pMachineName;   // 16
  LPWSTR pUserName;      // 24
  LPWSTR pDocument;      // 32
  LPWSTR pDatatype;      // 40
  LPWSTR pStatus;        // 48
  DWORD Status;          // 56
  DWORD Priority;        // 60
  DWORD Position;        // 64
  DWORD TotalPages;      // 68
  DWORD PagesPrinted;    // 72
  SYSTEMTIME Submitted;  // 76
};
using PJOB_INFO_1W = JOB_INFO_1W*;
VXP_CHECK_SIZE(JOB_INFO_1W, 96);
VXP_CHECK_OFFSET(JOB_INFO_1W, pStatus, 48);
VXP_CHECK_OFFSET(JOB_INFO_1W, Status, 56);
VXP_CHECK_OFFSET(JOB_INFO_1W, Submitted, 76);

struct JOB_INFO_2W {
  DWORD JobId;                //   0
  LPWSTR pPrinterName;        //   8
  LPWSTR pMachineName;        //  16
  LPWSTR pUserName;           //  24
  LPWSTR pDocument;           //  32
  LPWSTR pNotifyName;         //  40
  LPWSTR pDatatype;           //  48
  LPWSTR pPrintProcessor;     //  56
  LPWSTR pParameters;         //  64
  LPWSTR pDriverName;         //  72
  LPDEVMODEW pDevMode;        //  80
  LPWSTR pStatus;             //  88
  PVOID pSecurityDescriptor;  //  96
  DWORD Status;               // 104
  DWORD Priority;             // 108
  DWORD Position;             // 112
  DWORD StartTime;            // 116
  DWORD UntilTime;            // 120
  DWORD TotalPages;           // 124
  DWORD Size;                 // 128
  SYSTEMTIME Submitted;       // 132
  DWORD Time;                 // 148
  DWORD PagesPrinted;         // 152
};
using PJOB_INFO_2W = JOB_INFO_2W*;
VXP_CHECK_SIZE(JOB_INFO_2W, 160);
VXP_CHECK_OFFSET(JOB_INFO_2W, pDevMode, 80);
VXP_CHECK_OFFSET(JOB_INFO_2W, Status, 104);
VXP_CHECK_OFFSET(JOB_INFO_2W, Size, 128);
VXP_CHECK_OFFSET(JOB_INFO_2W, Submitted, 132);
VXP_CHECK_OFFSET(JOB_INFO_2W, Time, 148);
VXP_CHECK_OFFSET(JOB_INFO_2W, PagesPrinted, 152);

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;           //  0
  LPDEVMODEW pDevMode;        //  8
  ACCESS_MASK DesiredAccess;  // 16 0 means PRINTER_ACCESS_USE
};
using PPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;
using LPPRINTER_DEFAULTSW = PRINTER_DEFAULTSW*;
VXP_CHECK_SIZE(PRINTER_DEFAULTSW, 24);
VXP_CHECK_OFFSET(PRINTER_DEFAULTSW, DesiredAccess, 16);

struct DOC_INFO_1W {
  LPWSTR pDocName;     //  0
  LPWSTR pOutputFile;  //  8
  LPWSTR pDatatype;    // 16
};
using PDOC_INFO_1W = DOC_INFO_1W*;
VXP_CHECK_SIZE(DOC_INFO_1W, 24);

// ---- Drivers ----
// Level 2 or 3. Files given by base name are taken from the driver directory; files given by a
// full path elsewhere are copied into the version folder "3" of the driver directory. Adding a
// driver of an existing name replaces its record. Needs Administrator=1.
VXP_API BOOL AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo);
VXP_API BOOL AddPrinterDriverExW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo,
                                 DWORD dwFileCopyFlags);
// Level 1: "C:\WINDOWS\system32\spool\drivers\x64" (environment null or "Windows x64").
VXP_API BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level,
                                        LPBYTE pDriverDirectory, DWORD cbBuf, LPDWORD pcbNeeded);
// Levels 1, 2, 3 of the printer's driver; paths are full paths in the version folder.
VXP_API BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level,
                               LPBYTE pDriverInfo, DWORD cbBuf, LPDWORD pcbNeeded);

// ---- Printers ----
// Level 2 on the local machine (pName null); the handle has PRINTER_ALL_ACCESS.
VXP_API HANDLE AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter);
VXP_API BOOL DeletePrinter(HANDLE hPrinter);
// pPrinterName: a local printer, "\\SERVER\Name" (a printer of a print server), or null /
// "\\SERVER" for a server handle.
VXP_API BOOL OpenPrinterW(LPWSTR pPrinterName, LPHANDLE phPrinter, LPPRINTER_DEFAULTSW pDefault);
VXP_API BOOL ClosePrinter(HANDLE hPrinter);
// Levels 1, 2, 4, 5, 7, 8, 9. Device modes and strings point into the caller's buffer.
// Level 8 gives the global default device mode, level 9 the calling user's own (null when the
// user has none), level 2 the user's own when there is one, else the global one. A user's own
// device mode written for an earlier installation of the printer's driver is first converted
// by the driver (DrvConvertDevMode CDM_CONVERT) and kept so; one the driver refuses to convert
// is handed out as it was.
VXP_API BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf,
                         LPDWORD pcbNeeded);
// Level 0 (Command PRINTER_CONTROL_*), 2, 7 and 8 need PRINTER_ACCESS_ADMINISTER; level 9 any
// handle. Level 8 sets the global default device mode (not null) and drops the caller's own;
// level 2 with a device mode does the same; level 9 sets the caller's own, null removes it.
// A change of attributes at level 2 raises the driver's PRINTER_EVENT_ATTRIBUTES_CHANGED.
VXP_API BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
// Levels 1, 2, 4; PRINTER_ENUM_LOCAL, PRINTER_ENUM_CONNECTIONS, PRINTER_ENUM_NAME ("\\SERVER").
VXP_API BOOL EnumPrintersW(DWORD Flags, LPWSTR Name, DWORD Level, LPBYTE pPrinterEnum, DWORD cbBuf,
                           LPDWORD pcbNeeded, LPDWORD pcReturned);
// Connections of the current user (machine.ini UserName) to printers of print servers.
VXP_API BOOL AddPrinterConnectionW(LPWSTR pName);
VXP_API BOOL DeletePrinterConnectionW(LPWSTR pName);

// ---- Forms (the built-in list, in paper-size order) ----
VXP_API BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                        LPDWORD pcReturned);
VXP_API BOOL GetFormW(HANDLE hPrinter, LPWSTR pFormName, DWORD Level, LPBYTE pForm, DWORD cbBuf,
                      LPDWORD pcbNeeded);

// ---- Printer data (return the error code; they also set the last error) ----
// GetPrinterDataW/SetPrinterDataW/EnumPrinterDataW/DeletePrinterDataW use key
// "PrinterDriverData". A short buffer gives ERROR_MORE_DATA and the size in pcbNeeded.
VXP_API DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData,
                              DWORD nSize, LPDWORD pcbNeeded);
VXP_API DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName,
                                LPDWORD pType, LPBYTE pData, DWORD nSize, LPDWORD pcbNeeded);
VXP_API DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData,
                              DWORD cbData);
VXP_API DWORD SetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, DWORD Type,
                                LPBYTE pData, DWORD cbData);
VXP_API DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);
VXP_API DWORD DeletePrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName);
// With cbValueName and cbData 0: ERROR_SUCCESS and the largest name and data sizes of the
// printer. ERROR_NO_MORE_ITEMS past the last value.
VXP_API DWORD EnumPrinterDataW(HANDLE hPrinter, DWORD dwIndex, LPWSTR pValueName, DWORD cbValueName,
                               LPDWORD pcbValueName, LPDWORD pType, LPBYTE pData, DWORD cbData,
                               LPDWORD pcbData);

// Test fixtures only, never the system's own tools: while set, this process's spooler makes
// none of its own calls into a driver (printer events, the default device mode of a new
// printer, upgrade and conversion on a replaced driver), so a fixture can add a printer its
// driver never set up. Returns the previous setting.
VXP_API BOOL VxpSkipDriverSetUp(BOOL skip);

// ---- Jobs ----
// Level 1; returns the job id, 0 on failure. The job's bytes go to a file under the root.
// The printer's driver checks the job first (DevQueryPrintEx): a job it refuses is kept in the
// queue with JOB_STATUS_BLOCKED_DEVQ and the driver's reason as its status text, gets no
// data, and the call fails with ERROR_PRINT_CANCELLED.
VXP_API DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
VXP_API BOOL StartPagePrinter(HANDLE hPrinter);
VXP_API BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
VXP_API BOOL EndPagePrinter(HANDLE hPrinter);
VXP_API BOOL EndDocPrinter(HANDLE hPrinter);
// Drops the current job and its file.
VXP_API BOOL AbortPrinter(HANDLE hPrinter);
// Levels 1, 2 of a job of this printer; ERROR_INVALID_PARAMETER for an unknown job id.
VXP_API BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf,
                     LPDWORD pcbNeeded);

// ---- Impersonation ----
// Returns a token handle that ImpersonatePrinterClient takes back and closes.
VXP_API HANDLE RevertToPrinterSelf();
VXP_API BOOL ImpersonatePrinterClient(HANDLE hToken);

// ---- The printer's user-interface library, called by the spooler ----
// Each call loads the printer's configuration file (its driver record's pConfigFile), calls
// the export and frees the library again; a library without the export fails with
// ERROR_PROC_NOT_FOUND. No spooler lock is held during the call (the library calls back).
// The spooler's own calls reach the library as Windows' spooler makes them: DrvPrinterEvent
// when a printer is added (then the driver's default device mode, CDM_DRIVER_DEFAULT, when the
// caller gave none) or deleted and when a connection is added or removed; DrvUpgradePrinter
// and the conversion of the stored default device mode (CDM_CONVERT) when a driver record is
// replaced; DevQueryPrintEx when a document starts (StartDocPrinterW). An input device mode
// that does not hold its public fields is refused with ERROR_INVALID_PARAMETER.
//
// The driver's document-properties call. Mode 0: the device-mode size. Without DM_PROMPT the
// driver merges without a dialog: IDOK, or its answer when 0 or less. With DM_PROMPT the
// system's property-sheet host (vxp/compstui.h, loaded by its full path in the system folder)
// runs the library's DrvDocumentPropertySheets as a child of the spooler's sheet callback,
// the library kept loaded until the sheet ends: IDOK when the library reported a result above
// 0 (CPSFUNC_SET_RESULT), else IDCANCEL; -1 when the host or the export is missing or the
// library refused the sheet.
VXP_API LONG DocumentPropertiesW(HWND window, HANDLE printer, LPWSTR device_name, DEVMODEW* out,
                                 DEVMODEW* in, DWORD mode);
// The printer's device sheet: the host runs the library's DrvDevicePropertySheets the same
// way with a DEVICEPROPERTYHEADER (24 bytes, the printer's name, DPS_NOPERMISSION when the
// handle was not opened with PRINTER_ACCESS_ADMINISTER).
// TRUE when the sheet ran, whatever the user chose; FALSE with the last error set when the
// host or the export is missing or the library refused the sheet.
VXP_API BOOL PrinterProperties(HWND window, HANDLE printer);
// The printer's device capability through its user-interface library; -1 for an unknown
// printer (opened for reading only). port is not used.
VXP_API int DeviceCapabilitiesW(LPCWSTR device, LPCWSTR port, WORD capability, LPWSTR output,
                                const DEVMODEW* devmode);

// ---- The platform's own calls (no Windows counterpart) ----
// Tests: while set, ImpersonatePrinterClient fails with ERROR_CANNOT_IMPERSONATE (the token is
// still closed), and RevertToPrinterSelf answers null with ERROR_CANNOT_IMPERSONATE.
// Process-wide.
VXP_API void VxpSetImpersonationRefused(BOOL refuse);
VXP_API void VxpSetRevertRefused(BOOL refuse);
// TRUE while this thread runs reverted to the spooler: after RevertToPrinterSelf, before a
// successful ImpersonatePrinterClient.
VXP_API BOOL VxpIsRevertedToPrinterSelf(void);
// Tests: refuse (or allow again) every printer-data write to a printer, as a spooler does for a
// user without rights. Persisted, so other processes see it. The name may be "\\SERVER\Name".
VXP_API BOOL VxpSetPrinterDataRefused(LPCWSTR printer, BOOL refuse);
// Tests: while set, every printer-data write or delete of this process (any printer) first asks
// hook(key, value name); an answer other than ERROR_SUCCESS fails the call with that code and
// nothing is written. Null removes the hook. Not persisted.
typedef DWORD (*VxpPrinterDataWriteHook)(LPCWSTR key, LPCWSTR name);
VXP_API void VxpSetPrinterDataWriteHook(VxpPrinterDataWriteHook hook);
// Creates a printer on the print server "server" (its own namespace of this machine), with the
// machine's driver records. Fails like AddPrinterW.
VXP_API BOOL VxpAddServerPrinter(LPCWSTR server, PRINTER_INFO_2W* info);
// The Linux path of a job's data file; returns its length (without the terminator), 0 with the
// last error set. Copies only when it fits capacity.
VXP_API DWORD VxpGetJobDataPath(HANDLE hPrinter, DWORD JobId, char* buffer, DWORD capacity);
// The spool library's note on the handle's open document: it carries the bytes of the caller's
// job SourceJob. ERROR_SPL_NO_STARTDOC without an open document.
VXP_API BOOL VxpSetJobSource(HANDLE hPrinter, DWORD SourceJob);
// The newest job of this printer noted as carrying SourceJob; 0 with ERROR_INVALID_PARAMETER
// when there is none.
VXP_API DWORD VxpFindJobOfSource(HANDLE hPrinter, DWORD SourceJob);
// A job still spooling whose writer ended (its process died or it closed the handle without
// ending the document) is marked JOB_STATUS_ERROR (error ERROR_PRINT_CANCELLED, never sent)
// when the spooler next reads it.
// Ends the handle's open document without sending it: the job stays in the store, marked
// JOB_STATUS_ERROR with `error` kept in its record (the spool library's close of a document
// that was never ended). ERROR_SPL_NO_STARTDOC without an open document.
VXP_API BOOL VxpCancelDocPrinter(HANDLE hPrinter, DWORD error);
