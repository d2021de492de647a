// The records every entry point works on: the driver context, the constant model record of the
// build and the per-context work block. The bottom of the common library: it includes nothing of
// items, model or store, so every layer above may include it. Holds no code: construction and
// release live in common/store/env_context.cpp, the build's model record in
// common/store/env_model_record.cpp (which must never be written).
#pragma once

#include <cstdint>

#include "common/base/jc_interface.h"
#include "vxp/types.h"

struct SettingItemTable;
struct SymbolTable;
struct OptionNameTable;
struct MessageNameTable;
struct PageTable;
struct ModelRecord;
struct ModelImage;
struct WorkBlock;

// The 15 pointer-size slots, in this order.
struct DriverContext {
  HANDLE printer;                   // the spooler handle every printer call uses
  HANDLE printer2;                  // the constructor's second argument, stored unchanged
  uintptr_t pageId;                 // dialog id of the page shown; kept by the page engine
  SettingItemTable* itemTable;      // the context's own copy
  PageTable* pageTable;             // own copy (shared static table in the renderer)
  const SymbolTable* symbols;       // shared, static
  const OptionNameTable* options1;  // shared, static; searched first
  const OptionNameTable* options2;  // shared, static
  const MessageNameTable* messages; // shared, static
  ModelRecord* modelRecord;         // own copy of the build's constant record
  uint8_t* settings;                // the SettingsBuffer; null in partial contexts
  ModelImage* modelImage;           // shared by the process; null in partial contexts
  WorkBlock* work;                  // own work block
  HMODULE resModule1;               // UI resource modules, loaded on first use
  HMODULE resModule2;
};
static_assert(sizeof(DriverContext) == 15 * sizeof(void*));

// ---- The model record: the constant description of this driver build ----

// One printer model this driver serves; the name is compared with the printer's driver name.
struct ModelNameEntry {
  const WCHAR* name;
  uint16_t pluginValues[3];  // handed to the UI plug-in unchanged
  uint32_t modelFlags;       // copied into the WorkBlock at creation
};

struct ModelNameList {
  uint16_t count;
  const ModelNameEntry* rows;
};

// Every context owns a copy; nothing writes to it. Texts point at constant strings of the
// library, so a copy is as good as the original. Fields in the order the driver reads them.
struct ModelRecord {
  uint16_t defSpecVersion;       // dmSpecVersion of fresh settings, DC_VERSION
  uint16_t defDriverVersion;     // dmDriverVersion, DC_DRIVER
  const WCHAR* settingsIniName;  // also printer data "DriverIniFileName"
  const WCHAR* userModeDriverName;  // printer data "SPLUserModePrinterDriver"
  uint32_t defFields;            // dmFields of fresh settings
  int32_t maxCopies;             // DC_COPIES
  int32_t orientationAngle;      // DC_ORIENTATION
  int32_t defResolution;
  // dmOrientation .. dmCollate in device-mode order: orientation, paper size, paper length,
  // paper width, scale, copies, default source, print quality, colour, duplex, y resolution,
  // TrueType option, collate.
  uint16_t defPublic[13];
  const WCHAR* defFormName;
  uint32_t defIcmMethod;
  uint32_t defIcmIntent;
  uint32_t defMediaType;
  uint32_t defDitherType;
  int32_t scaleMin;
  int32_t scaleMax;
  int32_t copiesMin;
  int32_t copiesMax;
  uint64_t privateTag;           // "priv" as a number: 0x76697270
  uint32_t devmodeVersion;       // private version of the device mode
  uint32_t modelNumber;          // vdmMachineID
  uint32_t driverType;           // vdmDriverType
  int32_t resetDstResolutionW;
  int32_t resetDstResolutionH;
  int32_t resetLanguageId;
  int32_t resetDspLanguageId;
  int32_t resetDspUnit;
  int32_t resetExtPrintArea;
  int32_t printerLanguageVersion;  // reset value of vdmVRAXVer
  const WCHAR* zcomCdcVersion;     // the two version texts of the common-settings block
  const WCHAR* zcomZpjlVersion;
  const WCHAR* fallbackDriverName; // when the printer record cannot be read
  const WCHAR* defaultsIniName;
  const WCHAR* companionDllName;
  const WCHAR* apiDllName;
  const WCHAR* modelResourceDllName;
  const WCHAR* modelFileVersion;   // expected "FileVersion" of the model description
  uint32_t installDevmodeVersion;  // device-mode version of the install records
  int32_t customWidthMin;          // custom paper limits, 1/1200 inch
  int32_t customWidthMax;
  int32_t customLengthMin;
  int32_t customLengthMax;
  const WCHAR* installerIniName;
  ModelNameList models;
};

// The record of this build (env_model_record.cpp). Constant: a context copies it.
extern const ModelRecord g_EnvModelRecord;

// ---- The work block: per-context paths, names, buffers and state ----

// Text capacities in characters, terminator included.
constexpr int kWorkPathChars = 261;
constexpr int kWorkLanguageChars = 32;
constexpr int kWorkDriverNameChars = 32;
constexpr int kWorkModelNameChars = 33;
constexpr int kWorkScratchChars = 1025;
constexpr int kWorkLastFileChars = 1025;
constexpr int kWorkUserCodeChars = 9;        // 8 characters of a user code
constexpr int kWorkSavedVersionBytes = 9;    // ANSI driver version kept by the misc pages
constexpr int kWorkMiscTextChars = 261;
constexpr int kWorkCmmTextChars = 261;       // a colour profile's name or path
constexpr int kWorkFreeSizeCount = 12;       // 10 stored sizes, public and print custom size
constexpr int kWorkPresetSnapshots = 16;
constexpr int kWorkAccessorSlots = 65;       // one per cached field getter
constexpr int kWorkJcSessionBytes = 48;
static_assert(sizeof(JcPluginState) == kWorkJcSessionBytes, "the WorkBlock keeps its size");
constexpr int kWorkPrinterDataScratch = 1044;
constexpr int kWorkStackExtraLevels = 61;   // transaction levels beyond the first three

// One custom paper size. Names are ANSI, at most 63 characters and a terminator.
struct FreeSizeEntry {
  char defaultName[64];
  char displayName[64];
  char userName[64];
  int32_t width;    // 1/1200 inch
  int32_t length;
  int16_t tray;     // as wdmFreeSizeTray holds it
  int16_t orient;   // as wdmFreeSizeOrient holds it
};
VXP_CHECK_SIZE(FreeSizeEntry, 204);

// Records owned by later parts of the system; the work block only points at them.
struct ChapterEntry;
struct FontSubstEntry;
struct UcfModuleList;
struct FeatureNode;
struct SettingItem;
struct ItmFontBufferTable;

// One per context, zero-filled at creation, owned by the context. Fields in this order.
// What the print-time fit rules changed, so the rendering library can undo or report it.
struct DmOutputFitRecord {
  uint32_t applied;
  uint32_t outPaperSize;
  uint32_t funcSelectScale;
  uint32_t scaleType;
};

// One row name of the user quality list as last read, with the write time and size of the two
// files it came from (the settings ini and the entry's file); a repaint with both unchanged
// reads nothing (ui64/pages/pg_quality_list.cpp).
constexpr int kWorkQualityNameSlots = 8;
constexpr int kWorkQualityKeyChars = 32;
struct QualityNameSlot {
  int32_t valid;
  WCHAR key[kWorkQualityKeyChars];
  uint64_t iniTime;                  // 0 with the size: the file was missing
  uint64_t iniSize;
  WCHAR path[kWorkPathChars];        // the entry's file; empty for an entry without one
  uint64_t fileTime;
  uint64_t fileSize;
  WCHAR name[kWorkPathChars];
};

struct WorkBlock {
  WCHAR settingsIniPath[kWorkPathChars];
  uint8_t* stackBuffers[3];          // settings-buffer size each, the transaction stack
  int32_t devicePermission;          // device sheet opened without DPS_NOPERMISSION
  int32_t callMode;                  // fMode of a document-properties call
  void* sheetCallback;               // property-sheet host callback and handle
  HANDLE sheetHost;
  int16_t evalDepth;                 // rule evaluator
  void* evalStack;
  int32_t pageEventWord;
  int32_t settingsChanged;
  HWND hintWindow;                   // hint window state
  int16_t hintControlId;
  void* hintTimer;
  int32_t hintKey;
  HWND hintControlWindow;
  uint16_t contextMode;              // low byte of the creation mode word
  uint16_t subDialogState;
  WCHAR languageSection[kWorkLanguageChars];
  WCHAR driverName[kWorkDriverNameChars];
  WCHAR modelName[kWorkModelNameChars];
  WCHAR scratchText[kWorkScratchChars];
  WCHAR printerName[kWorkPathChars];
  WCHAR sectionName[kWorkPathChars];
  DEVMODEW* callerDevmodeIn;
  DEVMODEW* callerDevmodeOut;
  int32_t pictureBatchOpen;          // picture batch state
  int32_t pictureCanvas;
  HANDLE pictureBatchDc;
  HANDLE pictureOldBitmap;
  HANDLE picturePaintDc;
  HANDLE pictureHandedBitmap;
  int32_t pictureCanvasWidth;
  int32_t pictureCanvasHeight;
  int32_t optionListState;
  int32_t fileDialogState;
  void* controlWndProcs[2];
  FreeSizeEntry freeSizes[kWorkFreeSizeCount];  // 0-9: papers 384-393; 10: 256; 11: 448
  uint32_t stackStates[3];           // state word saved per transaction level
  uint32_t stateFlags;               // the current state and refresh-request word
  int32_t pictureAdjust[7];
  int32_t fontSubstCount;
  FontSubstEntry* fontSubstList;
  int32_t fileResult;
  WCHAR defaultsIniPath[kWorkPathChars];
  WCHAR driverDirectory[kWorkPathChars];  // with its trailing backslash
  WCHAR batchIniPath[kWorkPathChars];
  WCHAR installerIniPath[kWorkPathChars];
  uint32_t mergeFlags;               // flags of the merge that is running
  int32_t kobalRegistered;           // stay 0 in this driver
  int32_t kobalPathFound;
  int32_t sheetApplyState;           // 1 when a sheet or sub-dialog was confirmed
  uint16_t sheetApplyWord;
  const SettingItem* accessorRows[kWorkAccessorSlots];
  HANDLE brushes[2];                 // deleted at destruction in the UI build
  uint8_t installUserCodeFlag;       // install defaults
  uint8_t installUserCodeFixed;
  WCHAR installUserCode[kWorkUserCodeChars];
  uint16_t installLanguage;
  uint16_t installPaper;
  uint16_t installUnit;
  uint16_t installCountryClass;
  void* controlState;
  uint8_t* presetSnapshots[kWorkPresetSnapshots];
  void* userCodeState[5];
  WCHAR userCodeText[kWorkUserCodeChars];
  WCHAR userCodeMru[kWorkUserCodeChars];
  uint8_t* docSheetSnapshot;
  int32_t userCodeBatchState;        // 1 once the batch file decided the user code
  void* presetPageState;
  uint8_t* savedSettings;            // settings as loaded: the baseline of change detection
  JcPluginState jcPlugin;            // the job-information plug-in link of this context
  int32_t freeSizePageState;
  int32_t pageRefreshState;
  ChapterEntry* chapters;
  int32_t chaptersLoaded;
  WCHAR lastFilePath[kWorkLastFileChars];
  int32_t chapterSelection;
  int32_t useGlobalMutex;            // 1 unless mode bit 0x100
  int32_t adminCheck;                // 1 unless mode bit 0x200
  uint32_t creationFlags;
  UcfModuleList* ucfModules;         // null until the feature modules are set up
  uint8_t printerDataScratch[kWorkPrinterDataScratch];
  uint16_t devmodeConversion;
  int32_t batchInstallState;
  uint8_t colorMatchingSave[5];
  int32_t controlChangeState;
  uint16_t controlCaptionId;
  uint8_t batchInstallFlag;          // authentication keys the batch file set (kInstAuth*)
  int32_t picturePlacement;
  int32_t changeGuard;
  const FeatureNode* changeGuardNode;
  char savedDriverVersion[kWorkSavedVersionBytes];
  uint8_t* printerDefaultSettings;   // settings-buffer size
  int32_t lockApplyPending;
  uint16_t lastCommand;
  WCHAR miscPageText[kWorkMiscTextChars];
  int32_t uiPluginWords[2];
  void* uiPluginState[5];
  uint32_t modelFlags;               // from the model list entry of the driver name
  uint8_t* fileReaderBuffer;
  uint8_t presetsRefreshed;          // 1 while the one-time preset refresh runs
  int32_t connectionState;           // 0 unknown, 1 through a print server, 2 local
  int32_t printerAttributesCached;
  uint32_t printerAttributes;
  void* apiHandleState;              // used only by the interface and rendering libraries
  uint32_t dllWords[8];
  // Settings stack bookkeeping (itm_stack.cpp): a pop without a push must find depth 0, and
  // levels beyond the three above spill into extra blocks instead of being overwritten.
  int32_t stackDepth;                // open transactions that hold a level
  int32_t stackRefused;              // innermost pushes refused and not yet popped
  uint8_t* stackExtra[kWorkStackExtraLevels];  // settings-buffer size, allocated on demand
  uint32_t stackExtraStates[kWorkStackExtraLevels];
  // Font-list buffers: the 32-bit font-list items hold handles into this per-context table
  // (itm_stack.cpp); fontSubstKeptHandle is the handle of the kept table above.
  uint32_t fontSubstKeptHandle;
  ItmFontBufferTable* fontBuffers;
  // Written by the rendering library at the start of a document: [0] the output fit to the fit
  // paper, [1] the fit of a listed paper.
  DmOutputFitRecord outputFit[2];
  // The chapter count before the last delete or clear of the chapter editors, for a cancel.
  int32_t savedChapterCount;
  // The page engine's own state (pages, controls, pictures). Kept elsewhere: the OK flag in
  // sheetApplyState, the changed flag in settingsChanged, the refresh re-entry flag in
  // pageRefreshState, the six picture adjustment words in pictureAdjust[0..5] (50 neutral) and
  // the adjusted-drawing flag in pictureAdjust[6], the current caption id in controlCaptionId.
  uint16_t firstPageId;              // dialog id of the first page created; only it applies
  int32_t pageBuilding;              // 1 from a page's WM_INITDIALOG until its relayout
  int32_t sheetApplying;             // 1 while the sheet's PSN_APPLY is handled
  HANDLE handCursor;                 // cursors of the UI resource module, loaded at page init
  HANDLE pressedCursor;
  HANDLE savedCursor;                // current before the hand cursor was set; null when not
  uint32_t buttonFaceColor;          // COLORREF of COLOR_BTNFACE at page init
  uint32_t pictureBackground;        // COLORREF drawn under transparent pixels without a theme
  uint16_t sheetKind;                // 1 document sheet, 2 device sheet
  uint32_t sheetApplyDone;           // set by the apply work of a page
  uint32_t sheetApplied;             // set when the user applied; read when the sheet ends
  // Row names of the user quality list, one slot per entry (pg_quality_list.cpp).
  QualityNameSlot qualityNames[kWorkQualityNameSlots];
  // The colour profile being added or changed (name, file path): the add and modify profile
  // dialogs show them and the profile list moves profiles between them and the settings ini.
  WCHAR cmmProfileName[kWorkCmmTextChars];
  WCHAR cmmProfilePath[kWorkCmmTextChars];
};
