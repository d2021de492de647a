// The capability items of the interface: their tables, the handlers (and the ones other files
// call directly), and the one-item flag table. Every handler has the CAPS form of api_internal.h:
// (context, asked id, caller's buffer or null) -> the answer, 0 when nothing is offered, -1
// when it cannot be read. Handlers keep no state and change no setting.
#pragma once

#include <cstdint>

#include "common/items/itm_ids.h"
#include "exclude/api_checks.h"
#include "exclude/api_internal.h"

// ---- Capability ids the code names ----
enum ApiCapsId : uint32_t {
  kApiCapsAlwaysOffered = 1,
  // ApiCapsMarkSheets also passes this id when it calls ApiCapsSourceValues directly to count the
  // trays.
  kApiCapsPaperSources = 2,
  kApiCapsColorPrinting = 8,
  kApiCapsLandscape = 9,
  kApiCapsMaxExtent = 13,
  kApiCapsMinExtent = 14,
  kApiCapsMaxCopies = 17,
  kApiCapsScaling = 19,
  kApiCapsMaxScale = 20,
  kApiCapsMinScale = 21,
  kApiCapsCoverSheets = 22,
  kApiCapsMarkSheets = 23,
  // Answered with a constant 1 by ApiCapsAlwaysOne, like id 1, so no setting item is consulted.
  kApiCapsNup = 24,
  kApiCapsDuplex = 25,
  // Ids 26 and 27 read the first range that ExcGetMarginLimits gives, 28 and 29 the second; within
  // each pair the maximum has the lower id.
  kApiCapsMaxMarginOdd = 26,
  kApiCapsMinMarginOdd = 27,
  kApiCapsMaxMarginEven = 28,
  kApiCapsMinMarginEven = 29,
  kApiCapsWatermark = 31,
  kApiCapsShiftMargin = 34,
  kApiCapsMaxShiftX = 35,
  kApiCapsMinShiftX = 36,
  kApiCapsMaxShiftY = 37,
  kApiCapsMinShiftY = 38,
  kApiCapsOutputDirection = 42,
  kApiCapsOrderlyOutput = 43,
  kApiCapsBlankSheet = 44,
  kApiCapsUserId = 46,
  kApiCapsPaperRotation = 48,
  kApiCapsBinderyInstalled = 49,
  kApiCapsHardDisk = 50,
  kApiCapsHardDisk2 = 51,
  kApiCapsStoredPrint = 52,
  kApiCapsOverlayPrint = 53,
  kApiCapsColorPlanes = 55,
  kApiCapsFunc1Bit2 = 57,
  kApiCapsColorAdjust = 60,
  kApiCapsBrightness = 62,
  kApiCapsContrast = 63,
  kApiCapsSaturation = 64,
  kApiCapsColorBalance = 65,
  kApiCapsFitToA4 = 69,
  kApiCapsColorRevision = 70,
  kApiCapsDateHeader = 71,
  kApiCapsEmfSpool = 72,
  kApiCapsImagePrint = 73,
  kApiCapsLevel10Functions = 74,
  kApiCapsSeparationCycle = 76,
  kApiCapsWatermarkOrder = 78,
  kApiCapsHeaderFooterOrder = 79,
  kApiCapsJobCompleteNotice = 80,
  kApiCapsJobErrorNotice = 81,
  kApiCapsAuthentication = 82,
  kApiCapsJobPasswordLength = 83,
  kApiCapsCopyProtect = 84,
  kApiCapsPreviewPrint = 87,
  kApiCapsManualTrayOrientation = 88,
  kApiCapsAuthenticationMode = 89,
  kApiCapsUserNameLength = 90,
  kApiCapsPasswordLength = 91,
  kApiCapsIndexRotation = 94,
  kApiCapsLevel13Functions = 95,
  kApiCapsBackCover = 96,
  kApiCapsReverseCover = 97,
  kApiCapsInsertMediaTypes = 98,
  kApiCapsChapters = 99,
  kApiCapsChapterMax = 100,
  kApiCapsNupLayout = 101,
  kApiCapsBookletLayout = 102,
  kApiCapsEdgeCorner = 108,
  kApiCapsMarginOverlap = 110,
  kApiCapsCropMarks = 111,
  kApiCapsCreepMargin = 112,
  kApiCapsMaxCreepInside = 113,
  kApiCapsMinCreepInside = 114,
  kApiCapsMaxCreepOutside = 115,
  kApiCapsMinCreepOutside = 116,
  kApiCapsPaperFace = 117,
  kApiCapsFunc1Bit200 = 118,
  kApiCapsNearStandard = 119,
  kApiCapsReducedFonts = 120,
  kApiCapsPauseJob = 121,
  kApiCapsSaveJob = 122,
  kApiCapsPrintAndSaveJob = 123,
  // Answers the extent as two 32-bit values, where id 13 uses two 16-bit ones, so a length above
  // 32767 fits here.
  kApiCapsMaxExtentLong = 124,
  kApiCapsMinExtentLong = 125,
  kApiCapsFolding = 126,
  // Ids 128 to 256 belong to neither range; this is the first id of the high one and has to agree
  // with kApiCapsHighFirst.
  kApiCapsAdjustTarget = 257,
  // From here to 265 the even ids ask for a maximum and the odd ids for the minimum of the same
  // setting item.
  kApiCapsMaxBrightness = 258,
  kApiCapsMinBrightness = 259,
  kApiCapsMaxContrast = 260,
  kApiCapsMinContrast = 261,
  kApiCapsMaxSaturation = 262,
  kApiCapsMinSaturation = 263,
  // Both colour balance limits are taken from the R item alone.
  kApiCapsMaxColorBalance = 264,
  kApiCapsMinColorBalance = 265,
  kApiCapsUserMacros = 270,
  // Has a handler of its own that answers 0, so the id is known but offers nothing.
  kApiCapsUnsupported273 = 273,
  kApiCapsTonerSavePlace = 274,
  kApiCapsColorMatching = 276,
  kApiCapsPrinterSide = 280,
  // Lies outside the low and the high range, so only the keyed table can hold it.
  kApiCapsMachineTypeColor = 0x30000,
};

// The capability tables: low ids 1-127, high ids 257-282, and the keyed table.
constexpr uint32_t kApiCapsLowCount = 127;
constexpr uint32_t kApiCapsHighFirst = 257;
constexpr uint32_t kApiCapsHighLast = 282;
// Both bounds are inclusive, hence the added one: 282 - 257 + 1 = 26 ids.
constexpr uint32_t kApiCapsHighCount = kApiCapsHighLast - kApiCapsHighFirst + 1;

// Paper source value of automatic selection (DMBIN_AUTO): no tray of its own.
constexpr uint32_t kApiBinAuto = 7;
// "VRAXAPIFunc1" bit of capability 118.
constexpr uint32_t kApiFunc1Bit200 = 0x200;
// Page dialog ids the capability answers look at.
constexpr uint16_t kApiPagePrintQuality = 1006;  // QLX_IDD_PRINTQUALITY
// Second choice of ApiCapsTonerSavePlace: it is looked at only when the item is not shown on the
// print quality page.
constexpr uint16_t kApiPageUserOthers = 1029;    // QLX_IDD_DIALOG_USER_OTHERS
// ApiCapsAuthentication answers 2 only if this page is found and not hidden, so the page decides
// between 1 and 2, never whether authentication is offered.
constexpr uint16_t kApiPageAdvanced = 4019;      // QLX_IDD_ADVANCED

// ---- One-item flags (api_caps_flags.cpp) ----
// Most flags ask one question of one setting item; the item is also the row's main field.
enum ApiFlagTest : uint16_t {
  // No hide or grey test is made here, so the answer does not depend on whether the item can be
  // used at the moment. A new test kind also needs its own case in ApiCapsFeatureFlag; without one
  // the switch falls through to 0.
  kApiFlagHasFeature,     // the item has an effective feature node
  // Passes kApiUsableHide alone, so greying is not asked about.
  kApiFlagUsable,         // usable with the hide test
  // Passes the hide and grey bits together; the job complete and job error notices are the rows
  // that use it.
  kApiFlagUsableNotGrey,  // usable with the hide and grey tests
};

// One row binds a capability id to the single item it asks about and the test to apply. An answer
// that combines several items needs a separate handler.
struct ApiFeatureFlagRow {
  uint32_t capsId;
  // Sixteen bits wide to match the item parameter of the flag helpers; a constant too large for it
  // is rejected when the table is brace-initialized.
  uint16_t item;
  ApiFlagTest test;
};

// Being inline, the table is one object shared by every file that includes it, and row pointers
// stay valid for the whole run. Example: id 80 finds the job complete row, whose test then
// requires the item to be neither hidden nor grey.
inline constexpr ApiFeatureFlagRow kApiFeatureFlags[] = {
    {kApiCapsWatermark, kItmId_vdmFuncSelectWaterMark, kApiFlagUsable},
    {kApiCapsOutputDirection, kItmId_vdmExtOutputDirection, kApiFlagHasFeature},
    {kApiCapsOrderlyOutput, kItmId_vdmExtOutputOrderly, kApiFlagUsable},
    {kApiCapsBlankSheet, kItmId_vdmExtOutputWhitePaper, kApiFlagHasFeature},
    {kApiCapsUserId, kItmId_vdmUserID, kApiFlagHasFeature},
    {kApiCapsPaperRotation, kItmId_vdmExtOutputPaperRotation, kApiFlagHasFeature},
    {kApiCapsStoredPrint, kItmId_vdmActionStored, kApiFlagUsable},
    {kApiCapsOverlayPrint, kItmId_vdmActionOverlay, kApiFlagUsable},
    {kApiCapsColorPlanes, kItmId_vdmPlaneUseCMYKCyan, kApiFlagHasFeature},
    {kApiCapsColorAdjust, kItmId_vdmAdjustMode, kApiFlagHasFeature},
    {kApiCapsBrightness, kItmId_vdmBrightness, kApiFlagHasFeature},
    {kApiCapsContrast, kItmId_vdmContrast, kApiFlagHasFeature},
    {kApiCapsSaturation, kItmId_vdmSaturation, kApiFlagHasFeature},
    {kApiCapsColorBalance, kItmId_vdmColorBalanceR, kApiFlagHasFeature},
    {kApiCapsFitToA4, kItmId_vdmExtOutput2A4Fit, kApiFlagHasFeature},
    {kApiCapsColorRevision, kItmId_vdmQualityFuncColorRevision, kApiFlagHasFeature},
    {kApiCapsDateHeader, kItmId_vdmHFFuncSelectDate, kApiFlagHasFeature},
    {kApiCapsEmfSpool, kItmId_vdmExtOutputEMFSpool, kApiFlagHasFeature},
    {kApiCapsImagePrint, kItmId_vdmImagePrint, kApiFlagHasFeature},
    {kApiCapsWatermarkOrder, kItmId_wdmWMFuncSelectOrder, kApiFlagUsable},
    {kApiCapsHeaderFooterOrder, kItmId_vdmHFFuncSelectOrder, kApiFlagUsable},
    {kApiCapsJobCompleteNotice, kItmId_vdmFunc2SelectJobComplete, kApiFlagUsableNotGrey},
    {kApiCapsJobErrorNotice, kItmId_vdmFunc2SelectJobErr, kApiFlagUsableNotGrey},
    {kApiCapsCopyProtect, kItmId_vdmFuncSelectCopyProtect, kApiFlagUsable},
    {kApiCapsPreviewPrint, kItmId_vdmPreviewPrint, kApiFlagUsable},
    {kApiCapsManualTrayOrientation, kItmId_vdmExtOutput2OrientationManualTray, kApiFlagUsable},
    {kApiCapsIndexRotation, kItmId_vdmExtOutputIndexRotation, kApiFlagUsable},
    {kApiCapsBackCover, kItmId_vdmFuncSelectBack, kApiFlagUsable},
    {kApiCapsReverseCover, kItmId_vdmFuncSelectReverseCover, kApiFlagUsable},
    {kApiCapsChapters, kItmId_vdmFuncSelectChapter, kApiFlagUsable},
    {kApiCapsNupLayout, kItmId_vdmNupLayout, kApiFlagUsable},
    {kApiCapsBookletLayout, kItmId_vdmBookLayout, kApiFlagUsable},
    {kApiCapsEdgeCorner, kItmId_vdmFunc2SelectEdgeCorner, kApiFlagUsable},
    {kApiCapsCropMarks, kItmId_vdmFuncSelectCrops, kApiFlagUsable},
    {kApiCapsCreepMargin, kItmId_vdmCreepMarginInside, kApiFlagUsable},
    {kApiCapsPaperFace, kItmId_vdmExtOutput2PaperFace, kApiFlagUsable},
    {kApiCapsNearStandard, kItmId_vdmExtOutput2NearStandard, kApiFlagUsable},
    {kApiCapsReducedFonts, kItmId_vdmPrnFuncReduceFont, kApiFlagUsable},
    {kApiCapsPauseJob, kItmId_vdmActionPause, kApiFlagUsable},
    {kApiCapsSaveJob, kItmId_vdmActionSave, kApiFlagUsable},
    {kApiCapsPrintAndSaveJob, kItmId_vdmActionPrintAndSave, kApiFlagUsable},
    {kApiCapsAdjustTarget, kItmId_vdmAdjustObject, kApiFlagHasFeature},
    {kApiCapsUserMacros, kItmId_vdmUseUserMacro, kApiFlagHasFeature},
    {kApiCapsPrinterSide, kItmId_vdmExtOutputprinterSide, kApiFlagHasFeature},
};

// The row of a one-item flag, or null.
constexpr const ApiFeatureFlagRow* ApiFindFeatureFlag(uint32_t caps_id) {
  // Bound by reference so that the address returned below points into the table and not at a loop
  // copy. The scan relies on no ordering, but with a duplicate id the first row would win.
  for (const ApiFeatureFlagRow& row : kApiFeatureFlags) {
    if (row.capsId == caps_id) return &row;
  }
  // Ids answered by other handlers, such as 25 for duplex, end here; ApiCapsFeatureFlag turns the
  // null into 0.
  return nullptr;
}

// ---- Tables (api_caps_tables.cpp) ----

// The capability record of id at the level in use (low ids 1-127, high 257-282, then the keyed
// table at any level), or null.
const ApiItemRecord* ApiFindCapsItem(uint32_t id);
// The static row of id whatever the level (the keyed table included), or null: for checks of
// the tables themselves.
const ApiItemRecord* ApiCapsTableRow(uint32_t id);

// ---- Text lengths (api_caps_limits.cpp) ----

// The length the "StringValue" record gives for the String feature that governs item; 0
// when there is no governing node or no such record.
int32_t ApiGetStringLength(DriverContext* ctx, uint32_t item);

// ---- Scalar handlers (api_caps_flags.cpp, api_caps_limits.cpp) ----
// Handlers that answer several ids pick the row of the asked id.

int32_t ApiCapsAlwaysOne(DriverContext* ctx, uint32_t id, void* buffer);         // 1, 24
int32_t ApiCapsNotOffered(DriverContext* ctx, uint32_t id, void* buffer);        // 273
// Looks the id up with ApiFindFeatureFlag and runs the row's test. The helpers count only a result
// of exactly 1 as yes, so an error code from them becomes 0.
int32_t ApiCapsFeatureFlag(DriverContext* ctx, uint32_t id, void* buffer);       // one-item flags
// The shown machine colour value must be 1 before anything else counts. The colour lock bit is
// read only when the build has administrator locks; with it set, the locked choice decides between
// 1 and 0.
int32_t ApiCapsColorPrinting(DriverContext* ctx, uint32_t id, void* buffer);     // 8
// Falls back to the global model record when the context or its record is null. The answer is 1
// for any non-zero orientation angle, not the angle itself.
int32_t ApiCapsLandscape(DriverContext* ctx, uint32_t id, void* buffer);         // 9
// Fills a local zeroed pair first and copies 4 bytes byte-wise, so an unaligned buffer is fine.
// The return value is whatever UiCapsExtent answers, and the copy does not depend on it.
int32_t ApiCapsMaxExtent(DriverContext* ctx, uint32_t id, void* buffer);         // 13
int32_t ApiCapsMinExtent(DriverContext* ctx, uint32_t id, void* buffer);         // 14
int32_t ApiCapsMaxCopies(DriverContext* ctx, uint32_t id, void* buffer);         // 17
// Asks for the option count, allocates, then fills. The loop is bounded by both counts because the
// second call may report a different number than the first. An empty list gives 0; a negative
// count or a failed allocation gives -1.
int32_t ApiCapsScaling(DriverContext* ctx, uint32_t id, void* buffer);           // 19
// Gives -1 when the scale limits cannot be read. Otherwise the two 16-bit values go to the buffer,
// if there is one, and are packed with the second in the high half: 25 and 400 give 400 * 65536 +
// 25 = 26214425.
int32_t ApiCapsMaxScale(DriverContext* ctx, uint32_t id, void* buffer);          // 20
int32_t ApiCapsMinScale(DriverContext* ctx, uint32_t id, void* buffer);          // 21
// Needs both a usable cover item and a choice of sort types.
int32_t ApiCapsCoverSheets(DriverContext* ctx, uint32_t id, void* buffer);       // 22
// Calls ApiCapsSourceValues with null for the count and again to fill an array, then counts the
// entries other than kApiBinAuto. Sources 7, 1, 2 leave two trays and give 1; sources 7, 1 leave
// one and give 0. A failed allocation also gives 0 here, not -1.
int32_t ApiCapsMarkSheets(DriverContext* ctx, uint32_t id, void* buffer);        // 23
int32_t ApiCapsDuplex(DriverContext* ctx, uint32_t id, void* buffer);            // 25
// The row names a limits reader and one of its four outputs; the other three pointers are passed
// as null. The value is converted from 1/1200 inch to tenths of a millimetre with its sign kept:
// 1200 gives 254 and -1200 gives -254. An unknown id or a failed read gives -1.
int32_t ApiCapsLengthLimit(DriverContext* ctx, uint32_t id, void* buffer);  // 26-29, 35-38, 113-116
// Asks only for the vertical maximum and discards it; being able to read that limit is what counts
// as having the function.
int32_t ApiCapsHasShiftMargin(DriverContext* ctx, uint32_t id, void* buffer);    // 34
int32_t ApiCapsBinderyInstalled(DriverContext* ctx, uint32_t id, void* buffer);  // 49
// Ignores the id, so 50 and 51 always agree.
int32_t ApiCapsHardDisk(DriverContext* ctx, uint32_t id, void* buffer);          // 50, 51
int32_t ApiCapsFunc1Bit2(DriverContext* ctx, uint32_t id, void* buffer);         // 57
// Depends on the interface level alone, not on the printer: at level 12, id 74 gives 1 and id 95
// gives 0.
int32_t ApiCapsLevelFlag(DriverContext* ctx, uint32_t id, void* buffer);         // 74, 95
// Usability is tested before the range is read, so a hidden separation sheet answers 0, while a
// usable one without a readable cycle range answers -1.
int32_t ApiCapsSeparationCycle(DriverContext* ctx, uint32_t id, void* buffer);   // 76
// Answers 0 when the authentication mode item is not usable, 2 when the secure mode can be used as
// well, and 1 otherwise.
int32_t ApiCapsAuthentication(DriverContext* ctx, uint32_t id, void* buffer);    // 82
// An unknown id, a governing feature that is not of the String kind and a missing value record all
// give 0, so 0 does not tell these cases apart.
int32_t ApiCapsTextLength(DriverContext* ctx, uint32_t id, void* buffer);        // 83, 90, 91
// Returns the shown mode value itself, so a mode numbered 0 reads the same as an unusable item.
int32_t ApiCapsAuthenticationMode(DriverContext* ctx, uint32_t id, void* buffer);  // 89
// The usability call stands on the left of the or, which is what makes all five media items get
// asked; swapping the operands would stop asking after the first usable one.
int32_t ApiCapsInsertMediaTypes(DriverContext* ctx, uint32_t id, void* buffer);  // 98
int32_t ApiCapsChapterMax(DriverContext* ctx, uint32_t id, void* buffer);        // 100
int32_t ApiCapsMarginOverlap(DriverContext* ctx, uint32_t id, void* buffer);     // 110
// The level is tested first, so below level 15 the function bits are not read.
int32_t ApiCapsFunc1Bit200(DriverContext* ctx, uint32_t id, void* buffer);       // 118
// Always answers 1; the extent is delivered only through the buffer, as two 32-bit values taking 8
// bytes.
int32_t ApiCapsMaxExtentLong(DriverContext* ctx, uint32_t id, void* buffer);     // 124
int32_t ApiCapsMinExtentLong(DriverContext* ctx, uint32_t id, void* buffer);     // 125
// A usable folding item is not enough: at least one of the punch, fan or folder output options
// must also be non-zero.
int32_t ApiCapsFolding(DriverContext* ctx, uint32_t id, void* buffer);           // 126
// Signals failure with 0xFFFF where the length limits use -1, so callers must not test this answer
// for a negative value.
int32_t ApiCapsQualityLimit(DriverContext* ctx, uint32_t id, void* buffer);      // 258-265
// The print quality page is checked first, so an item shown on both pages answers 1.
int32_t ApiCapsTonerSavePlace(DriverContext* ctx, uint32_t id, void* buffer);    // 274
// The system kind is checked before the model, so Windows 95 and NT 4 answer 0 even where the
// feature exists.
int32_t ApiCapsColorMatching(DriverContext* ctx, uint32_t id, void* buffer);     // 276
// Passes on the shown value unchanged; ApiCapsColorPrinting compares the same item with 1.
int32_t ApiCapsMachineTypeColor(DriverContext* ctx, uint32_t id, void* buffer);  // 0x30000

// ---- List handlers (api_caps_lists.cpp, api_caps_list_choices.cpp) ----
// The items that answer a list of values or names. Placeholders until the list items are built:
// each answers 0, nothing offered.
int32_t ApiCapsSourceValues(DriverContext* ctx, uint32_t id, void* buffer);  // 2
int32_t ApiCapsListSourceNames(DriverContext* ctx, uint32_t id, void* buffer);  // 3
int32_t ApiCapsListMediaTypes(DriverContext* ctx, uint32_t id, void* buffer);  // 4
int32_t ApiCapsListMediaTypeNames(DriverContext* ctx, uint32_t id, void* buffer);  // 5
int32_t ApiCapsListOutputTrays(DriverContext* ctx, uint32_t id, void* buffer);  // 6
int32_t ApiCapsListOutputTrayNames(DriverContext* ctx, uint32_t id, void* buffer);  // 7
int32_t ApiCapsListPaperSizes(DriverContext* ctx, uint32_t id, void* buffer);  // 10
int32_t ApiCapsListPaperNames(DriverContext* ctx, uint32_t id, void* buffer);  // 11
int32_t ApiCapsListPaperDimensions(DriverContext* ctx, uint32_t id, void* buffer);  // 12
int32_t ApiCapsListOutPaperSizes(DriverContext* ctx, uint32_t id, void* buffer);  // 15
int32_t ApiCapsListOutPaperNames(DriverContext* ctx, uint32_t id, void* buffer);  // 16
int32_t ApiCapsListPrintMethods(DriverContext* ctx, uint32_t id, void* buffer);  // 18
int32_t ApiCapsListWatermarkKinds(DriverContext* ctx, uint32_t id, void* buffer);  // 30
int32_t ApiCapsWatermarkIds(DriverContext* ctx, uint32_t id, void* buffer);  // 32
int32_t ApiCapsListWatermarkNames(DriverContext* ctx, uint32_t id, void* buffer);  // 33
int32_t ApiCapsListSortTypes(DriverContext* ctx, uint32_t id, void* buffer);  // 39
int32_t ApiCapsListStapleTypes(DriverContext* ctx, uint32_t id, void* buffer);  // 40
int32_t ApiCapsListPunchTypes(DriverContext* ctx, uint32_t id, void* buffer);  // 41
int32_t ApiCapsListEmulations(DriverContext* ctx, uint32_t id, void* buffer);  // 45
int32_t ApiCapsListPrintAreas(DriverContext* ctx, uint32_t id, void* buffer);  // 47
int32_t ApiCapsListResolutions(DriverContext* ctx, uint32_t id, void* buffer);  // 54
int32_t ApiCapsListMarkPaperTypes(DriverContext* ctx, uint32_t id, void* buffer);  // 56
int32_t ApiCapsColorModes(DriverContext* ctx, uint32_t id, void* buffer);  // 61
int32_t ApiCapsListStapleTypesOffered(DriverContext* ctx, uint32_t id, void* buffer);  // 66
int32_t ApiCapsListPunchTypesOffered(DriverContext* ctx, uint32_t id, void* buffer);  // 67
int32_t ApiCapsListFoldingKinds(DriverContext* ctx, uint32_t id, void* buffer);  // 75
int32_t ApiCapsListTwoPlaneStamps(DriverContext* ctx, uint32_t id, void* buffer);  // 77
int32_t ApiCapsListPresetNumbers(DriverContext* ctx, uint32_t id, void* buffer);  // 85
int32_t ApiCapsListPresetNames(DriverContext* ctx, uint32_t id, void* buffer);  // 86
int32_t ApiCapsListAuthenticationModes(DriverContext* ctx, uint32_t id, void* buffer);  // 92
int32_t ApiCapsListLoadShare(DriverContext* ctx, uint32_t id, void* buffer);  // 93
int32_t ApiCapsListDuplexTypesAllowed(DriverContext* ctx, uint32_t id, void* buffer);  // 103
int32_t ApiCapsDuplexTypes(DriverContext* ctx, uint32_t id, void* buffer);  // 104
int32_t ApiCapsListNupTypes(DriverContext* ctx, uint32_t id, void* buffer);  // 105
int32_t ApiCapsListNupTypesAll(DriverContext* ctx, uint32_t id, void* buffer);  // 106
int32_t ApiCapsListColorSettings(DriverContext* ctx, uint32_t id, void* buffer);  // 107
int32_t ApiCapsListCornerPositions(DriverContext* ctx, uint32_t id, void* buffer);  // 109
// Id 127 is the top of the low range; another low id would need kApiCapsLowCount raised.
int32_t ApiCapsListMediaTypeNamesWide(DriverContext* ctx, uint32_t id, void* buffer);  // 127
int32_t ApiCapsPrintMacros(DriverContext* ctx, uint32_t id, void* buffer);  // 266
int32_t ApiCapsListPrintMacroNames(DriverContext* ctx, uint32_t id, void* buffer);  // 267
int32_t ApiCapsBalanceMacros(DriverContext* ctx, uint32_t id, void* buffer);  // 268
int32_t ApiCapsListBalanceMacroNames(DriverContext* ctx, uint32_t id, void* buffer);  // 269
int32_t ApiCapsListUserPrintMacros(DriverContext* ctx, uint32_t id, void* buffer);  // 271
int32_t ApiCapsListUserPrintMacroNames(DriverContext* ctx, uint32_t id, void* buffer);  // 272
int32_t ApiCapsTonerSaveValues(DriverContext* ctx, uint32_t id, void* buffer);  // 275
int32_t ApiCapsListIcmMethods(DriverContext* ctx, uint32_t id, void* buffer);  // 277
int32_t ApiCapsListIcmIntents(DriverContext* ctx, uint32_t id, void* buffer);  // 278
int32_t ApiCapsListIcmIntentNames(DriverContext* ctx, uint32_t id, void* buffer);  // 279
int32_t ApiCapsListColorMatchingModes(DriverContext* ctx, uint32_t id, void* buffer);  // 281
// Id 282 equals kApiCapsHighLast, so a further high id needs that bound raised too.
int32_t ApiCapsListColorMatchingNames(DriverContext* ctx, uint32_t id, void* buffer);  // 282
