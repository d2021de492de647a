// Validation of setting values against the model: whether a value may be set for an item under
// the rules in force, the repair of a value that may not, the checks of the public fields, and
// the small paper, N-up, stamp and macro helpers.
#pragma once

#include <cstdint>

struct DriverContext;
struct FeatureNode;
struct SettingItem;

// Answers of DmJudgeItemValue.
constexpr int32_t kDmJudgeRefused = 0;
constexpr int32_t kDmJudgeAllowed = 1;
constexpr int32_t kDmJudgeHidden = 4;  // an option the rules in force hide
constexpr int32_t kDmJudgeGrayed = 5;  // an option the rules in force grey (allowed)

// Answers of DmIsFieldValueValid, DmValidateField and the simple forms.
constexpr int kDmValueRefused = 0;    // check forms only
constexpr int kDmValueAllowed = 1;    // allowed, or (the validate forms) repaired
constexpr int kDmValueNoItem = 2;     // no such item, or an item without a UI item number
constexpr int kDmValueNoFeature = 3;  // the model has no feature node for the item

// Merge flags (work block) the repair reads.
// A reload of the printer defaults: a hidden option is kept, not reset, and a user print macro
// brings its entry's name too.
constexpr uint32_t kDmMergeReloadDefaults = 0x80000;
constexpr uint32_t kDmMergeClampScale = 0x40000000;  // a scale out of range is clamped

// 1 for 0 and 1.
int DmIsBooleanValue(uint64_t value);
// 1 when one option of the list (first option record of a node, PickOne to PickSlot) has the
// code (16-bit compare); 0 for a null list.
int DmIsOptionInList(const void* option_list, uint64_t value);
// 1 when the low 32 bits of value, signed, lie within the numeric record's minimum and
// maximum; 0 for a null record.
int DmIsInRange(const void* value_record, uint64_t value);

// The layout kind of an N-up layout code (1 single-page kinds, 2-4 multi-page, 9-11 special;
// 0 unknown). *out (may be null) receives 2 for layout code 3, 1 for every other code.
int32_t DmMapNupTypeToKind(uint32_t layout_code, int32_t* out);

// Judges a stored value of the item against node (its effective feature node; may be null):
// one of the kDmJudge codes. Judging the N-up layout (vdmNUPType) may rewrite vdmNUPPOSTKind
// and vdmNUPType so that layout, kind and orientation agree.
int32_t DmJudgeItemValue(const SettingItem* row, uint32_t item_id, uint64_t stored_value,
                         DriverContext* ctx, const FeatureNode* node);
// The plain judgement, node taken from the item id: 1 allowed, 0 not (hidden options refused,
// no item-specific rule).
int32_t DmJudgeItemValueSimple(const SettingItem* row, uint32_t item_id, uint64_t stored_value,
                               DriverContext* ctx);

// Whether the stored value may be set for the item: one of the kDmValue codes. Changes no
// setting, except the N-up agreement of DmJudgeItemValue for vdmNUPType.
int DmIsFieldValueValid(uint32_t item_id, uint64_t value, DriverContext* ctx);
// Like DmIsFieldValueValid, but repairs a refused value (preset rule for vdmPresetNo; a hidden
// option kept under kDmMergeReloadDefaults; scale clamped under kDmMergeClampScale; else the model
// default) and answers 1; 2 and 3 as DmIsFieldValueValid. A model default that no block of the
// item's value map knows is never stored: the item keeps its value and the answer is 0.
int32_t DmValidateField(uint32_t item_id, uint64_t value, DriverContext* ctx);
// DmValidateField of the item's own row (the row ItmFindById gives for item_id) and its value
// as stored now, read only when the model describes the item: for the walks over many rows.
int32_t DmValidateRowField(SettingItem* row, uint32_t item_id, DriverContext* ctx);
// Whether the validators judge the row's item by the model: a row with a UI item number. For
// any other item (and for no row) they answer kDmValueNoItem and change nothing.
bool DmIsModelJudgedRow(const SettingItem* row);
// The simple forms: judged by DmJudgeItemValueSimple; 3 also for a feature of unknown type.
int32_t DmIsFieldValueValidSimple(uint32_t item_id, uint64_t value, DriverContext* ctx);
// A refused value of a mapped list item is not repaired: the answer is 1 when the value map
// knows the value, else 0. Other refused values are repaired (preset rule or model default)
// and answer 1 (0 when the model default cannot be stored, as for DmValidateField).
int32_t DmValidateFieldSimple(uint32_t item_id, uint64_t value, DriverContext* ctx);

// Stores the model's default (a shown value) in the item, translated by the item's value map
// (through the other block of a two-block map when the block in force lacks it). 1 when stored;
// 0 when the item has a map and no block knows the default: the item is left as it was rather
// than given the shown id cut to its width.
int DmResetFieldToModelDefault(DriverContext* ctx, SettingItem* row);
// vdmScaleH and vdmScaleV with a numeric feature: a value below or above the range stores the
// bound; everything else resets to the model default. 1 when stored, 0 as above.
int DmResetFieldClamped(DriverContext* ctx, SettingItem* row, uint32_t item_id, uint64_t value);

// The public fields: 1 when the value is allowed. The model decides where it describes the
// item; otherwise a built-in rule.
int DmIsDefaultSourceValid(uint64_t value, DriverContext* ctx);
int DmIsOrientationValid(uint64_t value, DriverContext* ctx);
int DmIsPaperSizeValid(uint64_t value, DriverContext* ctx);
int DmIsPrintQualityValid(uint64_t value, DriverContext* ctx);
int DmIsDuplexValid(uint64_t value, DriverContext* ctx);
int DmIsColorValid(uint64_t value, DriverContext* ctx);
int DmIsTTOptionValid(uint64_t value, DriverContext* ctx);
int DmIsIcmMethodValid(uint64_t value, DriverContext* ctx);
int DmIsIcmIntentValid(uint64_t value, DriverContext* ctx);
int DmIsMediaTypeValid(uint64_t value, DriverContext* ctx);
int DmIsDitherTypeValid(uint64_t value, DriverContext* ctx);
int DmIsFormNameValid(uint64_t value, DriverContext* ctx);

// 1 for the custom paper ids: the typed size 256, the stored sizes 384-393 and the print
// size 448.
int DmIsSpecialPaperId(int32_t paper_id);
// 1 when the paper id has a record slot (the custom paper ids); 0 for paper id 0.
int DmIsFreeSizePaper(int32_t paper_id, DriverContext* ctx);
// The custom-size record (0-9) of dmPaperSize / vdmOutPaperSize when it is a stored custom size
// (384-393); else -1 (also for 256 and 448).
int32_t DmGetPaperFreeSizeSlot(DriverContext* ctx);
int32_t DmGetOutPaperFreeSizeSlot(DriverContext* ctx);
// 1 when the output paper is "same as the document".
int DmIsOutPaperSameAsSource(int32_t out_paper);

// vdmWmID when the stamp function is on, else -1.
int32_t DmGetSelectedStampIndex(DriverContext* ctx);
// Number of user print macros (stored 32-39 in vdmUserPrintMacro).
constexpr int32_t kDmUserMacroCount = 8;
// The user print macro in use, 0-7, when vdmUseUserMacro is on and vdmUserPrintMacro names one
// of the eight macros; else -1 (also for 160 and any value outside 32-39), so the index can
// always name a quality entry.
int32_t DmGetUserMacroIndex(DriverContext* ctx);
