// What the common library calls in the spooler entry points and the property-sheet engine:
// the feature-module framework (module table rows, the per-context list, events and their
// records, built-in functions), the UI resource module and its strings, page and control
// records and lookups, resolutions and device modes. Declarations only; the framework lives in
// ui_ucf.cpp, strings in ui_strings.cpp, resolution lookups in ui_resolution.cpp, page and
// control lookups in ui_page_tables.cpp, the change marks and built-in functions in
// ui_value_change.cpp, the printer default device mode in ui_printer_default.cpp and the
// device capabilities in ui_device_caps.cpp. The static page, control,
// item-size and click-zone tables are generated at build time from ui64/engine/tables/*.tsv.
// Nothing here may assume the user-interface build: every build links these (the lookups by
// window and the control-message chain are in ui64/engine/ui_engine.h, the page engine with
// its refresh and run-time flags in ui64/engine/ui_page_engine.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "vxp/types.h"

struct DriverContext;
struct SettingItem;
struct FeatureNode;
struct ModelImage;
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

// Records of the events the engine raises (the remaining codes carry no record or a record
// of their raiser's own).
struct UcfDecorateRecord {        // 16: a module writes the text into buffer (capacity chars)
  int64_t stringId;
  WCHAR* buffer;
  uint64_t capacity;
};
// State word of a control (ControlDesc::state): bits 0-1 hidden, bits 2-3 greyed.
constexpr uint16_t kUiStateHideMask = 0x0003;
constexpr uint16_t kUiStateGreyMask = 0x000C;
constexpr int kUiStateGreyShift = 2;

struct UcfPageControlRecord {     // 14, 66: the page and control concerned
  PageDesc* page;
  ControlDesc* control;
};
struct UcfSubDialogCommandRecord {  // 25: a sub-dialog ends with this command
  PageDesc* page;
  ControlDesc* control;
  uint64_t command;
};
struct UcfPageRecord {            // 34, 35: the context's page when the sub-dialog ended
  PageDesc* page;
};
struct UcfControlValueRecord {    // 38-41, 43, 51, 55, 58, 67: answer or value of a control
  ControlDesc* control;
  int64_t value;
};
struct UcfSpinRangeRecord {       // 46: answered 1 makes maximum and minimum replace the
  ControlDesc* control;           //     computed ones
  int64_t maximum;
  int64_t minimum;
  int64_t answered;
};
struct UcfChangeActionsRecord {   // 47: change actions of the page's feature begin
  PageDesc* page;
  const FeatureNode* feature;
};
struct UcfPicturePlacedRecord {   // 56: an answer other than 0xFFFF sets the colour adjustment
  ControlDesc* control;
  uint64_t pictureId;
  uint64_t answer;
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
// Runs page page_id over owner (may be null) inside a settings transaction: a modal dialog
// (mode 4), a nested sheet of the pages whose flags carry the mode's bits 0xF0 (or of the
// nested-sheet pages), or a settings-file dialog. WorkBlock::sheetApplyState ends 1 when the
// user confirmed, else 0. Returns the dialog's answer (2: cancelled), 0 for a page not in the
// table, -1 when nothing could be shown (no UI resource module, no runner in this build).
int UiRunSubDialog(DriverContext* ctx, HWND owner, uint16_t page_id, int mode);
// The runner behind UiRunSubDialog; the user-interface library sets it as it loads (tests may
// put a stand-in). Returns the runner it replaces.
using UiSubDialogRunner = int (*)(DriverContext* ctx, HWND owner, uint16_t page_id, int mode);
UiSubDialogRunner UiSetSubDialogRunner(UiSubDialogRunner runner);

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
// The context's second resource module (the first one's name with 'C', 'X', 'X' at length - 8,
// - 6 and - 5), loaded on first use into its second slot; null when it cannot be loaded or the
// path is shorter than 8 characters.
HMODULE UiGetAltResourceModule(DriverContext* ctx);
// Writes value / scale with as many decimals as the scale has powers of ten (10 -> 1 ...
// 10000 -> 4; 1 or more than 4: the value alone), with the display language's decimal mark.
// Never writes past capacity characters (terminator included); returns the characters stored.
int UiFormatScaledNumber(WCHAR* buffer, int capacity, int32_t scale, int32_t value,
                         DriverContext* ctx);

// Decoration kinds of a string id.
enum UiDecorationKind : uint32_t {
  kUiDecorItemText = 1,     // ":" and the text of the row's item
  kUiDecorPaperSize = 2,    // "(W x L unit)" of a custom size
  kUiDecorUnitName = 3,     // the display unit's name in place of the string
  kUiDecorByModules = 4,    // the feature modules fill it in (event kUcfEvDecorate)
  kUiDecorNumberRange = 5,  // the two "%s" places: minimum and maximum of a custom size edit
  kUiDecorMediaName = 6,    // a custom media name (off in this build)
};
// One row of the decoration table; the first row with the loaded id decides.
struct UiStringDecoration {
  uint32_t stringId;        // 0 ends the table
  uint32_t itemId;          // read by kinds 1 and 6
  uint32_t kind;            // UiDecorationKind
};
static_assert(sizeof(UiStringDecoration) == 12);
constexpr int kUiStringDecorationRows = 79;
// The static decoration table (rows before the terminator in *count).
const UiStringDecoration* UiGetStringDecorationTable(int32_t* count);
// The unit names a decoration appends (string ids).
constexpr UINT kUiStrUnitMetric = 153;
constexpr UINT kUiStrUnitInch = 154;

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

// One member of an auto-repeat group: the control stepped and by how much. Fields after the
// step are not read.
struct UiRepeatGroupEntry {
  uint16_t controlId;
  int16_t step;
  uint32_t reserved;
};
static_assert(sizeof(UiRepeatGroupEntry) == 8);

// Kind data of tag 5: the controls an auto-repeat button steps (rows of the control table).
struct UiRepeatGroup {
  uint16_t tag;                       // 0: 5
  int16_t count;                      // 2: entries; 0 or less steps nothing
  const UiRepeatGroupEntry* entries;  // 8
};
static_assert(sizeof(UiRepeatGroup) == 16);

// One line of a settings summary: the label's string id, the UI item number of the setting
// that turns the function on and that of the setting whose value is shown (0: none).
struct UiSummaryEntry {
  uint16_t label;
  uint16_t switchUi;
  uint16_t valueUi;
};
static_assert(sizeof(UiSummaryEntry) == 6);

// Kind data of tag 4 on a read-only edit: the lines of its settings summary (summaries.tsv).
struct UiSummaryList {
  uint16_t tag;                   // 0: 4
  uint16_t count;                 // 2: entries
  const UiSummaryEntry* entries;  // 8
};
static_assert(sizeof(UiSummaryList) == 16);

// The page table header a context slot points to.
struct PageTable {
  int64_t count;
  PageDesc* rows;
};

// Page flags (PageDesc::flags).
constexpr uint16_t kUiPageDocument = 0x0001;     // page of the document sheet
constexpr uint16_t kUiPageDevice = 0x0002;       // page of the device sheet
constexpr uint16_t kUiPageSubDialog = 0x0004;    // run as a modal dialog box
constexpr uint16_t kUiPagePresetSheet = 0x0010;  // page of the preset-editing sheet
constexpr uint16_t kUiPageNestedSheet = 0x0020;  // one of the pages opened together as a sheet
constexpr uint16_t kUiPageFileOpen = 0x0100;
constexpr uint16_t kUiPageSettingsFile = 0x0200;
constexpr uint16_t kUiPageFileRefer = 0x0400;
constexpr uint16_t kUiPageOptionSave = 0x0800;
constexpr uint16_t kUiPageOptionRefer = 0x1000;
constexpr uint16_t kUiPageFileSave = 0x2000;
constexpr uint16_t kUiPageColorFiles = 0x4000;   // filter and folder key only; not a file page
constexpr uint16_t kUiPageSpoolFiles = 0x8000;
constexpr uint16_t kUiPageFileMask = 0xBF00;     // the bits that make a file page

// Control kinds (ControlDesc::kind) the control table uses.
enum UiControlKind : uint16_t {
  kUiKindStatic = 1,
  kUiKindPicture = 2,          // feature picture
  kUiKindGroup = 4,
  kUiKindPushButton = 21,
  kUiKindCheckBox = 22,
  kUiKindSpin = 23,            // shares the feature of its related control
  kUiKindRadio = 41,
  kUiKindFileList = 42,
  kUiKindCombo = 43,
  kUiKindDrawnList = 47,       // owner-drawn list box
  kUiKindDrawnCombo = 48,      // owner-drawn combo box
  kUiKindCheckList = 49,
  kUiKindIconList = 50,
  kUiKindEdit = 61,
  kUiKindNumericEdit = 63,
  kUiKindSpinButton = 81,
  kUiKindScrollBar = 82,
  kUiKindDrawnScrollBar = 84,
  kUiKindTree = 105,
};

// Control flags (ControlDesc::flags). The static table sets only kUiCtlLength.
constexpr uint32_t kUiCtlRefreshMask = 0x011F0000;   // refresh requests
constexpr uint32_t kUiCtlNoArrowStep = 0x00200000;
constexpr uint32_t kUiCtlEditCap260 = 0x00400000;
constexpr uint32_t kUiCtlKeepBlanks = 0x00800000;
constexpr uint32_t kUiCtlCommits = 0x02000000;       // counts as the commit button 11111
constexpr uint32_t kUiCtlKeepListOnState = 0x04000000;
constexpr uint32_t kUiCtlBitmapItems = 0x08000000;
constexpr uint32_t kUiCtlNoContextHelp = 0x20000000;
constexpr uint32_t kUiCtlLength = 0x80000000;        // value in the user's display unit

// Sizes of the static tables.
constexpr int kUiPageCount = 79;
constexpr int kUiControlCount = 1397;
constexpr int kUiItemSizeRows = 131;

// The static page table with every page's control array (generated from
// ui64/engine/tables/). Read-only: a context works on its own copy; a write here faults.
extern const PageTable g_UiStaticPageTable;

PageDesc* UiFindPage(DriverContext* ctx, uint16_t dialog_id);
// A null context searches the template context's table.
PageDesc* UiFindPageByName(DriverContext* ctx, const char* symbol);
// The same for the `length` bytes at symbol (a reader that knows its token's end).
PageDesc* UiFindPageByNameBytes(DriverContext* ctx, const char* symbol, size_t length);
// A null page searches every page of the context in table order.
ControlDesc* UiFindControl(DriverContext* ctx, PageDesc* page, uint16_t control_id);
ControlDesc* UiFindControlBySymbolName(DriverContext* ctx, PageDesc* page, const char* symbol);
// The control bound to that UI item number (16-bit compare) on the page, or on every page of
// the context in table order when page is null; null when none or for UI item number 0.
ControlDesc* UiFindControlByUiNumber(DriverContext* ctx, PageDesc* page, uint16_t ui_number);
// The index-th control of the page; null for a null page or an index outside 0..count-1.
ControlDesc* UiGetPageControl(PageDesc* page, int index);
// 0 for the status and version dialogs (1020, 1025), 1 for any other id: only a settings
// dialog confirmed with OK marks the sheet changed.
int UiIsSettingsDialog(uint16_t dialog_id);

// One row of the owner-drawn item sizes: the size that answers WM_MEASUREITEM for a list or
// combo control; 0 x 0 leaves the system's size.
struct ItemSizeEntry {
  uint16_t controlId;         // 0 ends the table
  int16_t width;
  int16_t height;
};
// The static item-size table, ended by a row with control id 0.
const ItemSizeEntry* UiGetItemSizeTable();
// The first row of the control id; null when none (or for id 0).
const ItemSizeEntry* UiFindItemSize(uint16_t control_id);

// A click zone of the printer picture moves by dx, dy for each listed item whose value is
// non-zero.
struct TrayZoneOffset {
  int16_t itemId;             // 0 ends the list
  int32_t dx;
  int32_t dy;
};
// A click zone of the printer picture: clicking inside the rectangle selects the tray value
// while the enabling item (0: always) and the second item's condition hold.
struct TrayZoneEntry {
  uint32_t pictureKind;       // 144, the only picture with zones
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
  int16_t enableItemId;       // 0: always active
  uint16_t trayValue;         // 0 ends the table
  int16_t secondItemId;       // 0: no condition
  int32_t secondValue;        // the value the second item must have
  const TrayZoneOffset* offsets;  // null: none
};
constexpr uint32_t kUiZonePicturePrinter = 144;
// The source-tray (7 zones) and output-tray (6 zones) tables, each ended by a row with tray
// value 0. The model is not consulted.
const TrayZoneEntry* UiGetSourceZoneTable(const ModelImage* model);
const TrayZoneEntry* UiGetOutputZoneTable(const ModelImage* model);

// Clears the change state of every row of the context's item table.
void UiClearItemChangeBits(DriverContext* ctx);
// 1 when any row of the context's item table is marked changed.
int UiAnyItemChanged(DriverContext* ctx);

// ---- Devices and device modes ----
struct ResolutionEntry {
  uint16_t code;
  uint16_t xDpi;
  uint16_t yDpi;
};

// Copies the printer's default device mode into the context's when it has this driver's
// public and private sizes; 1 when copied, else 0 with the settings as they were.
int UiCheckPrinterDefaultDevmode(DriverContext* ctx);
// As UiCheckPrinterDefaultDevmode, for a default of the driver's own private version only; 1
// when it copied and the copy is of this model and private size, else 0 (a copy of another
// model stays in the settings).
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
// Tests only: 0 or 1 answers whether the model offers a sort choice for the collate fields of a
// result; -1 (the default) asks the model's rules.
void UiSetSortChoiceForTest(int answer);

// ---- The help module (ui_strings.cpp) ----
// When *module is null, loads the printer's help module (its help file's name with the
// extension "dll", from the driver folder only, as data: no code of it runs); a refused name
// or a failure leaves it null. Returns *module.
HMODULE UiLoadHelpResourceModule(HANDLE printer, HMODULE* module);
// Frees a module of UiLoadHelpResourceModule; null is allowed.
void UiFreeModule(HMODULE module);
