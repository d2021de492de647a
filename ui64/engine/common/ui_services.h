// What the common library calls in the spooler entry points and the property-sheet engine:
// the feature-module framework (module table rows, the per-context list, events and their
// records, built-in functions), the UI resource module and its strings, page and control
// records and lookups, resolutions and device modes. Declarations only; the framework lives in
// ui_ucf.cpp, strings in ui_strings.cpp, resolution lookups in ui_resolution.cpp, page and
// control lookups in ui_page_tables.cpp, the page refresh in ui_page_refresh.cpp, run-time
// flags in ui_runtime_flags.cpp, value changes and built-in functions in ui_value_change.cpp,
// the printer default device mode in ui_printer_default.cpp and device capabilities in
// ui_device_caps.cpp (placeholders there until the engine is built). Nothing here may assume
// the user-interface build: every build links these.
#pragma once

#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct SettingItem;
struct FeatureNode;
struct PageDesc;
struct ControlDesc;

// ---- Feature-module events ----
// The codes the engine, the settings code and the modules raise. A record lives on the
// raiser's stack for the call; a module answers only by writing into it.
enum UcfEventCode : uint32_t {
  kUcfEvSetUp = 1,                 // framework set up
  kUcfEvTearDown = 2,              // framework torn down
  kUcfEvGreyState = 3,             // UcfGreyStateRecord
  kUcfEvStoreSaveItem = 4,         // UcfStoreItemRecord
  kUcfEvStoreLoadItem = 5,         // UcfStoreItemRecord
  kUcfEvFileItem = 6,              // UcfFileItemRecord
  kUcfEvDrawPicture = 7,
  kUcfEvBidiTrayFits = 8,          // UcfTrayFitsRecord
  kUcfEvBidiTrayReport = 9,        // UcfTrayReportRecord
  kUcfEvBidiRefreshBegins = 10,    // no record
  kUcfEvChaptersRevalidate = 11,   // no record
  kUcfEvChapterLimits = 12,        // UcfAnswerRecord, answer preset to 1
  kUcfEvQualityMerge = 13,         // no record
  kUcfEvShiftCtrlDoubleClick = 14,
  kUcfEvLanguageSectionCopied = 15,
  kUcfEvDecorate = 16,
  kUcfEvPluginBidiData = 17,       // UcfOwnerAnswerRecord
  kUcfEvStoreLoaded = 18,          // UcfStoreDoneRecord
  kUcfEvBidiQueryStarts = 21,      // UcfAnswerRecord: non-zero asks for the tray details
  kUcfEvBidiQueryDone = 22,
  kUcfEvStoreSaved = 23,           // UcfStoreDoneRecord
  kUcfEvFilePassDone = 24,         // UcfFilePassRecord
  kUcfEvSubDialogCommand = 25,
  kUcfEvTransactionBegun = 26,     // no record
  kUcfEvTransactionCancelled = 27, // no record
  kUcfEvFirstPageApplies = 28,
  kUcfEvFeaturePictureDrawn = 29,
  kUcfEvResolutionList = 30,
  kUcfEvQualityValue = 32,         // UcfQualityValueRecord
  kUcfEvBinList = 33,
  kUcfEvSubDialogCancelled = 34,
  kUcfEvSubDialogConfirmed = 35,
  kUcfEvColorMatchingChanged = 36, // no record
  kUcfEvRenderer = 37,
  kUcfEvEditDisplayValue = 38,
  kUcfEvEditTyping = 39,
  kUcfEvEditFocusValue = 40,
  kUcfEvEditReplaced = 41,
  kUcfEvAlertAnswered = 42,
  kUcfEvSpinValue = 43,
  kUcfEvCustomPaperIn = 44,        // UcfDevmodeRecord
  kUcfEvPaperGeometry = 45,        // UcfPaperGeometryRecord
  kUcfEvSpinRange = 46,
  kUcfEvChangeActionsBegin = 47,
  kUcfEvPrinterInitDone = 48,      // no record
  kUcfEvPrinterInitOther = 49,     // UcfInitOtherRecord
  kUcfEvInchDisplay = 51,
  kUcfEvMergeDone = 52,            // UcfMergeRecord
  kUcfEvDefaultsApplied = 53,      // no record
  kUcfEvFitPaper = 54,             // UcfAnswerRecord, answer preset to 0
  kUcfEvEditStepped = 55,
  kUcfEvPicturePlaced = 56,
  kUcfEvJobInfoText = 57,          // UcfJobInfoTextRecord
  kUcfEvMirroredBar = 58,
  kUcfEvLocksToPresets = 59,       // no record
  kUcfEvLocksToQuality = 60,       // no record
  kUcfEvDefaultLockOn = 61,
  kUcfEvDefaultLockOff = 62,
  kUcfEvBundleDeviceFiles = 63,
  kUcfEvBundleQualityFiles = 64,
  kUcfEvPluginBidiData2 = 65,
  kUcfEvControlRefreshed = 66,
  kUcfEvComboChanged = 67,
};

// Built-in function numbers the common library runs itself.
constexpr uint16_t kUcfFuncQualityMerge = 124;
constexpr uint16_t kUcfFuncLockRefresh = 312;

// Records of the events the common library raises.
struct UcfGreyStateRecord {       // 3: a module that decides sets the grey bits and handled
  ControlDesc* control;
  PageDesc* page;
  uint64_t handled;
};
struct UcfStoreItemRecord {       // 4, 5: skip = 1 keeps the item out of the pass
  uint64_t mode;
  const SettingItem* row;
  uint64_t skip;
};
struct UcfFileItemRecord {        // 6: exclude = 1 keeps the item out of the pass
  const SettingItem* row;
  uint64_t exclude;
};
struct UcfAnswerRecord {          // 12, 21, 54
  uint64_t answer;
};
struct UcfTrayFitsRecord {        // 8: answer non-zero when a tray of these attributes suits
  uint64_t attributes;            //    chapter kind 1-3 (0: any chapter default)
  uint64_t kind;
  uint64_t answer;
};
struct UcfTrayReportRecord {      // 9: a tray the printer reported as a chapter default; the
  uint64_t attributes;            //    module stores its source and sets bits of the
  uint64_t source;                //    function byte
  uint8_t* functionByte;
};
struct UcfOwnerAnswerRecord {     // 17: the window a module may show over, and its answer
  uint64_t owner;
  uint64_t answer;
};
struct UcfJobInfoTextRecord {     // 57: a module may replace the text; the raiser keeps its own
  WCHAR* text;                    //     capacity and terminates the text afterwards
  uint64_t capacity;
};
struct UcfStoreDoneRecord {       // 18, 23
  uint64_t storeClass;
  uint64_t mode;
};
struct UcfFilePassRecord {        // 24: 1 read, 2 write, 0x4 preset pass
  uint64_t passFlags;
  const WCHAR* path;
};
struct UcfQualityValueRecord {    // 32: a module may replace the value
  DEVMODEW* devmode;
  const SettingItem* row;
  uint64_t value;
};
struct UcfDevmodeRecord {         // 44
  DEVMODEW* devmode;
};
struct UcfPaperGeometryRecord {   // 45: a module that handled the custom size sets handled
  DEVMODEW* devmode;
  uint64_t handled;
};
struct UcfMergeRecord {           // 52
  uint64_t mergeFlags;
};
struct UcfListsCopiedRecord {     // 15: the shipped lists of source reached target's language
  const WCHAR* source;            //     section; flag 0 copied, 1 target already current
  const WCHAR* target;
  uint64_t flag;
};
struct UcfBundleRecord {          // 63, 64: the companions of this bundle were written (a
  const WCHAR* bundlePath;        //         module derives their names from the path)
};
struct UcfInitOtherRecord {       // 49: a connection was set up (type 2); a module sets
  uint64_t type;                  //     rewriteRegistry to 1 to have the model-DLL registry
  uint64_t rewriteRegistry;       //     written again
};

// ---- The feature-module table ----
using UcfBuiltInHook = int (*)(DriverContext* ctx, uint16_t number, void* priv);
using UcfControlHook = int (*)(DriverContext* ctx, PageDesc* page, ControlDesc* control,
                               uint32_t message, WPARAM wparam, LPARAM lparam, void* priv);
using UcfEventHook = int (*)(DriverContext* ctx, uint32_t code, void* record, void* priv);

// One row of the module table. In the static table the private buffer is null; in a context's
// copy it is a zero-filled block of privateSize bytes (null when the size is 0).
struct UcfModule {
  uint64_t privateSize;
  void* privateBuffer;
  UcfBuiltInHook builtInFunc;   // non-zero: the module ran the number
  UcfControlHook control;       // non-zero: the message was handled
  UcfEventHook event;           // non-zero: ends the broadcast
};

constexpr int kUcfModuleCount = 10;

// The context's copy of the table; the WorkBlock holds its pointer.
struct UcfModuleList {
  UcfModule* modules;
  int32_t count;
};

// Sets the framework up from the static table: clears the chapter array and its flag, forgets
// the preset snapshots, copies the table, gives every module with a private size its zeroed
// buffer and raises event 1. Out of memory: no list, and every later call does nothing.
void UiInitUcfModules(DriverContext* ctx);
// The same from a given table (set-up of tests and of builds with another table).
void UiInitUcfModulesFrom(DriverContext* ctx, const UcfModule* table, int count);
// Frees the chapter array and the preset snapshots; with a list, raises event 2 and frees
// every private buffer, the table copy and the list.
void UiTermUcfModules(DriverContext* ctx);
// Offers the event to the event hooks in table order until one answers non-zero. Returns the
// number of modules (0 without a list); callers read the answer from their record.
int UiRaiseUcfEvent(DriverContext* ctx, uint32_t code, void* record);
// Offers the number to the built-in function hooks in table order until one answers non-zero.
void UiRunUcfBuiltInFunc(DriverContext* ctx, uint16_t number);
// Runs a built-in function named by a model Action: 1, 3, 4 recompute the paper items, 2 raises
// a state flag, every other number goes to the feature modules.
void UiRunBuiltInFunc(DriverContext* ctx, uint16_t number);

// ---- Sub-dialogs ----
// Runs page page_id of the property sheet as a modal sub-dialog over owner (mode: how the page
// is set up); sets WorkBlock::sheetApplyState to 1 when the user confirmed, else 0. Returns
// the answer (IDOK or IDCANCEL).
int UiRunSubDialog(DriverContext* ctx, HWND owner, uint16_t page_id, int mode);

// ---- Resources and strings ----
// The UI resource module of the context, loaded on first use into its first slot; null when
// it cannot be loaded.
HMODULE UiGetResourceModule(DriverContext* ctx);
// Frees both resource modules of the context when loaded and clears both slots.
void UiFreeResourceModules(DriverContext* ctx);
// While alive, a resource module of this context found missing is not looked for again on
// this thread: a loop over every item loads a string per item, and each look-up walks the
// driver folders. Scopes do not nest; an inner one leaves the outer one in charge.
class UiResourceMissScope {
 public:
  explicit UiResourceMissScope(DriverContext* ctx);
  ~UiResourceMissScope();
  UiResourceMissScope(const UiResourceMissScope&) = delete;
  UiResourceMissScope& operator=(const UiResourceMissScope&) = delete;

 private:
  bool owner_;
};
// Loads a string into the buffer (capacity in characters, terminator included); with decorate
// set, completes it with live values. The buffer always ends up terminated; a missing module
// or string leaves it empty. Returns the characters stored.
int UiLoadString(DriverContext* ctx, UINT id, WCHAR* buffer, int capacity, int decorate);
// Completes a loaded string in place (an item's text, a paper size with its unit, a unit
// name...), never beyond the capacity.
void UiDecorateString(DriverContext* ctx, UINT id, WCHAR* buffer, int capacity);
// Turns every '.' into ',' from the end of the text back to the last '('.
void UiSetDecimalComma(WCHAR* text);

// ---- Pages and controls ----
// The page and control records of the property-sheet engine. A context owns copies; the
// engine writes the run-time members.
struct PageDesc {
  uint16_t dialogId;          // the key of every lookup; also a page id in model Actions
  uint16_t uiNumber;
  uint16_t flags;
  const char* symbol;         // QLX_IDD_...
  uint16_t helpId;
  ControlDesc* controls;
  int16_t controlCount;
  HWND window;                // while the page exists
  uint32_t modal;
};

struct ControlDesc {
  int16_t uiNumber;           // binds the control to its item and model feature
  uint16_t controlId;         // for an option control of a list feature, the option id
  uint16_t kind;
  uint16_t aliasId;
  uint16_t helpId;
  uint16_t hintId;
  uint16_t markMessageId;
  int16_t relatedId;
  int16_t builtInFunc;
  const FeatureNode* feature;    // set when the page is initialised
  const SettingItem* row;        // the bound setting item
  void* savedWndProc;
  const void* kindData;
  uint32_t flags;
  uint16_t state;             // bits 0-1 hide state, bits 2-3 grey state
  HWND window;
  uint32_t runtimeBits;       // bit 0: under an administrator lock
  uint16_t lockMessageId;
  int16_t lockItemId;         // 0 for none
};

// The page table header a context slot points to.
struct PageTable {
  int64_t count;
  PageDesc* rows;
};

PageDesc* UiFindPage(DriverContext* ctx, uint16_t dialog_id);
// A null context searches the template context's table.
PageDesc* UiFindPageByName(DriverContext* ctx, const char* symbol);
// A null page searches every page of the context in table order.
ControlDesc* UiFindControl(DriverContext* ctx, PageDesc* page, uint16_t control_id);
ControlDesc* UiFindControlBySymbolName(DriverContext* ctx, PageDesc* page, const char* symbol);
// The control bound to that UI item number (16-bit compare) on the page, or on every page of
// the context in table order when page is null; null when none or for UI item number 0.
ControlDesc* UiFindControlByUiNumber(DriverContext* ctx, PageDesc* page, uint16_t ui_number);
// Sets the notify flags of the items the pages listen to, at page initialisation.
void UiSetRuntimeFlags(DriverContext* ctx);
// Rebuilds the controls of the page whose flags meet the requested refresh bits.
void UiRefreshPage(DriverContext* ctx, PageDesc* page, int full);
// Clears the change state of every row of the context's item table.
void UiClearItemChangeBits(DriverContext* ctx);

// ---- Devices and device modes ----
struct ResolutionEntry {
  uint16_t code;
  uint16_t xDpi;
  uint16_t yDpi;
};

// Copies the printer's default device mode into the context's; 1 when copied and of the same
// model and size.
int UiLoadPrinterDefaultDevmode(DriverContext* ctx);
const ResolutionEntry* UiFindResolutionEntry(uint16_t code);
uint16_t UiFindResolutionIdByX(uint16_t x_dpi);
uint16_t UiFindNextResolutionIdByX(uint16_t x_dpi, uint16_t code);
// The number of resolution pairs of DC_ENUMRESOLUTIONS; with an array, at most max_pairs
// pairs {x, y} are written into it.
int UiCapsResolutions(DriverContext* ctx, int32_t* pairs, int max_pairs);
// 1 when vdmSourceOptionTypeDuplex is non-zero.
int UiHasSourceOptionTypeDuplex(DriverContext* ctx);

// ---- Device-capability lists (ui_device_caps.cpp, every build) ----
// Each answers the number of elements, -1 when the feature is missing or a listed option has
// no option-name row where the list needs one; with an output, writes that many elements.
// An output must hold as many elements as the call without one answered: the stride is the
// caller's contract (the spooler's call has no size), and no slot past count x stride is
// written. item_id: the spooler passes kItmId_dmPaperSize for the papers and
// kItmId_dmDefaultSource for the bins.
int32_t UiCapsPapers(DriverContext* ctx, uint16_t* out, uint32_t item_id);
// POINT pairs {width, length} in tenths of a millimetre.
int32_t UiCapsPaperSizes(DriverContext* ctx, int32_t* pairs, uint32_t item_id);
int32_t UiCapsPaperNames(DriverContext* ctx, WCHAR* out, uint32_t stride, uint32_t item_id);
int32_t UiCapsBins(DriverContext* ctx, uint16_t* out, uint32_t ignored_item);
int32_t UiCapsBinNames(DriverContext* ctx, WCHAR* out, uint32_t stride, uint32_t ignored_item);
// Mode 0: resolution pairs {x, y}; mode 1: resolution codes. At least one entry (the model's
// default resolution when the model lists none).
int32_t UiListResolutions(DriverContext* ctx, int32_t* out, int mode);
// The code of the first resolution row of x_dpi by y_dpi; 0 when none (or either is 0).
uint16_t UiFindResolutionId(uint16_t x_dpi, uint16_t y_dpi);
// The smallest (kind DC_MINEXTENT) or largest (any other kind) paper the model takes, in
// tenths of a millimetre within the custom-size limits: with a pair, {width, length} as two
// 16-bit values; returns length << 16 | width.
int32_t UiCapsExtent(DriverContext* ctx, int16_t* pair, int kind);
// The same extent as two 32-bit values (largest non-zero: the maximum); 1.
int UiGetLongExtent(DriverContext* ctx, int32_t* pair, int largest);
// Bit n of the low byte of value: 1/0.
int UiTestBit(uint64_t value, int n);
// The model's custom paper limits in 1/1200 inch; the four single readers of the same.
void UiGetPaperLimits(DriverContext* ctx, POINT* minimum, POINT* maximum);
int32_t UiGetMinWidth(DriverContext* ctx);
int32_t UiGetMinLength(DriverContext* ctx);
int32_t UiGetMaxWidth(DriverContext* ctx);
int32_t UiGetMaxLength(DriverContext* ctx);

// One row of the pages-per-sheet table: the vdmNUPPOSTKind value and its pages.
struct NupEntry {
  uint32_t kind;
  uint32_t pages;
};
// The static pages-per-sheet table (ui_page_tables.cpp); *count set to its rows.
const NupEntry* UiGetNupTable(int32_t* count);

// The record of events kUcfEvResolutionList and kUcfEvBinList: a module that sets flag makes
// the hidden options count in the list.
struct UcfFlagRecord {
  uint64_t flag;
};

// ---- The printer default device mode (ui_printer_default.cpp) ----
// 1 when the printer's record carries a default device mode.
int UiHasPrinterDefaultDevmode(HANDLE printer);
// Copies the context's device mode to the caller as the call mode asks (DM_OUT_BUFFER,
// DM_OUT_DEFAULT), with the capability block and the collate fields brought up to date; 1.
int UiCopyResultDevmode(DriverContext* ctx);

// ---- The help module (ui_strings.cpp) ----
// When *module is null, loads the printer's help module (its help file's name with the
// extension "dll", from the driver folder only, as data: no code of it runs); a refused name
// or a failure leaves it null. Returns *module.
HMODULE UiLoadHelpResourceModule(HANDLE printer, HMODULE* module);
// Frees a module of UiLoadHelpResourceModule; null is allowed.
void UiFreeModule(HMODULE module);
