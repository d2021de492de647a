// What installing a printer does beyond the spooler's own work: the install-time defaults and
// the printer's default keys, the lists the driver ships (custom sizes, stamps, presets,
// quality files) and their repair, the administrator's batch-install configuration, settings
// bundles saved beside a user's settings file, the model-DLL registry and the driver's install
// programs. Declarations and constants only; inst_services.h keeps the few that the rest of
// the common library calls.
//
// Files named by paths read from inis every user can write are written, copied to or deleted
// only inside the driver's data folders (InstIsDataFolderTarget); a refused path is skipped
// like a missing entry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;

// ---- Files, sections and keys ----
inline constexpr WCHAR kInstBatchIniName[] = u"VRAX.ini";         // in the system directory
inline constexpr WCHAR kInstModelRegistryIni[] = u"nrvdb.ini";    // in the system directory
inline constexpr WCHAR kInstBundleFolder[] = u"vrax";             // under the shared data folder
inline constexpr WCHAR kInstBundleTemplate[] = u"Vxxxxxx1.vsb";   // six x: the time stamp
inline constexpr WCHAR kInstScenarioSection[] = u"ScenarioInstallData";
inline constexpr WCHAR kInstDriverType[] = u"VRAX";
inline constexpr WCHAR kInstListMarker[] = u"NORVANEVRAXDriverFileList";

// ---- Sizes and limits ----
constexpr uint32_t kInstNoCount = 0xFFFF;          // "absent" count of the list installers
constexpr uint32_t kInstMaxListEntries = 65534;    // most entries of a list walked
constexpr size_t kInstIndexKeyChars = 20;          // a formatted index key ("Deficonfiles%u")
constexpr size_t kInstSectionChars = 30720;        // section buffer of the combined-file split
constexpr size_t kInstBundleSectionChars = 32767;  // section buffer of the bundle writers
constexpr size_t kInstModelNameChars = 33;         // model name with its terminator
constexpr uint32_t kInstMaxModelSections = 999;    // "Models%d" sections walked at most
constexpr uint32_t kInstMaxExpandPrograms = 999;   // entries of each install-program list
constexpr uint32_t kInstMaxBundleCompanions = 36;  // per list: one index character each, 0-9 A-Z

// The keys of one custom size and of one stamp, by item, in the order the shipped lists write
// them; each table ends with 0.
constexpr size_t kInstFreeSizeItemSlots = 6;
constexpr size_t kInstStampItemSlots = 28;
extern const uint32_t kInstFreeSizeItems[kInstFreeSizeItemSlots];
extern const uint32_t kInstStampItems[kInstStampItemSlots];

// ---- Messages and pages ----
constexpr UINT kInstMsgPresetsDropped = 10017;  // "Some presets cannot be used ..." (OK/Cancel)
constexpr UINT kInstMsgCheckOptions = 7004;     // shown before the installable-options dialog
constexpr uint16_t kInstOptionsPage = 1011;     // installable options, run as a sub-dialog
constexpr int kInstOptionsDialogMode = 4;

// An install program gets this long before the driver goes on without it (it is not ended).
constexpr DWORD kInstExpandWaitMs = 120000;

// Default of "VraxInstDone" and "DispLang" reads: no value stored.
constexpr UINT kInstLocaleStateUnset = 32767;

// ---- Flags of the list installers (InstAddDefaultPresets, InstAddDefaultQualityFiles,
// InstInstallListsFromFile, InstCopyDefaultFiles) ----
constexpr uint32_t kInstAddEntries = 0x0001;     // add the listed files to the printer's list
constexpr uint32_t kInstCopyFiles = 0x0002;      // copy the listed files into the data folder
constexpr uint32_t kInstRewriteTarget = 0x0010;  // rewrite an existing data-folder copy
constexpr uint32_t kInstDeleteTarget = 0x0020;   // delete the data-folder copy after its entry
constexpr uint32_t kInstCheckRules = 0x0040;     // offer each file to the preset rules
constexpr uint32_t kInstKeepList = 0x0080;       // do not clear the list before adding
constexpr uint32_t kInstMarkDone = 0x0100;       // mark the default file as installed
constexpr uint32_t kInstKeepExisting = 0x1000;   // leave an existing data-folder copy unwritten

// ---- Authentication keys the batch file set (WorkBlock::batchInstallFlag) ----
constexpr uint8_t kInstAuthMode = 0x01;
constexpr uint8_t kInstAuthSecureMode = 0x02;
constexpr uint8_t kInstAuthNetworkKey = 0x04;
constexpr uint8_t kInstAuthNetworkKeyCleared = 0x08;
constexpr uint8_t kInstAuthUserName = 0x10;
constexpr uint8_t kInstAuthUserNameCleared = 0x20;

// ---- Printer default keys: how InstCopyPrinterDefaultKeys treats a key ----
enum InstDefaultKeyKind : int {
  kInstKeyCopied = 0,        // copied from the shipped defaults ini
  kInstKeyGiven = 1,         // the value handed in (mode 1)
  kInstKeyPresetRefresh = 2, // the preset-refresh mark
};
// Modes of InstCopyPrinterDefaultKeys.
constexpr int kInstKeysCopy = 0;     // every copied key from the shipped ini
constexpr int kInstKeysGiven = 1;    // the given value under the given-value keys
constexpr int kInstKeysRefresh = 2;  // empty the keys the driver no longer ships

// The install event of a connection being added (InstApplyDriverDefaultVst).
constexpr int kInstEventAddedConnection = 2;

// ---- Paths named in files every user can write ----
// 1 when path lies inside the driver's data folders (see EnvIsPathInDataFolders); the
// resolved path goes into resolved (may be null).
int InstIsDataFolderTarget(DriverContext* ctx, const WCHAR* path, WCHAR* resolved,
                           size_t capacity);

// ---- Install-time defaults and the printer's default keys (inst_defaults.cpp) ----
// Takes pending values of the install-defaults ini (QX00C170.ini, section printer_name) or
// computes language, paper and unit from the locale and the help file, into the settings.
void InstApplyInstallDefaults(const WCHAR* printer_name, DriverContext* ctx);
// 1 when "VraxInstDone" was 0 and the pending values were read (the mark is then set to 1).
int InstReadInstallDefaults(const WCHAR* printer_name, DriverContext* ctx);
// Language, paper and unit of the user's locale into the WorkBlock; 1.
int InstComputeLocaleDefaults(const WCHAR* printer_name, DriverContext* ctx);
// Writes the settings' install values as pending ("VraxInstDone" 0); 1, 0 without a path.
int InstWriteInstallDefaults(const WCHAR* printer_name, DriverContext* ctx);
// The country class of the user's locale: 1, 2, 5 or 0.
uint16_t InstGetLocaleCountryClass(DriverContext* ctx);
// The class of a telephone country code by its first digit ("1..." 1, "2..." 2, "5..." 5);
// 0 for anything else, empty or null.
uint16_t InstCountryClassOf(const WCHAR* country_code);
// Mode 0 copies the shipped default keys into the printer's section of the settings ini, mode
// 1 writes value under the given-value keys, mode 2 empties the keys without a shipped value
// and marks the preset refresh; 1 when done (any other mode: 1, nothing done), 0 without a
// path, a printer name or (mode 1) a value.
int InstCopyPrinterDefaultKeys(DriverContext* ctx, int mode, const WCHAR* value);
// InstCopyPrinterDefaultKeys mode 2.
int InstRefreshPrinterDefaultKeys(DriverContext* ctx);

// ---- Installed lists and the default files (inst_lists.cpp) ----
// Saves the device items, refreshes the default keys and upgrades the preset, quality, stamp
// and custom-size lists, each in a cancelled transaction; 1. printer is not used.
int InstRefreshInstalledLists(HANDLE printer, DriverContext* ctx);
// Splits combined preset and quality files named by the driver's default settings file into
// one file per entry in the data folders; 1, 0 when memory is short.
int InstSplitDefaultFiles(DriverContext* ctx);

// ---- Shipped lists, their copy and repair (inst_shipped_lists.cpp) ----
// context_value is accepted and not used; ctx may be null (a context of printer is made).
int InstCopyDriverIniLists(HANDLE printer, uint32_t context_value, int16_t mode,
                           DriverContext* ctx);
int InstCopyShippedLists(HANDLE printer, uint32_t context_value, int16_t mode, DriverContext* ctx);
// 1 when the target's list version is missing or of another hundreds than the source's;
// *missing (may be null) is set when the target has none.
int InstIsListVersionOutdated(const WCHAR* target, const WCHAR* source, int* missing,
                              DriverContext* ctx);
int InstCopyShippedSizeAndStampLists(const WCHAR* target, const WCHAR* source, DriverContext* ctx);
int InstCopyShippedListVersion(const WCHAR* target, const WCHAR* source, DriverContext* ctx);
int InstApplyDefaultFileFreeSizes(const WCHAR* target, const WCHAR* source, DriverContext* ctx);
// section_name is ignored: the printer information always lives in [PrinterInformation].
int InstCopyPrinterInformation(const WCHAR* section_name, const WCHAR* target,
                               const WCHAR* source);
// Rebuilds the custom-size or stamp list of the settings ini from the shipped one when an
// entry lacks a value that matters; 1, 0 without a path, name, language or buffer.
int InstRepairStampAndSizeLists(DriverContext* ctx);
// 1 when a stamp entry of this kind needs item_id to have a value.
int InstStampKeyMatters(uint32_t item_id, uint32_t kind);

// ---- The batch-install configuration (inst_batch.cpp) ----
// InstGetBatchIniPath, InstHasDrvInstSet, InstWriteDrvInstSet, InstGetDriverDefaultVst:
// inst_services.h.
// The batch file's path into buffer (at least 260 characters); 1 when built.
int InstMakeBatchIniPath(WCHAR* buffer, size_t capacity);
// 1 when no key of the section asks for anything; 0 for a null section.
int InstIsBatchSectionEmpty(const WCHAR* ini, const WCHAR* section);
// 1 when the batch file exists and the printer's section is not empty.
int InstHasBatchSettings(DriverContext* ctx);
int InstHasBatchSettingsForName(const WCHAR* printer_name);
int InstHasBatchSettingsForHandle(HANDLE printer);
// The same on the printer's section of the defaults ini of the handle's driver directory.
int InstHasDriverIniBatchSettings(const WCHAR* printer_name, HANDLE printer);
// "DefaultVst" of the batch file's / the settings ini's printer section; 1 when non-empty.
int InstGetBatchDefaultVst(WCHAR* buffer, size_t capacity, DriverContext* ctx);
int InstGetPrinterDefaultVst(WCHAR* buffer, size_t capacity, DriverContext* ctx);
// The data-folder keys of one section of one file ("VRAXDirectory", "VRAXDirectoryClient");
// both keys are removed, the file's time kept.
int InstApplyDataFolderKeys(HANDLE printer, const WCHAR* section, const WCHAR* ini);
// The same with a given Windows folder (the drive "%SYSTEMDRIVE%" stands for).
int InstApplyDataFolderKeysIn(HANDLE printer, const WCHAR* section, const WCHAR* ini,
                              const WCHAR* windows_dir);
// "SpoolDirectory" and "SpoolDirectoryAll"; 1 (0 only when memory is short).
int InstApplySpoolFolderKeys(const WCHAR* ini, const WCHAR* section, DriverContext* ctx);
// "SetUserCode"; *changed is set when the key was present. 1.
int InstApplyBatchUserCode(const WCHAR* ini, const WCHAR* section, int* changed,
                           DriverContext* ctx);
// The user ID, owner and authentication keys; 1 when any of them was present.
int InstApplyBatchIdentity(const WCHAR* ini, const WCHAR* section, DriverContext* ctx);
// Every setting key of the printer's batch section; 1 when the section asked for a starting
// settings file or was empty.
int InstApplyBatchSettings(DriverContext* ctx);
// The batch file's starting settings file and its lists; upgrade 1 re-applies the recorded
// file on a terminal server.
int InstApplyBatchDefaultVst(uint32_t flags, DriverContext* ctx, int upgrade);
// The driver's default bundle; 1 (0 only when memory is short).
int InstApplyDriverDefaultVst(uint32_t flags, int event_type, DriverContext* ctx);
// Installs the preset and quality lists a settings file names (flags: kInst*).
int InstInstallListsFromFile(const WCHAR* file, const WCHAR* language, uint32_t flags,
                             DriverContext* ctx);
int InstImportFreeSizesFrom(const WCHAR* file, const WCHAR* language, DriverContext* ctx);
int InstImportStampsFrom(const WCHAR* file, const WCHAR* language, DriverContext* ctx);
// Mode 0 writes the install user code, 1 also the most recently used code, 2 only the
// switches (never a code).
int InstWriteUserCodeIni(const WCHAR* printer_name, int mode, DriverContext* ctx);
int InstWriteBatchInstallDone(const WCHAR* ini, const WCHAR* section, int value);
int InstMarkBatchInstallDone(const WCHAR* settings_ini, const WCHAR* section, int value,
                             int to_printer_data, DriverContext* ctx);
// 1 when printer data "BatchInstallDone" reads four bytes that are not 0.
int InstIsBatchInstallDone(HANDLE printer);
// Replaces a leading "%SYSTEMDRIVE%" (any case) by the drive of windows_dir and, when allowed,
// a leading "%SYSTEMROOT%" by windows_dir; 1 when the result fits out, else 0.
int InstExpandBatchFolder(const WCHAR* value, const WCHAR* windows_dir, int allow_system_root,
                          WCHAR* out, size_t capacity);
// Value checks of the batch keys.
// 1 when text has 1..max_chars characters, each an ASCII letter or digit.
int InstIsAsciiAlnum(const WCHAR* text, size_t max_chars);
// 1 when text has 1..max_chars characters, each a decimal digit.
int InstIsDecimalDigits(const WCHAR* text, size_t max_chars);
// Bytes of text in the machine's ANSI code page (without the terminator).
int InstAnsiLength(const WCHAR* text);
// 1 for "0" or "1".
int InstIsModeValue(const WCHAR* text);

// ---- Default presets, quality files, the preset refresh (inst_presets.cpp) ----
constexpr int kInstOldPresetEntries = 16;   // the preset store's limit
struct InstPresetEntry {            // one entry of the printer's old list (InstRebuildPresetList)
  WCHAR path[260];                  // "PresetList%d", up to 259 characters
  WCHAR name[513];                  // "PresetList%dName", up to 512
  WCHAR comment[513];               // "PresetList%dComment", up to 512
  WCHAR vsdPath[260];               // path with the extension "vsd"
  int drop;
};
int InstAddDefaultPresets(const WCHAR* default_file, const WCHAR* language, uint32_t flags,
                          DriverContext* ctx, int32_t old_count, const InstPresetEntry* old_list);
int InstAddDefaultQualityFiles(const WCHAR* default_file, const WCHAR* language, uint32_t flags,
                               DriverContext* ctx);
// 1 and *index when file_name's first eight characters name an entry of list.
int InstFindPresetInList(const WCHAR* file_name, int32_t count, const InstPresetEntry* list,
                         int32_t* index);
// 1, 0 when memory is short.
int InstCopyDefaultFiles(DriverContext* ctx, uint32_t flags);
int InstCopyInstallFiles(const WCHAR* ini, const WCHAR* language, DriverContext* ctx);
// ask 1 lets the user keep presets that no longer fit; 0 when the user cancelled.
int InstRebuildPresetList(DriverContext* ctx, int ask);
int InstIsPresetFileUsable(const WCHAR* file, DriverContext* ctx);
// void InstRefreshPresetsOnce(ctx, mode): inst_services.h.
// Reads a key into buffer (260 characters); the characters read.
int InstReadIniString(const WCHAR* file, const WCHAR* section, const WCHAR* key, WCHAR* buffer);

// ---- Settings bundles (inst_scenario.cpp) ----
// A save of a user's settings file also writes a bundle: the settings with the printer's
// presets and quality files, in a new folder of the shared data folder named by the save's
// time, and a list file beside the user's file naming it. Buffers are 260 characters.
// Makes the bundle folder of a save; buffer receives the bundle path. 1 when the folder was
// made.
int InstCreateScenarioFolder(const WCHAR* user_file, WCHAR* buffer, DriverContext* ctx);
// Writes the bundle, its companions and the list file; bundle_path is a work area and ends
// holding the list file's path. The result of the last step that ran.
int InstWriteScenarioBundle(const WCHAR* user_file, WCHAR* bundle_path, DriverContext* ctx);
int InstWriteScenarioMainFile(const WCHAR* bundle, WCHAR* section_buffer,
                              const WCHAR* user_file, DriverContext* ctx);
int InstWriteScenarioPresetFiles(WCHAR* bundle, WCHAR* section_buffer, DriverContext* ctx);
int InstWriteScenarioQualityFiles(WCHAR* bundle, WCHAR* section_buffer, DriverContext* ctx);
int InstWriteScenarioList(WCHAR* bundle_buffer, const WCHAR* user_file, DriverContext* ctx);
// The [ScenarioInstallData] header; 1 when every key was written.
int InstWriteScenarioHeader(const WCHAR* file, DriverContext* ctx);
// Removes the bundle the user file's list names (only inside the bundle folders) and the
// list; 1.
int InstRemoveScenarioBundle(const WCHAR* user_file, DriverContext* ctx);
// Deletes the files of the bundle folder holding path and the folder; 1 when removed.
int InstRemoveFolderFiles(const WCHAR* path_in_folder, DriverContext* ctx);
// The stamp's seconds, counting every month as 31 days from 1970.
uint64_t InstGetStampSeconds(const SYSTEMTIME& time);
// The six least significant base-36 digits of value, most significant first, terminated.
void InstFormatBase36Stamp(uint64_t value, WCHAR out[7]);
// The six base-36 characters one up / one down (wrapping); unchanged when one is not 0-9/A-Z.
void InstStepBase36Name(WCHAR* six);
void InstStepBase36NameBack(WCHAR* six);
// The index character of companion i: '0'-'9', then 'A'-'Z'.
WCHAR InstIndexCharacter(uint32_t i);

// ---- The model-DLL registry and install programs (inst_model_registry.cpp,
// inst_expand.cpp) ----
// InstGetDriverModelName, InstSkipLeadingSpaces: inst_services.h.
// "LoadDll32" and "Version32" of the model's section of QXINST.INI; 1, 0 without a model.
int InstReadInstallIniDllEntry(WCHAR* load_dll, size_t load_cap, WCHAR* version,
                               size_t version_cap, DriverContext* ctx);
// "LoadDll", "ResDll" and "Version" of the model's section of registry_path; 1, 0 without a
// model.
int InstReadModelDllRegistryEntry(WCHAR* load_dll, size_t load_cap, WCHAR* res_dll,
                                  size_t res_cap, WCHAR* version, size_t version_cap,
                                  const WCHAR* registry_path, DriverContext* ctx);
// Writes the model's entry (or every "Models%d" model's) into nrvdb.ini; 1, 0 without a model.
int InstWriteModelDllRegistry(DriverContext* ctx);
int InstWriteModelDllRegistryForModels(DriverContext* ctx);
// Rewrites the registry when an entry differs from what the driver installs; 1, 0 without a
// model.
int InstSyncModelDllRegistry(DriverContext* ctx);
int InstSyncModelDllRegistryForModels(DriverContext* ctx);
// Runs the install programs of [Expand File] from the driver directory, hidden, each for at
// most kInstExpandWaitMs.
void InstRunExpandFiles(DriverContext* ctx);
// 1 when value may name a program inside the driver directory: non-empty, relative, no drive,
// no ".." component and no wildcard.
int InstIsExpandProgramName(const WCHAR* value);
