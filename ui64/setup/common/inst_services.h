// What the common library calls in installation, the bidirectional printer link, remote
// configuration transfer and the plug-in bridges. Declarations only; every build links them.
// The bodies live where they will be built: inst_batch.cpp (batch-install configuration),
// inst_defaults.cpp, inst_presets.cpp, bidi_info.cpp, xfer_remote_config.cpp and
// plg_jobinfo.cpp; most are neutral placeholders until installation and the link are built.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct PRINTER_INFO_2W;

struct DriverContext;

// Job-information item masks the common library passes.
constexpr uint32_t kPlgJcMaskUserCode = 0x1;
constexpr uint32_t kPlgJcMaskDefaults = 0x389F;   // read once while defaults are made
constexpr uint32_t kPlgJcMaskFileWrite = 14494;   // written after a settings file is saved
constexpr uint32_t kPlgJcMaskFeature0 = 0x3800;   // dropped without build feature 0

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

// ---- Bidirectional printer information and transfer ----
// The information file of the data folder, one section per printer, written by every user.
inline constexpr WCHAR kBidiInfoFileName[] = u"QX00C171.ini";
// 1 when the full bidirectional query ran and filled the settings; no wait window.
int BidiRefreshQuietly(DriverContext* ctx);
// 1 when printer data "BidiFlag" can be read and written back unchanged.
int BidiCanWritePrinterData(DriverContext* ctx);
// 1 when "BidiFlag" of the printer's section of the information file is non-zero.
int BidiIsInfoFileFlagOn(DriverContext* ctx);
// Loads the printer's items from the information file; the settings-file reader's result.
int BidiLoadInfoFile(DriverContext* ctx);
// 1 when the information file and its function byte were loaded for the printer.
int BidiLoadInfoFileAndFunc(DriverContext* ctx);
// Applies the function byte of the information file to the settings.
void BidiSetFuncData(DriverContext* ctx);
// Deletes the printer's section from the information file; 1, 0 when memory is short.
int BidiDeleteInfoFileSection(DriverContext* ctx);
// Fetches a printer-data value from the print server and stores it locally; 1 when the data
// arrived with the requested size, else 0 and nothing changed.
int XferGetServerPrinterData(HANDLE printer, const WCHAR* value_name, DWORD* out_type,
                             BYTE* buffer, DWORD size, DWORD* out_count, DWORD reg_type,
                             int remote_source);
// Makes sure the information file QX00C171.ini of the data folder exists (holding CR LF when
// new) and that Everyone may write it; reports nothing.
void XferSecureBidiInfoFile(DriverContext* ctx);

// ---- Plug-in bridges ----
// The printer's information at level 2 (only 2 is asked for) in a GlobalAlloc block the caller
// frees with GlobalFree; null when the printer cannot be read.
PRINTER_INFO_2W* PlgGetPrinterInfo(HANDLE printer, DWORD level);
// Opens the job-information plug-in, reads the masked items into the settings and closes it,
// when the extension interface is on; its result, else the switch's value.
int PlgJcReadItemsOnce(DriverContext* ctx, uint32_t item_mask);
// Loads the job-information plug-in and opens a connection for the printer.
int PlgJcOpen(DriverContext* ctx);
// Closes the connection and unloads the plug-in.
int PlgJcClose(DriverContext* ctx);
// Reads or writes the masked items through the open connection; nothing without one.
int PlgJcGetItems(DriverContext* ctx, uint32_t item_mask);
int PlgJcSetItems(DriverContext* ctx, uint32_t item_mask);
// Reads each job-information kind of the mask from printer data into the settings.
void PlgJcReadItemsFromPrinterData(DriverContext* ctx, uint32_t kind_mask);
// Writes the items of the masked kinds into the plug-in once; the plug-in's result.
int PlgJcWriteItemsOnce(DriverContext* ctx, uint32_t kind_mask);

// Test hook: the connection calls (open, close, get and set with their masks) made on this
// thread since the last clear, oldest first; returns their count, copies up to capacity.
enum PlgJcCallKind : uint32_t {
  kPlgJcCallOpen,
  kPlgJcCallClose,
  kPlgJcCallGetItems,
  kPlgJcCallSetItems,
};
struct PlgJcCall {
  PlgJcCallKind kind;
  uint32_t mask;
};
int PlgJcGetTestLog(PlgJcCall* calls, int capacity);
void PlgJcClearTestLog();
