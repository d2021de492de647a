// What the common library calls in installation, the bidirectional printer link, remote
// configuration transfer and the plug-in bridges. Declarations only; every build links them.
// The bodies live where they will be built: inst_batch.cpp (batch-install configuration),
// inst_defaults.cpp, inst_presets.cpp, inst_model_registry.cpp, bidi_info.cpp, bidi_query.cpp,
// xfer_remote_config.cpp, api_last_error.cpp, plg_jobinfo.cpp and plg_print_notify.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct PRINTER_INFO_2W;

struct DriverContext;
struct XferServiceSession;

// Job-information kind masks: bit n of a mask selects row n of the plug-in link's kind table
// (kinds 1-8, then 256-258, then 9-11).
constexpr uint32_t kPlgJcMaskUserCode = 0x1;
constexpr uint32_t kPlgJcMaskDefaults = 0x389F;   // read once while defaults are made
constexpr uint32_t kPlgJcMaskFileWrite = 14494;   // written after a settings file is saved
constexpr uint32_t kPlgJcMaskFeature0 = 0x3800;   // dropped without build feature 0
constexpr uint32_t kPlgJcMaskSheetApply = 0x189E;       // kinds 2-5, 8, 9, 10
constexpr uint32_t kPlgJcMaskJobIdentity = 0x9E;        // kinds 2-5, 8
constexpr uint32_t kPlgJcMaskDriverIdentity = 0x700;    // kinds 256-258: sent, never read
constexpr uint32_t kPlgJcMaskAuthUserName = 0x800;      // kind 9
constexpr uint32_t kPlgJcMaskAuthPassword = 0x1000;     // kind 10
constexpr uint32_t kPlgJcMaskNetworkKey = 0x2000;       // kind 11
// Kinds 3, 8, 10, 11: passwords and the network key, which go to the plug-in only and are
// never kept in printer data.
constexpr uint32_t kPlgJcMaskSecrets = 0x3084;

// Request codes of PlgJcRequest (the second one names the "set" mode of PlgJcSetItem too).
constexpr uint32_t kPlgJcReqResetFlags = 0x30001;  // PlgJcResetUserCodeFlags
constexpr uint32_t kPlgJcReqOpen = 0x10004;        // PlgJcOpen
constexpr uint32_t kPlgJcReqClose = 0x20008;       // PlgJcClose
constexpr uint32_t kPlgJcReqReadOnce = 0x30040;    // PlgJcReadItemsOnce
constexpr uint32_t kPlgJcReqWriteOnce = 0x30080;   // PlgJcWriteItemsOnce; set mode
constexpr uint32_t kPlgJcReqGet = 0x100;           // PlgJcGetItems
constexpr uint32_t kPlgJcReqSet = 0x200;           // PlgJcSetItems; set mode
constexpr uint32_t kPlgJcReqReset = 0x400;         // PlgJcResetItems; reset mode

// PlgProbePrintNotification flags: ask only what the printer offers, keep the user's values.
constexpr uint32_t kPlgProbeCapabilityOnly = 0x1;

// BidiRefreshPrinterInfo flags.
constexpr uint32_t kBidiRefreshShowWait = 0x1;   // a wait window over the owner
constexpr uint32_t kBidiRefreshShort = 0x2;      // the versions only
constexpr uint32_t kBidiRefreshQuiet = 0x4;      // no window (merge with a refresh request)
constexpr uint32_t kBidiRefreshQuietApi = 0x8;   // the same from the programming interface

// ---- Installation ----
// The batch-install configuration file: the system directory and "VRAX.ini", built in the
// WorkBlock's batch-install path field; returns that field (empty when it cannot be built).
const WCHAR* InstGetBatchIniPath(DriverContext* ctx);
// 1 when "DrvInstSet" of the section is present and not 0.
int InstHasDrvInstSet(const WCHAR* ini_path, const WCHAR* section);
// Writes "DrvInstSet" as decimal text into the section; 1 when written.
int InstWriteDrvInstSet(const WCHAR* ini_path, const WCHAR* section, int value);
// 1 and the value copied when the language section of the defaults ini has a non-empty
// "DefaultVst"; else 0. capacity in characters (a path: 260), never exceeded; the buffer is
// always terminated.
int InstGetDriverDefaultVst(WCHAR* buffer, size_t capacity, DriverContext* ctx);
// Sets the WorkBlock install words from the country class of the user's locale and stores the
// class in vdmLocaleID.
void InstApplyCountryDefaults(DriverContext* ctx);
// The one-time preset refresh when a sheet opens (mode 0, 1 or 2).
void InstRefreshPresetsOnce(DriverContext* ctx, int mode);
// The driver's model name: the driver name's value in [Models] of the driver directory's
// QX19D172.ini, leading spaces skipped, kept in the WorkBlock (32 characters); null when the
// driver has none.
const WCHAR* InstGetDriverModelName(DriverContext* ctx);
// The first character of text that is not a space (text itself when null or none is).
const WCHAR* InstSkipLeadingSpaces(const WCHAR* text);

// ---- Bidirectional printer information and transfer ----
// Results are 1/0 unless said otherwise. The switches live in the language section of the
// settings ini; what a query found is remembered in printer data ("BidiFlag", "BidiFunc",
// "BidiExFlag"), or in the information file of the data folder when printer data cannot be
// written.
// The information file of the data folder, one section per printer, written by every user.
inline constexpr WCHAR kBidiInfoFileName[] = u"QX00C171.ini";

// Switches (bidi_info.cpp).
// 1 when "bIsBIDISupportForVRAX" of the settings ini is 1 (a missing key reads 1) and the
// settings ini lies on a drive path; a UNC path turns the support off.
int BidiIsSupportOn(DriverContext* ctx);
// 1 when "bIsBIDISupportForVRAXModel" is 1 (missing: 1), on a drive path as above.
int BidiIsModelCheckOn(DriverContext* ctx);
// 1 when path is non-null and its second character is ':' ("C:\...").
int BidiIsDrivePath(const WCHAR* path);

// Refreshing the printer's information (bidi_info.cpp).
// Asks the printer (flags kBidiRefresh*) and remembers the result: 1 also when nothing had to
// be done (transfer running, support off); 0 when the printer cannot be asked or the query
// failed, the two version items then zeroed. Sets vdmBiDirect.
int BidiRefreshPrinterInfo(DriverContext* ctx, HWND owner, uint32_t flags);
// The same with a wait window over owner.
int BidiRefreshWithWait(DriverContext* ctx, HWND owner);
// 1 when the full bidirectional query ran and filled the settings; no wait window.
int BidiRefreshQuietly(DriverContext* ctx);
// Asks the printer for its system and emulation versions only; 1 when support is off.
// Changes neither vdmBiDirect nor a remembered flag.
int BidiRefreshVersions(DriverContext* ctx, HWND owner);
// When the document sheet opens: takes the remembered state of the information file or of
// printer data, or asks the feature modules (event 17) when nothing was remembered; their
// answer, else 1.
int BidiPrepareDocumentSheet(DriverContext* ctx, HWND owner);
// vdmBiDirect = BidiIsSupportOn; returns 1.
int BidiSetSupportState(DriverContext* ctx);
// Raises event 17 over owner; the answer's low 32 bits (0 when no module answers).
int BidiAskPlugins(DriverContext* ctx, HWND owner);
// Copies the printer's reported default trays into the document trays, once: nothing when
// the ex flag is set. Also writes "wdmChapterTray" into the printer's section of the
// settings ini.
void BidiApplyDefaultTrays(DriverContext* ctx);
// Marks the default trays as taken: "BidiExFlag" in the information file when the printer's
// section has that key (not in server-client mode), else in printer data.
int BidiSetExFlag(DriverContext* ctx);
// 1 when the ex flag is set where BidiSetExFlag writes it, or when printer data cannot be
// written (the trays then count as taken).
int BidiIsExFlagSet(DriverContext* ctx);
// Shows the warning that the printer could not be asked (message 7002); the box's answer.
int BidiShowWarning(DriverContext* ctx, HWND owner);

// Printer data of the printer handle (bidi_info.cpp).
// 1 when "BidiFlag" can be read and has bit 0 set.
int BidiIsFlagOn(HANDLE printer, DriverContext* ctx);
// Reads the one byte "BidiFunc" into value; 1 when read.
int BidiGetFuncData(HANDLE printer, uint8_t* value, DriverContext* ctx);
// Writes the one byte "BidiFunc"; 1 when written.
int BidiSetFuncData(HANDLE printer, uint8_t value, DriverContext* ctx);
// The renderer's form: writes vdmBidiFunc of the settings as "BidiFunc" of the printer.
void BidiSetFuncData(DriverContext* ctx);
// Write "BidiFlag" / "BidiExFlag" as four bytes; 1 when written.
int BidiWriteFlagData(HANDLE printer, uint32_t value, DriverContext* ctx);
int BidiWriteExFlagData(HANDLE printer, uint32_t value, DriverContext* ctx);
// 1 when printer data "BidiFlag" can be read and written back unchanged (0 when it has no
// value yet).
int BidiCanWritePrinterData(DriverContext* ctx);

// The information file (bidi_info.cpp); section = the printer name at call time.
// Loads the printer's items and "BidiFunc" from the information file; the settings-file
// reader's result.
int BidiLoadInfoFile(DriverContext* ctx);
// The same from the information file at path (a server's copy, too); vdmBidiFunc takes the
// section's "BidiFunc".
int BidiLoadInfoFileAndFunc(const WCHAR* path, DriverContext* ctx);
// The renderer's form: loads the information file when its flag is on and the context is not
// in server-client mode; else 0.
int BidiLoadInfoFileAndFunc(DriverContext* ctx);
// Saves the extension items and "BidiFlag" 1, "BidiFunc", "BidiExFlag" 1 into the printer's
// section; the settings-file writer's result, 0 when a key could not be written.
int BidiSaveInfoFile(DriverContext* ctx);
// Deletes the printer's section from the information file; 1, 0 when memory is short.
int BidiDeleteInfoFileSection(DriverContext* ctx);
// 1 when the printer's section has a "BidiFlag" key.
int BidiHasInfoFileFlag(DriverContext* ctx);
// 1 when "BidiFlag" of the printer's section of the information file is non-zero.
int BidiIsInfoFileFlagOn(DriverContext* ctx);

// The query through the bidirectional library (bidi_query.cpp). One query of the process at a
// time; a query started from inside another on the same thread answers 0.
// 1 when the library opens the printer and reports it supported.
int BidiProbePrinter(DriverContext* ctx);
// Loads the library, checks the printer's model and runs the full query, or with flags 0x2 the
// short one (versions only); 1/0. A full query that fails leaves area 2 as it was.
int BidiRunQuery(uint32_t flags, DriverContext* ctx);
// Of tray codes, the one standing first in the printer's priority list; 0 when none is
// listed.
uint32_t BidiPickPriorityTray(const uint32_t* candidates, size_t count);

// Fetches a printer-data value from the print server through the open service session and
// stores it locally with the requested registry type (the service reports sizes, not types);
// 1 when the data arrived with the requested size, else 0 and nothing changed (always 0
// without a session).
int XferGetServerPrinterData(HANDLE printer, const WCHAR* value_name, DWORD* out_type,
                             BYTE* buffer, DWORD size, DWORD* out_count, DWORD reg_type,
                             XferServiceSession* session);
// Makes sure the information file QX00C171.ini of the data folder exists (holding CR LF when
// new) and that Everyone may write it; reports nothing.
void XferSecureBidiInfoFile(DriverContext* ctx);
// The state of the printer's configuration transfer from its server: 0 not served by the print
// server's management service, 1 transferred, 2 not yet.
int XferGetState(DriverContext* ctx);

// ---- The programming interface ----
// Records error as the last error of the programming-interface call under way (api_last_error
// .cpp).
void ApiRecordLastError(DriverContext* ctx, DWORD error);

// ---- Plug-in bridges ----
// The printer's information at level 2 (only 2 is asked for) in a GlobalAlloc block the caller
// frees with GlobalFree; null when the printer cannot be read.
PRINTER_INFO_2W* PlgGetPrinterInfo(HANDLE printer, DWORD level);

// The print-notification library (plg_print_notify.cpp): sets the support items 562 and 563
// from what the printer offers, and (without kPlgProbeCapabilityOnly) the value items 530 and
// 531 from what the user switched on. Any failure ends as "neither offered".
void PlgProbePrintNotification(DriverContext* ctx, uint32_t flags);

// The job-information plug-in link (plg_jobinfo.cpp). Results are the plug-in's or Windows'
// codes, 0 on success. The link lives in the context (WorkBlock::jcPlugin). Get/Set/ResetItems,
// SendRequest and SetLanguage act only between PlgJcOpen and PlgJcClose; the "once" operations
// make their own bracket and must not be called inside one (their close ends the caller's
// link too). Single-kind operations answer kJcBadKind for a kind with no item.
// Runs the operation of a kPlgJcReq* code with the mask; 0 for any other code.
DWORD PlgJcRequest(DriverContext* ctx, uint32_t code, uint32_t kind_mask);
// Loads the plug-in and opens a connection for the printer.
DWORD PlgJcOpen(DriverContext* ctx);
// Closes the connection and unloads the plug-in; 0.
DWORD PlgJcClose(DriverContext* ctx);
// Reads the masked kinds from the open connection into the settings; 0.
DWORD PlgJcGetItems(DriverContext* ctx, uint32_t kind_mask);
// Writes the masked kinds of the settings into the open connection; 0.
DWORD PlgJcSetItems(DriverContext* ctx, uint32_t kind_mask);
// Clears the masked kinds in the settings and sends the cleared values; 0.
DWORD PlgJcResetItems(DriverContext* ctx, uint32_t kind_mask);
// Opens, reads the masked kinds, closes and unloads, then clears vdmUserCodeGet and
// vdmUserCodeDLL; the open's code (the load's when that failed, nothing changed then).
DWORD PlgJcReadItemsOnce(DriverContext* ctx, uint32_t kind_mask);
// Opens, writes the masked kinds, closes and unloads; the open's code.
DWORD PlgJcWriteItemsOnce(DriverContext* ctx, uint32_t kind_mask);
// Clears vdmUserCodeGet and vdmUserCodeDLL without touching the plug-in; 0.
DWORD PlgJcResetUserCodeFlags(DriverContext* ctx);
// Asks the plug-in to delete its value of kind (any number); its code, 0 without a link.
DWORD PlgJcSendRequest(DriverContext* ctx, uint32_t kind);
// Sends the display language of vdmLanguageID; the plug-in's code, 0 without a link.
DWORD PlgJcSetLanguage(DriverContext* ctx);
// Empties the masked kinds in the settings (the fax line to 0); 0.
DWORD PlgJcClearItems(DriverContext* ctx, uint32_t kind_mask);
// Reads each masked kind from printer data under its item's field name; 0.
DWORD PlgJcReadItemsFromPrinterData(DriverContext* ctx, uint32_t kind_mask);
// Writes each masked kind into printer data under its item's field name (never a secret); 0.
DWORD PlgJcWriteItemsToPrinterData(DriverContext* ctx, uint32_t kind_mask);
// After an installation: without a reachable plug-in resets the user-code flags and sends the
// printer's user code; always sends the driver identity (kinds 256-258). The last write's code.
DWORD PlgJcSyncPrinterItems(DriverContext* ctx);
// A connection was deleted: empties the user code and asks the plug-in to forget kinds 2, 3,
// 4, 5, 8, 9, 10 (the fax number, fax line and network key stay).
void PlgJcForgetConnection(DriverContext* ctx);
// The printer was deleted: asks the plug-in to forget the driver identity (256-258).
void PlgJcForgetPrinter(DriverContext* ctx);
// Loads the plug-in and takes its interface 517; on failure unloads again and returns the code.
DWORD PlgJcLoad(DriverContext* ctx);
// Gives the interface back and frees the plug-in (the link is forgotten with it); 0.
DWORD PlgJcUnload(DriverContext* ctx);
// Opens a connection for the printer unless one is open (0 then).
DWORD PlgJcOpenLink(DriverContext* ctx);
// Closes the open connection; its code, 0 without one.
DWORD PlgJcCloseLink(DriverContext* ctx);
// Reads one kind from the plug-in into its item; a plug-in without a value leaves the item.
DWORD PlgJcGetItem(DriverContext* ctx, uint32_t kind);
// Sends one kind; mode kPlgJcReqSet or kPlgJcReqWriteOnce sends the setting, kPlgJcReqReset
// clears it first.
DWORD PlgJcSetItem(DriverContext* ctx, uint32_t kind, uint32_t mode);
// Empties one kind's item in the settings.
DWORD PlgJcClearItem(DriverContext* ctx, uint32_t kind);
// One kind between printer data and its item; a secret is never read, and writing one only
// removes an old value.
DWORD PlgJcReadItemFromPrinterData(DriverContext* ctx, uint32_t kind);
DWORD PlgJcWriteItemToPrinterData(DriverContext* ctx, uint32_t kind);
// 1 when the plug-in loads and a connection can be opened (it is closed again at once).
int PlgJcCanOpenLink(DriverContext* ctx);
// Sends the printer's user code (vdmLogCode) as kind 1 when the printer has one; 1.
int PlgJcSendPrinterUserCode(DriverContext* ctx);
// The language id kind 258 carries: (sub << 10) | primary.
uint32_t PlgJcLanguageId(uint16_t primary, uint16_t sub);
