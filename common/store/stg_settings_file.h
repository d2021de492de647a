// The settings files: one reader and one writer that move the item table between a context's
// settings and one section of an ini text file. A flags word picks direction, item class and
// section; the header keys tie a file to the settings version, the model and the language.
// Reads load the file once as an ini image; writes build the section in memory (bounded) and
// rewrite the file once with the section in front. Loads and saves run under the global mutex;
// the passes take none of their own.
//
// Flags in use:
//   use                                        load                      save
//   settings file of the file dialogs          0                         0; 0x10000 language section
//   preset file                                0x4; 0x8004; 0x20004      0x4; 0x20004
//   preset companion in the data folder        0x8004 (section = code)   -
//   file copy                                  class | 0x2000            class | 0x2000
//   quality file / companion / area-3 reload   0x10 / 0x2010 / 0x1010    0x10
//   stamp sections                             0x20                      0x20
//   custom-size sections                       0x80; 0x200 (source)      0x80
//   bidirectional information file             0x100                     0x100
//   default settings file, language section    0x8                       -
//   printer default section (item pass)        1                         2
//   export text                                -                         item pass 0x802
// "Plain" is the flags value 1 (read) or 2 (write) once the quiet bit 0x8000 is removed.
#pragma once

#include <cstdint>

#include "common/items/itm_ids.h"
#include "vxp/types.h"

struct DriverContext;
struct SettingItem;

// --- pass flags -----------------------------------------------------------------------------

constexpr uint32_t kStgFileRead = 0x1;
constexpr uint32_t kStgFileWrite = 0x2;
constexpr uint32_t kStgFilePreset = 0x4;
// Language-section read: no header keys, no job-notification items, extension ranges without
// the user-code items.
constexpr uint32_t kStgFileLanguageDefaults = 0x8;
constexpr uint32_t kStgFileQuality = 0x10;
constexpr uint32_t kStgFileStamp = 0x20;
constexpr uint32_t kStgFileFreeSize = 0x80;      // the current custom-size items 915-919
constexpr uint32_t kStgFileExtension = 0x100;    // whole table, extension and custom media only
constexpr uint32_t kStgFileFreeSizeSrc = 0x200;  // the custom-size source items 920-924
constexpr uint32_t kStgFileExport = 0x800;       // "VRAXVsdSection", preset class only
constexpr uint32_t kStgFileArea3Only = 0x1000;
// A read uses the language section and skips the header check; a preset pass carries only
// preset items.
constexpr uint32_t kStgFileLanguageSection = 0x2000;
constexpr uint32_t kStgFileQuiet = 0x8000;           // no warning on a header mismatch
constexpr uint32_t kStgFileSaveToLanguage = 0x10000; // saver only
constexpr uint32_t kStgFileAcceptPlain = 0x20000;    // preset load accepting a plain file

// Load class of a quality file (class 0x10) that reloads only the entry's area-3 items.
constexpr uint32_t kStgLoadQualityWorkItems = kStgFileQuality | kStgFileArea3Only;

// 1 for a plain read / write: the flags without the quiet bit are exactly 1 / 2.
constexpr bool StgIsPlainRead(uint32_t flags) { return (flags & ~kStgFileQuiet) == kStgFileRead; }
constexpr bool StgIsPlainWrite(uint32_t flags) {
  return (flags & ~kStgFileQuiet) == kStgFileWrite;
}

// --- file results (the work block's word; other values are Win32 errors of a rewrite) -------

constexpr int32_t kStgFileOk = 0;
// The header did not match; also a malformed, binary or truncated file.
constexpr int32_t kStgFileHeaderMismatch = 1;
constexpr int32_t kStgFileUnreadable = 2;
constexpr int32_t kStgFileLockedDiffers = 3;
// A section larger than the section buffer is refused with ERROR_INSUFFICIENT_BUFFER (122).

// --- header keys and fixed names -------------------------------------------------------------

inline constexpr WCHAR kStgVstVersionKey[] = u"VstVersion";
inline constexpr WCHAR kStgVstMachineKey[] = u"VstMachine";
inline constexpr WCHAR kStgVstLanguageKey[] = u"VstLanguage";
inline constexpr WCHAR kStgVstOSKindKey[] = u"VstOSKind";
inline constexpr WCHAR kStgExportSection[] = u"VRAXVsdSection";
inline constexpr WCHAR kStgPrnSection[] = u"VRAXPrnSection";
inline constexpr WCHAR kStgExportFileName[] = u"QX00C172.txt";

// Which header keys a write writes.
enum class StgHeaderKeys { kNone, kVersionOnly, kAll };
StgHeaderKeys StgHeaderKeysOf(uint32_t flags);

// Items no settings file ever carries, in either direction: passwords and network keys.
inline constexpr uint32_t kStgSecretItemIds[] = {
    kItmId_vdmJOBPassword,           kItmId_vdmStoredPassword,
    kItmId_vdmSavePrintPassword,     kItmId_vdmPrintAndSavePassword,
    kItmId_wdmAuthenticationPassword, kItmId_wdmAuthenticationNetworkKey,
    kItmId_wdmChkAuthenticationPassword, kItmId_wdmChkAuthenticationNetworkKey,
};

// --- the printer-name buffer -------------------------------------------------------------------

// Puts another name into the context's printer-name buffer (which names the section of most
// passes) and puts the previous content back when it ends, on every path. A name that does not
// fit the buffer is refused (ok() false, the buffer unchanged), never cut. Nests freely.
class StgPrinterNameScope {
 public:
  StgPrinterNameScope(DriverContext* ctx, const WCHAR* name);
  ~StgPrinterNameScope();
  StgPrinterNameScope(const StgPrinterNameScope&) = delete;
  StgPrinterNameScope& operator=(const StgPrinterNameScope&) = delete;
  bool ok() const { return ok_; }
  // Puts the previous name back now (the destructor then does nothing).
  void Restore();

 private:
  DriverContext* ctx_;
  bool ok_ = false;
  bool active_ = false;
  WCHAR saved_[261] = {};
};

// --- loading and saving (under the global mutex) ----------------------------------------------

// Loads the file's section selected by flags into the context (kStgFileRead is added). The
// item pass's answer: 1 also after a header mismatch (file result 1, nothing changed), 0 when a
// key was missing, the file unreadable (2) or a locked value differs (3). A plain load (flags
// 0 or 0x8000) of a file saved plainly reads the driver-name section and then runs the
// after-load steps. The file result is left as the item pass set it.
int StgLoadSettingsFile(HANDLE printer, const WCHAR* path, uint32_t flags, DriverContext* ctx);
// Saves the context's settings into the file's section selected by flags (kStgFileWrite is
// added): plain saves into the driver-name section, kStgFileSaveToLanguage into the language
// section. 1 when written; 0 with the file result telling why.
int StgSaveSettingsFile(HANDLE printer, const WCHAR* path, uint32_t flags, DriverContext* ctx);
// The same into / from the section the caller names instead of the one the flags pick (for a
// load, also instead of the driver-name section of a plainly saved file). The printer-name
// buffer is neither borrowed nor written, so other readers of the name see the printer's own
// throughout. 0 for a missing or empty section or one longer than a section name may be.
int StgLoadSettingsFileSection(HANDLE printer, const WCHAR* path, const WCHAR* section,
                               uint32_t flags, DriverContext* ctx);
int StgSaveSettingsFileSection(HANDLE printer, const WCHAR* path, const WCHAR* section,
                               uint32_t flags, DriverContext* ctx);

// --- passes (no mutex of their own) ----------------------------------------------------------

// The item pass: the header step, the lock step of a plain read, then every item the flags
// select, read from or written to the pass section. 1 when every carried item was read or
// written; see StgLoadSettingsFile for the read answers. A path must begin with a drive. The
// pass section is named_section when given, else the one the flags pick.
int StgTransferSettingItems(HANDLE printer, const WCHAR* path, uint32_t flags,
                            DriverContext* ctx, const WCHAR* named_section = nullptr);
// The authentication items (and, in a plain write or with 0x8, the lock bits) of the id range,
// through the profile functions. 1 unless one read or write failed.
int StgTransferAuthLockItems(const WCHAR* path, uint32_t flags, DriverContext* ctx,
                             uint32_t first_id, uint32_t last_id,
                             const WCHAR* named_section = nullptr);
// The items of the id range in the given section, through the profile functions; the font-list
// items are written as 0 and never taken from a file. 1 unless a write failed.
int StgTransferItemRange(const WCHAR* path, uint32_t flags, DriverContext* ctx,
                         const WCHAR* section, uint32_t first_id, uint32_t last_id);
// The extension ranges 10001-10434 and 1452-1542 in "VRAXPrnSection" (a read with 0x8: the
// language section).
int StgTransferPrnSectionItems(const WCHAR* path, uint32_t flags, DriverContext* ctx);
int StgReadPrnSectionItems(const WCHAR* path, uint32_t flags, DriverContext* ctx);
// With 0x8 the path is the export text in the data folder (path may then be null).
int StgWritePrnSectionItems(const WCHAR* path, uint32_t flags, DriverContext* ctx);
// Writes the header and the extension items into the language section of the driver's
// default settings file, when the installation names one; 1 unless memory runs out.
int StgWriteDefaultVstExtItems(DriverContext* ctx);
// Writes "VRAXVsdSection" of the export text in the data folder (path is not used).
int StgExportSettingsText(HANDLE printer, const WCHAR* path, uint32_t flags, DriverContext* ctx);

// --- header and checks -------------------------------------------------------------------------

// Appends the header keys at *position of image (within capacity; 0 when full), or without an
// image writes them into the file's section. version_only: "VstVersion" alone.
int StgWriteVstHeader(const WCHAR* path, char* image, uint32_t capacity, DriverContext* ctx,
                      const WCHAR* section, uint32_t* position, int version_only);
// The header step of a pass: 1 when the file's header matches (or the pass checks none); on a
// mismatch warning 10023 (UI build, when show_warning and not a quality pass) and 0. A write
// appends the keys to write_image. section_view may be null (then the profile functions).
int StgCheckVstHeader(const WCHAR* path, const WCHAR* section, uint32_t flags, int show_warning,
                      DriverContext* ctx, const char* section_view, char* write_image,
                      uint32_t write_capacity, uint32_t* cursor, int same_series);
// 1 when both versions have the same hundreds.
int StgIsSameVersionSeries(uint16_t a, uint16_t b);
// 1 when the printer-name section of the file has "VstVersion".
int StgHasVstVersion(const WCHAR* path, DriverContext* ctx);
// 1 when every locked item's value in the file equals the current one; else warning 12041 (UI
// build) and 0.
int StgCheckLockedItemsInFile(DriverContext* ctx, const WCHAR* path, const WCHAR* section,
                              uint32_t flags);
int StgCheckLockedItemInFile(DriverContext* ctx, const WCHAR* path, const WCHAR* section,
                             const WCHAR* key, uint32_t item_id);

// The answer of the last settings-file operation. Nothing / 0 without a work block.
void StgSetFileResult(DriverContext* ctx, int32_t value);
int32_t StgGetFileResult(const DriverContext* ctx);

// --- item filters (a null row gives 0) -------------------------------------------------------

// 1 for an extension item kept in extension files (10001-10434 except the items that stay
// with the printer: 10001-10011, 10354, 10355), else 0 (also for a null row).
int StgIsExtensionFileItem(const SettingItem* row);
// 1 for an item of the custom media list (1494-1542) while the context stores that list as a
// whole, else 0 (also for a null row or context).
int StgIsCustomMediaDataItem(const DriverContext* ctx, const SettingItem* row);
// 1 when the context stores the custom media list as a whole: the custom media feature is
// built in, build feature 12 is on and the model carries flag 1.
int StgIsCustomMediaEnabled(const DriverContext* ctx);
int StgIsNonHeaderItem(const SettingItem* row);
int StgIsPlainReadItem(const SettingItem* row);
int StgIsNotAuthCredentialItem(const SettingItem* row);
int StgIsNotJobNotifySupportItem(const SettingItem* row);
int StgIsNotJobNotifyItem(const SettingItem* row);
int StgIsNotLockInfoItem(uint32_t id);
int StgIsNotStoredJobItem(const SettingItem* row);
int StgIsAuthLockFileItem(uint32_t id);
// 1 for an id of kStgSecretItemIds.
int StgIsSecretItem(uint32_t id);

// --- custom media substitution around saves -------------------------------------------------------

struct CustomMediaSubstEntry {
  uint32_t keptValue;
  uint32_t replaced;
  uint16_t itemId;
  uint16_t reserved;
  uint32_t substitute;  // shown value
};
static_assert(sizeof(CustomMediaSubstEntry) == 16);
constexpr int kStgCustomMediaSubstCount = 7;

// Replaces the custom media types (stored 1025-1040) of the seven media items by their
// substitute; 1.
int StgSubstituteCustomMediaTypes(DriverContext* ctx,
                                  CustomMediaSubstEntry (&rows)[kStgCustomMediaSubstCount]);
// Puts the replaced values back.
void StgRestoreCustomMediaTypes(DriverContext* ctx,
                                CustomMediaSubstEntry (&rows)[kStgCustomMediaSubstCount]);

// --- test hooks ---------------------------------------------------------------------------------

// Test hook: the section buffer of a write holds this many bytes (0: the normal 32,768).
void StgSetSectionBufferLimitForTest(uint32_t bytes);
// Test hook: when set, a plain load calls it instead of the settings merge (flags as given to
// the merge); null restores the merge.
void StgSetFileLoadMergeHookForTest(int (*hook)(DriverContext*, DEVMODEW*, uint32_t));
