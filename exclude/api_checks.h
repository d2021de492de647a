// The questions the interface's handlers share: is a setting item offered by the model and
// shown, does a restriction of the session apply, which options may be offered, what are the
// limits of a numeric feature, is a file name or path acceptable; the small static tables of
// the interface and the settings snapshots of a set. Each works on the handle's DriverContext
// and keeps no state of its own, except the load-share rows (guarded by their own lock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/base/context.h"

struct FeatureNode;
struct SettingItem;

// ---- Availability and rule checks (api_value_checks.cpp) ----

// 1 when the item has an effective feature node. The middle argument is not read.
int32_t ExcHasFeatureNode(DriverContext* ctx, int32_t unused, uint16_t item);
// 1 when the item's node exists, a control of it is on some page, and option 0 is not hidden.
int32_t ApiIsItemShown(DriverContext* ctx, uint16_t item);
// The same with the control looked for on the page of that dialog id only.
int32_t ApiIsItemShownOnPage(DriverContext* ctx, uint16_t item, uint16_t page_id);
// The node that governs item (its main control's, or its own effective node), or null.
const FeatureNode* ApiGetGoverningNode(uint16_t item, DriverContext* ctx);
// Bits of ApiIsItemUsable's flags: also test the option hidden / greyed.
constexpr uint32_t kApiUsableHide = 0x1;
constexpr uint32_t kApiUsableGrey = 0x2;
int32_t ApiIsItemUsable(DriverContext* ctx, uint16_t item, uint16_t option, uint32_t flags);
// DmJudgeItemValue with the item's effective node: one of the kDmJudge codes (0 refused,
// 1 allowed, 4 hidden, 5 greyed). A null row is looked up by the item id.
int32_t ExcJudgeItemValue(const SettingItem* row, uint16_t item, uint64_t value,
                          DriverContext* ctx);
// The hide rule of an option of the item's effective node (option 0: the feature): 1 hidden,
// 0 shown, -1 when the item has no node or the node no Exclusive record. An option the record
// has no Item entry for counts as hidden.
int32_t ExcIsFeatureOptionHidden(uint16_t item, uint16_t option, DriverContext* ctx);
// The hide Judge of the Exclusive record of the item's UI item number: 1/0, -1 without record.
int32_t ExcIsExclusiveOptionHidden(uint16_t item, uint16_t option, DriverContext* ctx);
// 1 in a terminal-server session (not on the 9x platform and the private byte set).
int32_t ApiIsTerminalServerSession(DriverContext* ctx);
// 1 in a terminal-server session of a user who is not an administrator.
int32_t ApiIsTerminalServerUser(DriverContext* ctx);
// 1 when the user print macro is on and set to 160.
int32_t ApiIsUserMacro160(DriverContext* ctx);
// 1 when the item's active Alert shows the message of that resource string id. With
// try_value 1 the item is set to value first; it is put back when the Alert answers 1 and
// left at value otherwise.
int32_t ApiProbeDefaultValue(DriverContext* ctx, uint16_t item, uint32_t string_id,
                             uint64_t value, int32_t try_value);

// ---- Load share (api_value_checks.cpp) ----

// One load-share choice: the value the interface speaks, the stored value of vdmLoadShare
// (the kind), the option that stands for it, and whether the printer last enabled offers it.
struct ApiLoadShareRow {
  int32_t apiValue;
  int32_t kind;
  int32_t enabled;
};
constexpr int32_t kApiLoadShareRows = 6;
// Re-evaluates every row for this printer: a row is enabled exactly when the model shows its
// option now. Rows of an earlier printer are never left marked. Under the rows' lock.
void ApiRefreshLoadShareOptions(DriverContext* ctx);
// The six rows as this printer's model offers them now, without touching the shared rows: the
// answer for one handle whatever printer another handle enabled last.
void ApiEvalLoadShareRows(DriverContext* ctx, ApiLoadShareRow out[kApiLoadShareRows]);
// A consistent copy of the six rows, taken under the rows' lock.
void ApiCopyLoadShareTable(ApiLoadShareRow out[kApiLoadShareRows]);
// The option id of vdmLoadShare that stands for a kind; 0 for a kind no row names.
uint16_t ApiLoadShareOptionOfKind(int32_t kind);

// ---- Static tables (api_model_queries.cpp) ----

struct ApiStampColor {
  uint8_t index;
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};
static_assert(sizeof(ApiStampColor) == 4);
constexpr int32_t kApiStampColorCount = 7;
extern const ApiStampColor ApiStampColorTable[kApiStampColorCount];
// The row of a stamp colour index, null for none.
const ApiStampColor* ApiFindStampColor(uint32_t index);

// Tray codes by tray position 0-31; 0 = no tray at that position.
constexpr int32_t kApiTrayPositions = 32;
extern const int32_t ApiTrayCodeTable[kApiTrayPositions];

// The watermark kinds (values of vdmWmKind) the interface offers, in this order.
constexpr int32_t kApiWatermarkKindCount = 4;
extern const int32_t ApiWatermarkKindList[kApiWatermarkKindCount];

// A colour field and its per-object variants (work fields ending in Text, Line and Image).
struct ApiObjectField {
  uint16_t baseField;
  uint16_t textField;
  uint16_t lineField;
  uint16_t imageField;
};
constexpr int32_t kApiObjectFieldCount = 11;
extern const ApiObjectField ApiObjectFieldTable[kApiObjectFieldCount];
// Objects of ApiMapObjectField.
constexpr uint32_t kApiObjectText = 0;
constexpr uint32_t kApiObjectLine = 1;
constexpr uint32_t kApiObjectImage = 2;

// ---- Model queries (api_model_queries.cpp) ----

// The option id of the governing PickOne node whose option-name entry holds value; 0 when none.
uint16_t ApiFindOptionByValue(DriverContext* ctx, uint16_t item, int32_t value);
// The stored values (16 bits) of every option of the item's PickOne feature, in option order:
// the count, -1 without such a feature, for an option without an option-name entry, or when
// none was listed. out (may be null: count only) must hold as many values as the count.
int32_t ApiListOptionValues(DriverContext* ctx, uint16_t* out, uint16_t item);
// The UI strings of the same options, each in a zeroed slot of stride characters; the count
// as ApiListOptionValues. out (may be null) must hold count x stride characters.
int32_t ApiListOptionNames(DriverContext* ctx, WCHAR* out, uint32_t stride, uint16_t item);
// The maximum of the Numeric copies feature, else the model record's maximum copy count.
uint32_t ApiGetMaxCopies(DriverContext* ctx);
// Limits of the Numeric features vdmScaleH/vdmScaleV: min = {H, V}, max = {H, V}. 1 done; 0
// when both outputs are null or either feature is not Numeric with a value record.
int32_t ExcGetScaleLimits(DriverContext* ctx, int16_t* min_hv, int16_t* max_hv);
// Limits of the odd and even page margins; each output may be null. 1 done; 0 when all are
// null or a pair asked for has no Numeric feature.
int32_t ExcGetMarginLimits(DriverContext* ctx, int32_t* min_odd, int32_t* max_odd,
                           int32_t* min_even, int32_t* max_even);
// The same for the shift margins X (first pair) and Y (second pair).
int32_t ExcGetShiftMarginLimits(DriverContext* ctx, int32_t* min_x, int32_t* max_x,
                                int32_t* min_y, int32_t* max_y);
// The same for the creep margins inside (first pair) and outside (second pair).
int32_t ExcGetCreepMarginLimits(DriverContext* ctx, int32_t* min_inside, int32_t* max_inside,
                                int32_t* min_outside, int32_t* max_outside);
// The texts of the values of the item's option rule that the rules allow now, each ended by a
// NUL, the list by one more. *needed (optional) gets the size in bytes (0 when there is no
// text). 0 written or nothing to write; 1 text but no buffer or buffer_size too small; -1 no
// memory for the work list. Never writes more than buffer_size bytes.
int32_t ApiListRuleValueTexts(DriverContext* ctx, uint16_t item, uint32_t buffer_size,
                              char* buffer, uint32_t* needed);
// The per-object variant of a colour field (object 0 text, 1 line, 2 image); the field itself
// for another object or a field without variants.
uint16_t ApiMapObjectField(DriverContext* ctx, uint16_t field, uint32_t object);
// ApiMapObjectField with the object of vdmAdjustObject while vdmAdjustMode is 1, else the field.
uint16_t ApiMapAdjustField(DriverContext* ctx, uint16_t field);
// 1 when a device font of the desktop's device context has that face name (at most 32
// characters are compared); 0 otherwise and when there is no such device context.
int32_t ApiIsDeviceFontInstalled(DriverContext* ctx, const char* face_name);
// Built-in function 1 recomputes the paper (DmApplyPaperChange kind 1); every other number
// goes to the feature modules.
void ApiRunBuiltInFunc(DriverContext* ctx, uint16_t number);
// Recomputes print quality and the source and destination paper geometry; 1 when the paper
// then fits (capability pseudo-item 863), else 0.
int32_t ApiRecomputePaperGeometry(DriverContext* ctx);
// The number of user colour profiles.
int32_t ApiGetColorProfileCount(DriverContext* ctx);
// The name of user colour profile index into name (capacity in characters); 1 copied, 0.
int32_t ApiGetColorProfileName(DriverContext* ctx, int32_t index, WCHAR* name,
                               uint32_t capacity);

// ---- Snapshots and stores (api_model_queries.cpp) ----

// A copy of the device-mode part of the settings (DmGetDevmodeSize bytes); null when it cannot
// be made. ApiRestoreDevmode writes it back when restore is non-zero and frees it in any case.
uint8_t* ApiSaveDevmode(DriverContext* ctx);
void ApiRestoreDevmode(DriverContext* ctx, uint8_t* copy, int32_t restore);
// The same for area 3 of the settings (DmGetArea3Size bytes).
uint8_t* ApiSaveArea3(DriverContext* ctx);
void ApiRestoreArea3(DriverContext* ctx, uint8_t* copy, int32_t restore);
// Saves the work items (area 3) to the printer's device-settings store; the writer's answer.
int32_t ExcSaveWdmItems(DriverContext* ctx);
// Writes a job-action item to its store under the one shared name "vdmAction" as a 16-bit
// value; the item's own name and type are put back afterwards. The first argument is not read.
// The writer's answer; 0 for an unknown item or one narrower than 16 bits.
int32_t ApiWriteActionItem(void* unused, DriverContext* ctx, uint16_t item,
                           const WCHAR* ini_path);

// ---- Names and paths (api_path_checks.cpp; ANSI text in the system code page) ----

// 1 when no character of text is a backslash (unless allowed) or one of / : ; , * ? " < > |;
// a double-byte character is taken whole, so its trail byte is never read as one of them.
// 0 for null.
int32_t ApiCheckNameChars(const char* text, int32_t allow_backslash);
int32_t ApiIsValidFileName(const char* name);
// A drive prefix ("X:") is passed over, the rest checked with backslashes allowed.
int32_t ApiIsValidAnsiPath(const char* path);
// The part after the last backslash; the whole text when it has none. Null for null.
const char* ApiGetAnsiFileName(const char* path);
// The part after the last "." of the file-name part and its length in *count; the whole path
// and count 0 when the file-name part is empty, is the whole path or has no ".".
const char* ApiGetAnsiExtension(const char* path, int32_t* count);
// A valid path with a folder, a valid file name and the extension "vpo" in any letter case.
int32_t ApiIsPrintOptionFile(const char* path);
// 1 for the duplex values 1, 2 and 3.
int32_t ApiIsDuplexValue(int32_t value);
// 1 when ch occurs in text as a single-byte character.
int32_t ApiHasDbcsFreeChar(const char* text, char ch);
// 1 for "X:\..." and "\\..."; 0 otherwise and for null.
int32_t ExcIsAbsolutePath(const WCHAR* path);
// Kinds of ApiCheckJobFile.
constexpr int32_t kApiJobFileBitmap = 2;
constexpr int32_t kApiJobFileOverlay = 3;
// Kind 2: an absolute path of a bitmap file; kind 3: an absolute path of an existing file with
// the extension "vpo". 0 for other kinds and for a path longer than MAX_PATH characters.
int32_t ApiCheckJobFile(DriverContext* ctx, int32_t kind, const char* path);
// Capacity in bytes of ApiCheckOutputPath's full-path output.
constexpr size_t kApiFullPathBytes = 260;
// 1 when a job may be written to path: an existing file (never opened), or a file that could
// be made in its folder, if need be in its last folder made for the test and removed again.
// The test makes and removes only a probe file of its own under a fresh name. With full_path
// (kApiFullPathBytes bytes) the full path in ANSI is written. 0 otherwise and for null.
int32_t ApiCheckOutputPath(const char* path, char* full_path);
